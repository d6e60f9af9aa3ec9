// SPDX-License-Identifier: MIT
#pragma once
// Runs a shell command line for a test and captures what it prints.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace xp::test {

struct CommandResult {
  int code;  // the exit code; -1 when it did not run or did not exit
  std::string out;
};

// Standard output of `/bin/sh -c cmdline` and its exit code.
inline CommandResult RunCommand(const std::string& cmdline) {
  CommandResult r{-1, ""};
  std::FILE* p = ::popen(cmdline.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Standard output and error together.
inline CommandResult Shell(const std::string& cmdline) { return RunCommand(cmdline + " 2>&1"); }

// A path as one word of a command line (the tests' paths hold no quote).
inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// A program built against an installed or unpacked tree, as a command. In a
// sanitizer build the library brings the sanitizer runtime, which the
// program itself was not built with.
inline std::string Consumer(const std::filesystem::path& exe) {
  return "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + Quote(exe);
}

}  // namespace xp::test
