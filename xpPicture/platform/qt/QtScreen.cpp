// The display the backend opens and the screen the core is given: its size
// in pixels and its twips per pixel from the screen's density.
#include <xcb/xcb.h>

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "xpPicture/platform/qt/QtInternal.h"

namespace xp::platform::qt::internal {
namespace {

bool X11Reachable() {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  const bool ok = c && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return ok;
}

bool WaylandPluginInstalled() {
  const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !dir.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

bool DisplayReachable(std::string* why) {
  const std::string platform = Env("QT_QPA_PLATFORM");
  const bool x11 = platform.rfind("xcb", 0) == 0, wayland = platform.rfind("wayland", 0) == 0;
  if (!platform.empty() && !x11 && !wayland) return true;  // offscreen, vnc and the like need no display
  if (!x11 && !Env("WAYLAND_DISPLAY").empty() && WaylandPluginInstalled()) {
    if (platform.empty()) setenv("QT_QPA_PLATFORM", "wayland", 1);
    return true;
  }
  if (!wayland && !Env("DISPLAY").empty() && X11Reachable()) {
    if (platform.empty()) setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
  }
  if (why) {
    if (wayland) *why = "no Wayland display to show windows on";
    else if (Env("DISPLAY").empty()) *why = "no display to show windows on (DISPLAY is not set)";
    else *why = "cannot open the display " + Env("DISPLAY");
  }
  return false;
}

QScreen* PrimaryScreen(std::string* why) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen && why) *why = "the display has no screen";
  return screen;
}

void ApplyScreen(QScreen& screen) {
  const QRect geometry = screen.geometry();
  const double dpi = screen.logicalDotsPerInch();
  core::SetScreen(geometry.width(), geometry.height(),
                  std::max(1, static_cast<int32_t>(std::lround(1440.0 / (dpi > 0 ? dpi : 96.0)))));
}

}  // namespace xp::platform::qt::internal
