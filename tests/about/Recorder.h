// SPDX-License-Identifier: MIT
#pragma once
// Recording stand-ins for outside programs: a script that writes its
// arguments, one a line, and then its working directory to a record file.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace xp::test {

inline void WriteRecorder(const std::filesystem::path& program, const std::filesystem::path& record) {
  std::filesystem::create_directories(program.parent_path());
  {
    std::ofstream s(program);
    s << "#!/bin/sh\n"
      << "for a in \"$0\" \"$@\"; do printf 'arg:%s\\n' \"$a\"; done > '" << record.string() << ".part'\n"
      << "printf 'cwd:%s\\n' \"$(pwd -P)\" >> '" << record.string() << ".part'\n"
      << "mv '" << record.string() << ".part' '" << record.string() << "'\n";
  }
  ::chmod(program.c_str(), 0755);
}

// The record's lines; empty when the program never ran.
inline std::vector<std::string> ReadRecord(const std::filesystem::path& record) {
  std::vector<std::string> lines;
  std::ifstream in(record);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace xp::test
