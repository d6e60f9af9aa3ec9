// SPDX-License-Identifier: MIT
// ombrix script [--show] FILE|-: runs a script on the headless desktop, or
// with --show on the real one (its `wait` runs the real event loop). Every
// event a control raises is one line "event NAME.Event args..."; message
// boxes and print lines go to standard output as the script runner writes them.
#include <cstdio>
#include <functional>
#include <sstream>

#include "Command.h"
#include "DesktopHost.h"
#include "RealDesktop.h"
#include "Streams.h"
#include "Script.h"
#include "xpPicture/platform/os/Files.h"

namespace {

namespace pf = xp::platform;

int RunScript(const std::vector<std::string>& all) {
  const ombrix::Arguments args = ombrix::ParseArguments(all, {"--show"}, {});
  const std::vector<std::string>& a = args.operands;
  if (!args.error.empty() || a.size() != 1) return ombrix::UsageError("script", args.error);
  const bool show = !args.options.empty();
  const std::string& path = a[0];
  std::istringstream file;
  std::istream* in = &ombrix::StandardInput();
  if (path != "-") {
    std::string text;
    if (const pf::FileFault f = pf::ReadRegularFile(path, text); f != pf::FileFault::kNone) {
      std::fprintf(stderr, "ombrix script: cannot read %s: %s\n", path.c_str(), pf::FileFaultText(f));
      return ombrix::kExitUsage;
    }
    file.str(std::move(text));
    in = &file;
  }
  std::string why;
  if (show && !ombrix::StartRealDesktop(&why)) {
    std::fprintf(stderr, "ombrix script: %s\n", why.c_str());
    return ombrix::kExitUsage;
  }
  // A save or shot ended by a signal leaves no temporary. With --show the
  // desktop's own handlers stay in place: it ends in order, and an
  // unfinished write then removes its temporary itself.
  pf::RemoveTemporariesOnSignals();
  // On the real desktop a reader watches the lines as they come: a print
  // before a modal window must not wait in the buffer until it closes.
  if (show) ombrix::StandardOutput().setf(std::ios::unitbuf);
  int status = 0;
  {
    // On the real desktop `wait` runs its event loop for that long.
    // After SIGINT or SIGTERM nothing more of the script runs.
    ombrix::script::DesktopHost host(
        ombrix::StandardOutput(),
        show ? std::function<void(uint32_t)>([](uint32_t ms) { ombrix::RunRealDesktop(nullptr, ms); }) : nullptr,
        show ? std::function<bool()>(ombrix::RealDesktopStopped) : nullptr);
    status = ombrix::script::Run(*in, host, ombrix::StandardOutput(), ombrix::StandardError());
  }
  if (show) ombrix::StopRealDesktop();
  ombrix::StandardOutput().flush();
  return status;
}

const ombrix::Command kScript(
    "script", "run a script that drives picture controls on the headless desktop",
    "script [--show] [--] FILE|-\n"
    "\n"
    "Runs a script (FILE, or - for standard input) on the headless desktop and\n"
    "prints every event a control raises, every message box and print line.\n"
    "  --show   run its forms in windows on the real desktop; wait runs the event loop\n"
    "Exit status: 0 done (with --show also on SIGINT or SIGTERM, which end the\n"
    "script where it is); 2 a script error (its line is named), a file that\n"
    "cannot be read, or no display for --show.",
    RunScript);

}  // namespace
