#pragma once
// Runs a shell command line for a test and captures what it prints.
#include <sys/wait.h>

#include <cstdio>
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

}  // namespace xp::test
