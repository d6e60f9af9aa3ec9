// Loads the media module on first use: from the folder of this library, by
// its absolute path, never by a search of the loader's folders.
#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "xpPicture/platform/module/MediaModule.h"

namespace xp::platform::media {
namespace {

constexpr const char* kModuleFile = "libOmbrixPictureMedia.so";

// The folder of the file this library was loaded from, with its slash.
std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&Module), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string self = info.dli_fname;
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

const ModuleTable* Load() {
  const std::string folder = LibraryFolder();
  const std::string path = folder + kModuleFile;
  std::string why;
  const ModuleTable* table = nullptr;
  if (folder.empty() || folder[0] != '/') {
    why = "the folder of the library is not known";
  } else if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, kModuleEntry));
    table = entry ? entry() : nullptr;
    if (!table) why = "it has no table";
    else if (table->version != kModuleVersion) why = "it is of another version", table = nullptr;
    // A refused module stays loaded: its code may not be unloadable.
  } else {
    const char* e = dlerror();
    why = e ? e : "it cannot be loaded";
  }
  if (!table)
    std::fprintf(stderr, "OmbrixPicture: media module %s not loaded (%s): clips and sounds do not play\n",
                 path.c_str(), why.c_str());
  return table;
}

}  // namespace

const ModuleTable* Module() noexcept {
  static std::once_flag once;
  static const ModuleTable* table = nullptr;
  try {
    std::call_once(once, [] { table = Load(); });
  } catch (...) {
    return nullptr;
  }
  return table;
}

}  // namespace xp::platform::media
