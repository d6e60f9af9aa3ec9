// SPDX-License-Identifier: MIT
#pragma once
// The library object: what a host learns of the running library.
#include <cstdint>
#include <string>

#include "xpPicture/platform/runtime/Object.h"

namespace xp::rt {

struct LibraryVersion {
  int32_t major, minor, revision;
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
