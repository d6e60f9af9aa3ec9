// "tooltips_class32" on the desktop core, for every backend: a hidden
// top-most popup owned by the form, which watches its tools' pointer
// messages and shows itself on the desktop's clock.
#include "xpPicture/platform/tooltips/TooltipClass.h"

#include <map>
#include <memory>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/tooltips/CommCtrl.h"

namespace xp::platform {

namespace {

class Host : public TooltipWindow::Host {
 public:
  explicit Host(HWND self) : self_(self) {}
  void SetTimer(uint32_t id, uint32_t ms) override {
    // The leave poll only asks whether the pointer is still over the tool.
    if (id == TooltipWindow::kTimerLeave)
      platform::SetPointerTimer(self_, id, ms, nullptr);
    else
      platform::SetTimer(self_, id, ms, nullptr);
  }
  void KillTimer(uint32_t id) override { platform::KillTimer(self_, id); }
  void ShowTip(int32_t x, int32_t y, int32_t width, int32_t height) override {
    SetWindowPos(self_, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
  void HideTip() override { ShowWindow(self_, SW_HIDE); }
  void Invalidate() override { InvalidateRect(self_, nullptr, true); }
  void CursorPos(int32_t& x, int32_t& y) override {
    POINT p{0, 0};
    GetCursorPos(&p);
    x = p.x, y = p.y;
  }
  void ScreenSize(int32_t& width, int32_t& height) override {
    width = ScreenWidth();
    height = ScreenHeight();
  }
  bool PointerOver(HWND window) override {
    POINT p{0, 0};
    GetCursorPos(&p);
    return WindowFromPoint(p) == window;
  }

 private:
  HWND self_;
};

struct Entry {
  explicit Entry(HWND self, uint32_t style) : host(self), tip(host, style) {}
  Host host;
  TooltipWindow tip;
  std::map<HWND, int> watched;  // watched window: how many tools need it
};

std::map<HWND, std::unique_ptr<Entry>>& Tips() {
  static std::map<HWND, std::unique_ptr<Entry>> tips;
  return tips;
}

bool IsPointerMessage(uint32_t msg) {
  return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
}

// The window whose pointer messages a tool needs, or 0 for a tool the
// tooltip is not asked to watch.
HWND WatchedWindow(const TooltipWindow::Tool& t) {
  if (!(t.flags & TTF_SUBCLASS)) return 0;
  return (t.flags & TTF_IDISHWND) ? static_cast<HWND>(t.id) : t.hwnd;
}

void Watch(HWND self, HWND window) {
  WatchWindowMessages(window, self, [self](HWND h, uint32_t msg, WPARAM, LPARAM lParam) {
    if (!IsPointerMessage(msg)) return;
    auto it = Tips().find(self);
    if (it == Tips().end()) return;
    const auto x = static_cast<int16_t>(static_cast<uint32_t>(lParam) & 0xFFFF);
    const auto y = static_cast<int16_t>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
    it->second->tip.Relay(msg, h, x, y);
  });
}

LRESULT TooltipProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto& tips = Tips();
  if (msg == WM_CREATE) {
    tips[hwnd] = std::make_unique<Entry>(hwnd, GetWindowStyle(hwnd));
    return 0;
  }
  auto it = tips.find(hwnd);
  if (it == tips.end()) return DefWindowProcA(hwnd, msg, wParam, lParam);
  Entry& e = *it->second;
  switch (msg) {
    case WM_DESTROY: {
      for (const auto& [w, n] : e.watched) WatchWindowMessages(w, hwnd, {});
      e.watched.clear();
      e.tip.Destroy();
      tips.erase(it);
      return 0;
    }
    case WM_TIMER:
      e.tip.Timer(static_cast<uint32_t>(wParam));
      return 0;
    case WM_PAINT:
      if (SurfaceRef s = GetWindowSurface(hwnd)) e.tip.Paint(*s);
      return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      // The pointer reached the tip itself: it gives way.
      e.tip.Message(TTM_POP, 0, 0);
      return 0;
    default:
      break;
  }
  if (msg == TTM_ADDTOOLA) {
    const LRESULT r = e.tip.Message(msg, wParam, lParam);
    if (r != 0)
      if (HWND w = WatchedWindow(e.tip.Tools().back()); w && e.watched[w]++ == 0) Watch(hwnd, w);
    return r;
  }
  if (msg == TTM_DELTOOLA) {
    HWND w = 0;
    if (lParam != 0)
      if (const int i = e.tip.FindTool(*reinterpret_cast<const TOOLINFOA*>(lParam)); i >= 0)
        w = WatchedWindow(e.tip.Tools()[static_cast<size_t>(i)]);
    const LRESULT r = e.tip.Message(msg, wParam, lParam);
    if (auto it = e.watched.find(w); w && it != e.watched.end() && --it->second == 0) {
      e.watched.erase(it);
      WatchWindowMessages(w, hwnd, {});
    }
    return r;
  }
  if (msg >= WM_USER && msg < WM_USER + 0x100) return e.tip.Message(msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

void InitCommonControls() {
  if (!IsWindowClass(TOOLTIPS_CLASSA)) RegisterWindowClass(TOOLTIPS_CLASSA, TooltipProc);
}

TooltipWindow* FindTooltipWindow(HWND hwnd) {
  auto it = Tips().find(hwnd);
  return it == Tips().end() ? nullptr : &it->second->tip;
}

}  // namespace xp::platform
