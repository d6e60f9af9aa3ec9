// SPDX-License-Identifier: MIT
#pragma once
// The library object: what a host learns of the running library.
#include <cstdint>
#include <string>

#include "xpPicture/platform/runtime/Object.h"

namespace xp::rt {

/// The library's version, as its library object and `ombrix --version` give it.
struct LibraryVersion {
  int32_t major;     ///< the major version, also the soname's (2 of 2.8.0)
  int32_t minor;     ///< the minor version (8 of 2.8.0)
  int32_t revision;  ///< the revision (0 of 2.8.0)
};

// File name without extension ("OmbrixPicture").
std::string LibraryFileName();
// The real folder of the loaded library file, without a trailing separator.
std::string LibraryFolder();
// The full path of the loaded library file.
std::string LibraryPath();
LibraryVersion LibraryVersionInfo();

// The library's application object, handed to outside components: members
// Title, EXEName, Path, Major, Minor and Revision.
ObjectRef LibraryObject();

}  // namespace xp::rt
