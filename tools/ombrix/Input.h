#pragma once
// The input file of a command that decodes one.
#include <cstdio>
#include <string>

#include "xpPicture/platform/Files.h"

namespace ombrix {

// False, with a message, when the input exists but cannot be read as a
// file (a folder, device, FIFO, one too large). A missing file is left to
// the decoder, which reports it in its own way.
inline bool CheckInput(const char* command, const std::string& path) {
  std::string bytes;
  const xp::platform::FileFault fault = xp::platform::ReadRegularFile(path, bytes);
  if (fault == xp::platform::FileFault::kNone || fault == xp::platform::FileFault::kNotFound ||
      fault == xp::platform::FileFault::kPathNotFound)
    return true;
  std::fprintf(stderr, "ombrix %s: %s: %s\n", command, path.c_str(), xp::platform::FileFaultText(fault));
  return false;
}

}  // namespace ombrix
