// SPDX-License-Identifier: MIT
// ombrix show FILE.frm: the saved form on the real desktop. Every event a
// control raises is one line "event NAME.Event args..." on standard output,
// written when it happens. Ends with 0 when the form is closed or on SIGINT
// or SIGTERM; 1 when the display is lost; 2 without a display or for a form
// file that cannot be read.
#include <cstdio>

#include "Command.h"
#include "EventPrinter.h"
#include "RealDesktop.h"
#include "Streams.h"
#include "xpPicture/platform/framework/FormFile.h"

namespace {

namespace pf = xp::platform;

int RunShow(const std::vector<std::string>& all) {
  const ombrix::Arguments args = ombrix::ParseArguments(all, {}, {});
  const std::vector<std::string>& a = args.operands;
  if (!args.error.empty() || a.size() != 1) return ombrix::UsageError("show", args.error);
  std::string why;
  if (!ombrix::StartRealDesktop(&why)) {
    std::fprintf(stderr, "ombrix show: %s\n", why.c_str());
    return ombrix::kExitUsage;
  }
  int status = ombrix::kExitOk;
  {
    pf::FormRef form;
    try {
      form = pf::LoadForm(a[0]);
    } catch (const pf::FormFileError& e) {
      std::fprintf(stderr, "ombrix show: form file '%s', %s\n", a[0].c_str(), e.what());
      status = ombrix::kExitUsage;
    }
    if (form) {
      form->SetEventSink(ombrix::EventPrinter(ombrix::StandardOutput()));
      form->Show();
      ombrix::RunRealDesktop([&form] { return !xp::IsTrue(form->Visible()); }, 0);
      form->SetEventSink(nullptr);
      form->Hide();
    }
  }
  ombrix::StopRealDesktop();
  ombrix::StandardOutput().flush();
  return status;
}

const ombrix::Command kShow("show", "open a saved form in a real window",
                            "show [--] FILE.frm\n"
                            "\n"
                            "Opens a saved form (the save of ombrix script) on the real desktop and\n"
                            "prints every event its controls raise, one line each, when it happens.\n"
                            "Exit status: 0 when the form is closed or on SIGINT or SIGTERM; 1 when the\n"
                            "connection to the display is lost; 2 without a display, without a desktop\n"
                            "backend, or for a form file that cannot be read.",
                            RunShow);

}  // namespace
