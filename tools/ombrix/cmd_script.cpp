// ombrix script FILE|-: runs a script on the headless desktop. Every event a
// control raises is one line "event NAME.Event args..."; message boxes and
// print lines go to standard output as the script runner writes them.
#include <cstdio>
#include <fstream>
#include <iostream>

#include "Command.h"
#include "DesktopHost.h"
#include "Script.h"

namespace {

int RunScript(const std::vector<std::string>& a) {
  if (a.size() != 1) {
    std::fprintf(stderr, "usage: ombrix script FILE|-\n");
    return ombrix::kExitUsage;
  }
  std::ifstream file;
  std::istream* in = &std::cin;
  if (a[0] != "-") {
    file.open(a[0], std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "ombrix script: cannot read %s\n", a[0].c_str());
      return ombrix::kExitUsage;
    }
    in = &file;
  }
  int status = 0;
  {
    ombrix::script::DesktopHost host(std::cout);
    status = ombrix::script::Run(*in, host, std::cout, std::cerr);
  }
  std::cout.flush();
  return status;
}

const ombrix::Command kScript("script", "script FILE|-", RunScript);

}  // namespace
