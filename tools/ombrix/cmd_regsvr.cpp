// ombrix regsvr [-u]: registers or removes the library's classes.
#include <cstdio>

#include "Command.h"
#include "xpPicture/Server.h"
#include "xpPicture/platform/os/Files.h"

namespace {

int RunRegsvr(const std::vector<std::string>& a) {
  // A store half written when a signal ends the tool leaves no temporary.
  xp::platform::RemoveTemporariesOnSignals();
  const ombrix::Arguments args = ombrix::ParseArguments(a, {"-u"}, {});
  // Giving -u twice counts the same as giving it once.
  const bool unregister = !args.options.empty();
  // A stray operand leaves args.error empty, so UsageError then prints the usage without a message
  // line.
  if (!args.error.empty() || !args.operands.empty()) return ombrix::UsageError("regsvr", args.error);
  // Zero is the one result taken as success; positive codes count as failures too.
  const int32_t hr = unregister ? DllUnregisterServer() : DllRegisterServer();
  if (hr != 0) {
    // The cast shows a negative code as its 32-bit pattern: -2147467259 prints as 0x80004005.
    std::fprintf(stderr, "ombrix regsvr: failed (0x%08X)\n", static_cast<unsigned>(hr));
    return 1;
  }
  // The names are listed after the call has succeeded, so a failed run prints nothing on standard
  // output.
  for (const auto& id : xp::ServerProgIds()) std::printf("%s %s\n", unregister ? "unregistered" : "registered", id.c_str());
  return 0;
}

const ombrix::Command kRegsvr("regsvr",
                              "regsvr [-u]\n"
                              "\n"
                              "Registers the library's classes (OmbrixPicture.xpPicture, OmbrixPicture.SpEv,\n"
                              "OmbrixPicture.Error) in the settings store, so that CreateObject and other\n"
                              "hosts find them by name.\n"
                              "  -u   remove them instead\n"
                              "Exit status: 0 done; 1 failed; 2 bad arguments.",
                              RunRegsvr);

}  // namespace
