// ombrix script FILE|-: runs a script on the headless desktop. Every event a
// control raises is one line "event NAME.Event args..."; message boxes and
// print lines go to standard output as the script runner writes them.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "Command.h"
#include "DesktopHost.h"
#include "Script.h"
#include "xpPicture/platform/Files.h"

namespace {

namespace pf = xp::platform;

int RunScript(const std::vector<std::string>& all) {
  const ombrix::Arguments args = ombrix::ParseArguments(all, {}, {});
  const std::vector<std::string>& a = args.operands;
  if (!args.error.empty() || a.size() != 1) {
    std::fprintf(stderr, "usage: ombrix script [--] FILE|-\n");
    return ombrix::kExitUsage;
  }
  std::istringstream file;
  std::istream* in = &std::cin;
  if (a[0] != "-") {
    std::string text;
    if (const pf::FileFault f = pf::ReadRegularFile(a[0], text); f != pf::FileFault::kNone) {
      std::fprintf(stderr, "ombrix script: cannot read %s: %s\n", a[0].c_str(), pf::FileFaultText(f));
      return ombrix::kExitUsage;
    }
    file.str(std::move(text));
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

const ombrix::Command kScript("script", "script [--] FILE|-", RunScript);

}  // namespace
