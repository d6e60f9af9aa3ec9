// SPDX-License-Identifier: MIT
#include "xpPicture/platform/os/ModuleLoader.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "xpPicture/platform/runtime/Library.h"

// The library's private folder of modules, below its own (the build names it).
#ifndef OMBRIX_MODULE_FOLDER
#define OMBRIX_MODULE_FOLDER ""
#endif

namespace xp::platform {
const void* LoadModule(const char* file, const char* entry, uint32_t version, const char* without) noexcept {
  try {
    // The real folder of the library (the one a program that has the
    // library built in would have loaded), so that the message names the
    // module plainly.
    const std::string library = rt::LibraryFolder();
    const std::string folder = library.empty() || library[0] != '/' ? std::string()
                               : library == "/"                     ? library
                                                                    : library + "/";
    const std::string path = folder + OMBRIX_MODULE_FOLDER + file;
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
