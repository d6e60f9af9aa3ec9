#pragma once
#include <string>

namespace xp::platform {

// The full path of the running executable, or empty when the system keeps none.
std::string HostExecutablePath();

// Local date and time as the platform's short formats write them ("2026-12-22 14:05:09").
std::string ShortDateTimeNow();

}  // namespace xp::platform
