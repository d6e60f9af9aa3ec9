// What the framework asks of the desktop (Desktop.h), from the desktop core.
#include <utility>

#include "xpPicture/platform/desktop/CoreState.h"

namespace xp::platform {

using namespace desktop;
using namespace desktop::internal;

int32_t ScreenWidth() { return S().screenWidth; }
int32_t ScreenHeight() { return S().screenHeight; }
uint32_t AppInstance() { return 0x00400000u; }

void DoEvents() {
  B().ProcessEvents();
  Pump();
}

void RunModalLoop(HWND window, const std::function<bool()>& done) {
  Pump();
  B().RunModalLoop(window, done);
}

void SetPointerShape(int16_t shape, PictureRef icon) {
  State& s = S();
  if (shape == s.pointerShape && icon == s.pointerIcon) return;
  s.pointerShape = shape;
  s.pointerIcon = std::move(icon);
  Wake();
}

Surface CaptureWindow(HWND window) {
  Surface screen = ComposeScreen();
  if (window == 0) return screen;
  RECT r{0, 0, 0, 0};
  if (!GetWindowRect(window, &r)) return Surface();
  Surface out(r.right - r.left, r.bottom - r.top, PixelFromColorRef(0x00A56E3A));
  for (int32_t y = 0; y < out.height; ++y) {
    const int32_t sy = r.top + y;
    if (sy < 0 || sy >= screen.height) continue;
    for (int32_t x = 0; x < out.width; ++x) {
      const int32_t sx = r.left + x;
      if (sx >= 0 && sx < screen.width) out.Row(y)[x] = screen.Row(sy)[sx];
    }
  }
  return out;
}

}  // namespace xp::platform
