#pragma once
// A real X server for a test: Xvfb on a display number it picks itself, one
// connection to it, its top-level windows by title, the real pointer and
// buttons through XTest, and the screen read back. There is no window
// manager: a program's top-level windows are children of the root.
// Xlib stays inside XServer.cpp (its True, False and None macros would
// clash with the library's names).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/common/ChildProcess.h"
#include "xpPicture/platform/gdi/Surface.h"

struct _XDisplay;  // Xlib's Display

namespace realx {

using namespace std::chrono_literals;
using xp::test::WaitUntil;

// How long any wait of these tests may take before it counts as a failure:
// generous, since a loaded machine (or the sanitizer build) is slow, and a
// wait that succeeds ends as soon as it sees what it waits for.
inline constexpr std::chrono::milliseconds kPatience = 30s;

struct TopWindow {
  unsigned long id = 0;
  std::string title;  // _NET_WM_NAME, else WM_NAME
  int32_t x = 0, y = 0, width = 0, height = 0;  // on the screen, inside its border
  int32_t border = 0;                           // the X border around it
  bool overrideRedirect = false;  // a popup that a window manager would leave alone
};

class XServer {
 public:
  // Starts Xvfb with one screen of this size and depth 24, at 96 dots per
  // inch, and connects to it. `logDir` receives its log.
  XServer(const std::filesystem::path& logDir, int32_t width = 1024, int32_t height = 768);
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool Ok() const { return display_ != nullptr; }
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }  // ":N", for DISPLAY
  pid_t Pid() const { return server_ ? server_->Pid() : -1; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // The viewable top-level windows, bottom first (the stacking order).
  std::vector<TopWindow> Windows();
  // The first viewable window with this title; none after kPatience, or
  // as soon as `watch` (the program that should show it) has ended.
  std::optional<TopWindow> WaitForWindow(const std::string& title, xp::test::ChildProcess* watch = nullptr);
  // Waits until `done` holds for the window list (the child's output read
  // on the way); false after kPatience or when `watch` has ended.
  bool WaitForWindows(const std::function<bool(const std::vector<TopWindow>&)>& done,
                      xp::test::ChildProcess* watch = nullptr);

  // Whether a window manager runs (it redirects what the root's children ask
  // for); waits for one up to kPatience or until `watch` has ended.
  bool WaitForWindowManager(xp::test::ChildProcess* watch = nullptr);
  // Under a window manager: the viewable window with this title inside its
  // frame, and the frame (the root's child that holds it).
  struct Framed {
    TopWindow client, frame;
  };
  std::optional<Framed> WaitForFramedWindow(const std::string& title, xp::test::ChildProcess* watch = nullptr);

  // The real pointer, moved by XTest; false when the server did not put it
  // there.
  bool MovePointer(int32_t x, int32_t y);
  std::optional<std::pair<int32_t, int32_t>> PointerPosition();
  // The pointer's shape as the server shows it now: its hot spot and size,
  // and a number that differs for every other shape; none without XFixes.
  struct PointerLook {
    unsigned long serial = 0;
    int32_t width = 0, height = 0, hotX = 0, hotY = 0;
  };
  std::optional<PointerLook> PointerShape();
  // A button (1 left, 2 middle, 3 right) pressed or released by XTest.
  bool Button(int button, bool down);

  // A key by its keysym name ("Return", "s", "Control_L") pressed or
  // released by XTest, on whichever window has the keyboard focus.
  bool Key(const std::string& keysym, bool down);
  // Letters, digits and the characters of a path typed one after the other
  // (a newline is Return); false for a character it cannot type.
  bool Type(const std::string& text);
  // What a window manager does on a close from the title bar: the
  // WM_DELETE_WINDOW message; false when the window does not take it.
  bool Close(unsigned long window);
  // What xkill does: the server drops the connection of the window's client.
  bool KillClient(unsigned long window);

  // The screen's pixels (0x00RRGGBB), or a part of it.
  xp::platform::Surface Grab();
  xp::platform::Surface Grab(int32_t x, int32_t y, int32_t width, int32_t height);
  // Errors the server reported for requests of this connection (a window
  // gone between listing and reading it, for instance); they are not fatal.
  int ErrorsSeen() const;

 private:
  std::unique_ptr<xp::test::ChildProcess> server_;
  ::_XDisplay* display_ = nullptr;
  std::string name_, error_;
  int32_t width_ = 0, height_ = 0;
};

}  // namespace realx
