#pragma once
// Whole-file reads and writes of raw bytes, with the run-time errors of the
// automation runtime's file statements (53 file not found, 76 path not
// found, 70 permission denied, 75 path/file access error, 61 disk full).
// Text passes through unchanged: the system code page is UTF-8.
// What may be read and replaced is the business of Files.h.
#include <string>
#include <string_view>

#include "xpPicture/platform/os/Files.h"

namespace xp::platform {

// The whole content of a regular file (75 for a folder, device or FIFO,
// 7 for a file larger than kMaxFileBytes).
std::string ReadFileBytes(const std::string& path);

// A file opened for output. The bytes go to a temporary file beside the
// target; Close puts it in the target's place in one step, so a failure on
// the way leaves the old content as it was and never a half-written file.
// Only a regular file is replaced (75 otherwise).
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);

  void Write(std::string_view bytes);
  void Close();

 private:
  ReplacementFile file_;
};

}  // namespace xp::platform
