// The display the backend opens and the screen the core is given: its size
// in pixels and its twips per pixel from the screen's density.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xpPicture/platform/qt/DisplayChoice.h"
#include "xpPicture/platform/qt/QtInternal.h"

namespace xp::platform::qt::internal {
namespace {

bool X11Reachable() {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  const bool ok = c && xcb_connection_has_error(c) == 0;
  // xcb_connect hands back an object even when the connection failed, so it is released on both
  // paths and only the error flag, read before the release, tells whether a server answered.
  if (c) xcb_disconnect(c);
  return ok;
}

// A directory listing is enough here: nothing is loaded, and the plugin path can be asked before
// any application exists.
bool WaylandPluginInstalled() {
  const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !dir.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

// The compositor's socket: WAYLAND_DISPLAY is its path, or its name in XDG_RUNTIME_DIR.
bool WaylandReachable(const std::string& display) {
  std::string path = display;
  if (path[0] != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    path = std::string(runtime) + "/" + display;
  }
  sockaddr_un addr{};
  // The terminating zero has to fit too, so a path exactly as long as sun_path is refused; cutting
  // it short would try another socket.
  if (path.size() >= sizeof addr.sun_path) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

// Must run before the QApplication is made, since the platform chosen is handed to Qt through
// QT_QPA_PLATFORM. Only the start of that variable is compared, so "wayland-egl" counts as wayland
// and the X server is then not tried; likewise a value starting with "xcb" skips the Wayland
// checks.
bool DisplayReachable(std::string* why) {
  DisplayFacts f{Env("QT_QPA_PLATFORM"), Env("WAYLAND_DISPLAY"), Env("DISPLAY")};
  const bool x11 = f.platform.rfind("xcb", 0) == 0, wayland = f.platform.rfind("wayland", 0) == 0;
  if (!x11 && !f.waylandDisplay.empty()) {
    f.waylandPlugin = WaylandPluginInstalled();
    f.waylandReachable = WaylandReachable(f.waylandDisplay);
  }
  if (!wayland && !f.display.empty()) f.x11Reachable = X11Reachable();
  const DisplayChoice c = ChooseDisplay(f);
  if (!c.platform.empty()) setenv("QT_QPA_PLATFORM", c.platform.c_str(), 1);
  if (!c.ok && why) *why = c.why;
  return c.ok;
}

QScreen* PrimaryScreen(std::string* why) {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen && why) *why = "the display has no screen";
  return screen;
}

void ApplyScreen(QScreen& screen) {
  const QRect geometry = screen.geometry();
  const double dpi = screen.logicalDotsPerInch();
  // A twip is 1/1440 inch: 96 dpi gives 15 twips per pixel, 120 gives 12 and 144 gives 10. A
  // density of zero or less is taken as 96, and the result stays at least 1 however dense the
  // screen.
  core::SetScreen(geometry.width(), geometry.height(),
                  std::max(1, static_cast<int32_t>(std::lround(1440.0 / (dpi > 0 ? dpi : 96.0)))));
}

}  // namespace xp::platform::qt::internal
