/*
 * Connects the "tooltips_class32" window class to the tooltip logic, with one map entry per window
 * handle. TooltipProc makes the entry on WM_CREATE, passes later messages to its TooltipWindow and
 * drops it on WM_DESTROY. The Host used here has empty timer and drawing calls and reports fixed
 * cursor and screen values.
 */
#include "xpPicture/platform/tooltips/TooltipClass.h"

#include <map>
#include <memory>

#include "xpPicture/platform/tooltips/WindowApi.h"

namespace xp::platform {

namespace {

class Host : public TooltipWindow::Host {
 public:
  void SetTimer(uint32_t, uint32_t) override {}
  void KillTimer(uint32_t) override {}
  void ShowTip(int32_t, int32_t, int32_t, int32_t) override {}
  void HideTip() override {}
  void Invalidate() override {}
  void CursorPos(int32_t& x, int32_t& y) override { x = y = 0; }
  void ScreenSize(int32_t& w, int32_t& h) override { w = 1024, h = 768; }
  bool PointerOver(HWND) override { return false; }
};

struct Entry {
  // Must stay ahead of tip: the tooltip keeps a reference to this host, and members are destroyed
  // in reverse order.
  Host host;
  std::unique_ptr<TooltipWindow> tip;
};

std::map<HWND, std::unique_ptr<Entry>>& Tips() {
  static std::map<HWND, std::unique_ptr<Entry>> t;
  return t;
}

LRESULT TooltipProc(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  auto& tips = Tips();
  if (msg == WM_CREATE) {
    auto e = std::make_unique<Entry>();
    e->tip = std::make_unique<TooltipWindow>(e->host, static_cast<uint32_t>(wParam));
    tips[hwnd] = std::move(e);
    return 0;
  }
  auto it = tips.find(hwnd);
  if (it == tips.end()) return 0;
  if (msg == WM_DESTROY) {
    it->second->tip->Destroy();
    tips.erase(it);
    return 0;
  }
  return it->second->tip->Message(msg, wParam, lParam);
}

}  // namespace

void InitCommonControls() {
  // The static runs the registration once, on the first call; until then CreateWindowExA finds no
  // such class and returns 0.
  static const bool registered = RegisterWindowClass(TOOLTIPS_CLASSA, TooltipProc);
  (void)registered;
}

TooltipWindow* FindTooltipWindow(HWND hwnd) {
  auto it = Tips().find(hwnd);
  return it == Tips().end() ? nullptr : it->second->tip.get();
}

}  // namespace xp::platform
