#include "xpPicture/platform/os/ModuleLoader.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace xp::platform {
namespace {

// The folder of the file this library was loaded from, with its slash.
std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&LoadModule), &info) == 0 || info.dli_fname == nullptr) return {};
  // The real path, so that the message names the module plainly.
  char* real = realpath(info.dli_fname, nullptr);
  const std::string self = real ? real : info.dli_fname;
  std::free(real);
  const size_t slash = self.rfind('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash + 1);
}

}  // namespace

const void* LoadModule(const char* file, const char* entry, uint32_t version, const char* without) noexcept {
  try {
    const std::string folder = LibraryFolder();
    const std::string path = folder + file;
    std::string why;
    const void* table = nullptr;
    if (folder.empty() || folder[0] != '/') {
      why = "the folder of the library is not known";
    } else if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      using Entry = const void* (*)();
      const auto get = reinterpret_cast<Entry>(dlsym(handle, entry));
      table = get ? get() : nullptr;
      if (!table) why = "it has no table";
      else if (*static_cast<const uint32_t*>(table) != version) why = "it is of another version", table = nullptr;
      // A refused module stays loaded: its code may not be unloadable.
    } else {
      const char* e = dlerror();
      why = e ? e : "it cannot be loaded";
    }
    if (!table) std::fprintf(stderr, "OmbrixPicture: module %s not loaded (%s): %s\n", path.c_str(), why.c_str(), without);
    return table;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace xp::platform
