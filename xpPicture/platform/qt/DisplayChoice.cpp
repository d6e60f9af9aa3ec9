/*
 * Picks the display by testing facts gathered beforehand, so it opens nothing itself. A platform
 * given in the environment limits the ways tried; otherwise Wayland is tried before X11. Only when
 * each open way has failed are the reasons put into words.
 */
#include "xpPicture/platform/qt/DisplayChoice.h"

namespace xp::platform::qt::internal {

DisplayChoice ChooseDisplay(const DisplayFacts& f) {
  // Prefix tests, so a variant such as "wayland-egl" counts as Wayland too.
  const bool x11 = f.platform.rfind("xcb", 0) == 0, wayland = f.platform.rfind("wayland", 0) == 0;
  if (!f.platform.empty() && !x11 && !wayland) return {true, "", ""};  // offscreen, vnc and the like need no display
  const bool asked = !f.platform.empty();
  // With no platform given and both displays answering, the result is "wayland". If the platform
  // was already given, the returned name stays empty and the caller's setting stands.
  if (!x11 && !f.waylandDisplay.empty() && f.waylandPlugin && f.waylandReachable)
    return {true, asked ? "" : "wayland", ""};
  if (!wayland && !f.display.empty() && f.x11Reachable) return {true, asked ? "" : "xcb", ""};

  // What went wrong with each way that was open.
  std::string waylandWhy, x11Why;
  if (!x11 && !f.waylandDisplay.empty())
    waylandWhy = !f.waylandReachable ? "cannot open the Wayland display " + f.waylandDisplay
                                     : "the Wayland display " + f.waylandDisplay +
                                           " is there, but Qt's Wayland plugin is not installed (Debian's qt6-wayland)";
  if (!wayland && !f.display.empty()) x11Why = "cannot open the display " + f.display;
  if (wayland) {
    if (f.waylandDisplay.empty()) return {false, "", "no Wayland display to show windows on (WAYLAND_DISPLAY is not set)"};
    // Not empty here: the display is set, so the success return above failed on the socket or the
    // plugin.
    return {false, "", waylandWhy};
  }
  if (x11) return {false, "", f.display.empty() ? "no display to show windows on (DISPLAY is not set)" : x11Why};
  if (!waylandWhy.empty())
    return {false, "",
            waylandWhy + (f.display.empty() ? "; and DISPLAY is not set for an X server"
                                            : "; and the display " + f.display + " cannot be opened")};
  if (!x11Why.empty()) return {false, "", x11Why};
  return {false, "",
          "no display to show windows on: DISPLAY (an X server) and WAYLAND_DISPLAY (a Wayland compositor, with "
          "Debian's qt6-wayland) are not set"};
}

}  // namespace xp::platform::qt::internal
