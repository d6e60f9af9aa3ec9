// The MCI's clips on the desktop: they draw into a window's own pixels and
// keep time by the desktop's clock and timers.
#include <algorithm>
#include <map>
#include <memory>

#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/mci/Mci.h"

namespace xp::platform {
namespace {

class DesktopMciHost : public MciVideoHost {
 public:
  SurfaceRef WindowSurface(HWND hwnd) override {
    if (!IsWindow(hwnd)) return nullptr;
    // A paint still due would cover the frame: it comes first, as the
    // message loop would have delivered it before the clip draws.
    UpdateWindow(hwnd);
    return GetWindowSurface(hwnd);
  }
  int32_t FrameWidth(HWND hwnd) override {
    return std::max<int32_t>(0, static_cast<int32_t>(SendMessageA(hwnd, WM_FRAMEWIDTH, 0, 0)));
  }
  void WindowChanged(HWND) override {}
  uint32_t NowMilliseconds() override { return GetTickCount(); }
  uint32_t StartTimer(uint32_t milliseconds, std::function<void()> tick) override {
    auto id = std::make_shared<uintptr_t>(0);
    *id = SetTimer(0, 0, milliseconds, [id, tick = std::move(tick)](HWND, uint32_t, uintptr_t, uint32_t) {
      auto run = tick;  // the timer, and with it this function, ends here
      KillTimer(0, *id);
      run();
    });
    return static_cast<uint32_t>(*id);
  }
  void StopTimer(uint32_t id) override { KillTimer(0, id); }

  // The window's procedure is wrapped once; the wrapper runs the clip's
  // repaint after the window has painted itself, while one is set.
  void KeepOnTop(HWND hwnd, std::function<void()> repaint) override {
    auto it = hooks_.find(hwnd);
    if (it != hooks_.end()) {
      it->second->repaint = std::move(repaint);
      return;
    }
    if (!repaint || !IsWindow(hwnd)) return;
    auto hook = std::make_shared<Hook>();
    hook->repaint = std::move(repaint);
    WNDPROC wrapper = [hook](HWND h, uint32_t msg, WPARAM wp, LPARAM lp) -> LRESULT {
      LRESULT r = hook->previous ? hook->previous(h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
      if (msg == WM_PAINT && hook->repaint) {
        auto run = hook->repaint;
        run();
      }
      return r;
    };
    hook->previous = SetWindowProc(hwnd, wrapper);
    hooks_[hwnd] = hook;
  }

 private:
  struct Hook {
    WNDPROC previous;
    std::function<void()> repaint;
  };
  std::map<HWND, std::shared_ptr<Hook>> hooks_;
};

}  // namespace

MciVideoHost* DesktopMciVideoHost() {
  static DesktopMciHost host;
  return &host;
}

}  // namespace xp::platform
