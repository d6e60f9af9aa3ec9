// The headless backend of the desktop core: a virtual clock, scripted input,
// modal loops run by a driver, and no native windows.
#include <algorithm>
#include <utility>

#include "xpPicture/platform/desktop/DesktopCore.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

namespace xp::platform {
namespace headless {
namespace {

class HeadlessBackend : public desktop::Backend {
 public:
  uint64_t Now() override { return now; }
  bool PointerKnown() override { return true; }  // only scripted input moves it
  void RunModalLoop(HWND window, const std::function<bool()>& done) override {
    while (!done()) {
      ModalDriver driver = modalDriver;
      if (!driver || !driver(window)) return;
      desktop::Pump();
    }
  }
  uint64_t now = 0;
  ModalDriver modalDriver;
};

HeadlessBackend& Headless() {
  static HeadlessBackend backend;
  return backend;
}

}  // namespace

// The modal driver stays installed across a reset.
void ResetDesktop(int32_t width, int32_t height) {
  Headless().now = 0;
  desktop::Reset(width, height);
}

uint32_t Now() { return static_cast<uint32_t>(Headless().now); }

void Advance(uint32_t milliseconds) {
  HeadlessBackend& h = Headless();
  // A tick may itself call Advance, so the clock can already be beyond this target. With the clock
  // at 100, Advance(50) aims at 150; a tick at 120 that calls Advance(100) leaves 220, and
  // std::max keeps it there instead of going back.
  const uint64_t target = h.now + milliseconds;
  // The clock reads each tick's own time while the tick runs.
  desktop::RunTimers(target, [&h](uint64_t due) { h.now = std::max(h.now, due); });
  h.now = std::max(h.now, target);
  desktop::Pump();
}

void MovePointer(int32_t x, int32_t y) { desktop::PointerTo(x, y); }
void PressButton(int32_t button) { desktop::SetButton(button, true); }
void ReleaseButton(int32_t button) { desktop::SetButton(button, false); }

void ClickButton(int32_t button) {
  PressButton(button);
  ReleaseButton(button);
}

void KeyDown(int32_t vkey) { desktop::SetKey(vkey, true); }
void KeyUp(int32_t vkey) { desktop::SetKey(vkey, false); }

void PressKey(int32_t vkey) {
  KeyDown(vkey);
  int ch = -1;
  // Letter keys carry the upper-case code, so without Shift 'A' (65) becomes 'a' (97). A key with
  // no character leaves ch at -1.
  if (vkey >= 'A' && vkey <= 'Z') ch = desktop::IsKeyDown(VK_SHIFT) ? vkey : vkey + 32;
  else if ((vkey >= '0' && vkey <= '9') || vkey == ' ' || vkey == 8 || vkey == 9 || vkey == 13 || vkey == 27)
    ch = vkey;
  desktop::TypeChar(ch);
  KeyUp(vkey);
}

POINT PointerPos() { return desktop::Pointer(); }

int32_t KeyCodeFromName(std::string_view name) { return desktop::VirtualKeyFromName(name); }

int32_t ButtonsDown() {
  return static_cast<int32_t>(desktop::ModifierBits() & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
}

bool DeliverOle(OleEvent event, int32_t x, int32_t y, std::vector<rt::Variant>& args, HWND window) {
  return desktop::DeliverOle(event, x, y, args, window);
}

// Hands back the previous driver, so a caller can put it back afterwards.
ModalDriver SetModalDriver(ModalDriver driver) { return std::exchange(Headless().modalDriver, std::move(driver)); }

size_t PendingMessages() { return desktop::PendingMessages(); }

}  // namespace headless

namespace {

// The core runs on the headless desktop until a program sets another.
[[maybe_unused]] const bool g_defaultSet = [] {
  desktop::SetDefaultBackend(&headless::Headless());
  return true;
}();

}  // namespace

}  // namespace xp::platform
