#pragma once
// The input file of a command that decodes one.
#include <cstdio>
#include <string>

#include "xpPicture/platform/os/Files.h"

namespace ombrix {

// After the decoder could not open `path`: true, with a message, when the
// input exists but cannot be read as a file (a folder, device, FIFO, one
// too large). A missing file is left to the decoder, which reports it in its
// own way. Asked only after a failure, so a good file is opened once.
inline bool SaidWhyUnreadable(const char* command, const std::string& path) {
  std::string bytes;
  const xp::platform::FileFault fault = xp::platform::ReadRegularFile(path, bytes);
  if (fault == xp::platform::FileFault::kNone || fault == xp::platform::FileFault::kNotFound ||
      fault == xp::platform::FileFault::kPathNotFound)
    return false;
  std::fprintf(stderr, "ombrix %s: %s: %s\n", command, path.c_str(), xp::platform::FileFaultText(fault));
  return true;
}

}  // namespace ombrix
