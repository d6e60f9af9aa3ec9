#pragma once
// Whole-file reads and writes of raw bytes, with the run-time errors of the
// automation runtime's file statements (53 file not found, 76 path not
// found, 70 permission denied, 75 path/file access error, 61 disk full).
// Text passes through unchanged: the system code page is UTF-8.
#include <string>
#include <string_view>

namespace xp::platform {

// The whole content of a file.
std::string ReadFileBytes(const std::string& path);

// A file opened for output. The bytes go to a temporary file beside the
// target; Close puts it in the target's place in one step, so a failure on
// the way leaves the old content as it was and never a half-written file.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(std::string_view bytes);
  void Close();

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

}  // namespace xp::platform
