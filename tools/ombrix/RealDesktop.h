// SPDX-License-Identifier: MIT
#pragma once
// The real desktop for the tool's commands: the Qt backend when the tool has
// it. The commands stay the same either way. A tool with the library built
// in (for a quick start) cannot load the backend, which needs the shared
// library: it runs its desktop program instead, the same tool on the shared
// library, with the same arguments, in the same process.
#include <cstdint>
#include <functional>
#include <string>

namespace ombrix {

// The tool's own arguments, kept for a tool that hands a real-desktop
// command on to its desktop program (below).
void KeepArguments(char** argv);

// False, with the reason, when there is no display (or no backend built in).
bool StartRealDesktop(std::string* why);
void StopRealDesktop();
// The real event loop until `done` gives true (null: never), `milliseconds`
// have passed (0: no limit) or SIGINT/SIGTERM came. False after a signal.
bool RunRealDesktop(const std::function<bool()>& done, uint32_t milliseconds);
// True once SIGINT or SIGTERM asked the real desktop to end.
bool RealDesktopStopped();

}  // namespace ombrix
