#pragma once
// The real desktop for the tool's commands: the Qt backend when the tool has
// it. The commands stay the same either way.
#include <cstdint>
#include <functional>
#include <string>

namespace ombrix {

// False, with the reason, when there is no display (or no backend built in).
bool StartRealDesktop(std::string* why);
void StopRealDesktop();
// The real event loop until `done` gives true (null: never), `milliseconds`
// have passed (0: no limit) or SIGINT/SIGTERM came. False after a signal.
bool RunRealDesktop(const std::function<bool()>& done, uint32_t milliseconds);
// True once SIGINT or SIGTERM asked the real desktop to end.
bool RealDesktopStopped();

}  // namespace ombrix
