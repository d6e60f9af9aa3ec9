#pragma once
// Which display the backend opens, from the environment and what this
// machine has, and in words why there is none. Qt ends the process on a
// platform it cannot open, so the choice is made before Qt starts.
#include <string>

#pragma GCC visibility push(hidden)

namespace xp::platform::qt::internal {

struct DisplayFacts {
  std::string platform;        // QT_QPA_PLATFORM
  std::string waylandDisplay;  // WAYLAND_DISPLAY
  std::string display;         // DISPLAY
  bool waylandPlugin = false;  // Qt's Wayland platform plugin is installed
  bool waylandReachable = false;  // the compositor's socket answers
  bool x11Reachable = false;      // the X server of DISPLAY answers
};

struct DisplayChoice {
  bool ok = false;
  std::string platform;  // what QT_QPA_PLATFORM is to be set to; empty: leave it
  std::string why;       // when not ok
};

DisplayChoice ChooseDisplay(const DisplayFacts& facts);

}  // namespace xp::platform::qt::internal

#pragma GCC visibility pop
