// SPDX-License-Identifier: MIT
#pragma once
// A control surface, container and timer clock in memory for the player tests.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/FakeClock.h"
#include "xpPicture/media/ctlGif.h"
#include "xpPicture/platform/gdi/Gdi.h"

namespace mediatest {

// Stands in for the surface, container and timers that a GIF player works against, so a test can
// run it without a window or real time. Sizes are kept in twips at 15 to the pixel, and every
// change of size replaces both the pixel surface and its DC. Time moves only in Advance, which
// calls the armed timer procedures in due order. What the player reports on the way is recorded
// with the clock's time or in call order, for the test to read.
class FakeGifSite : public xp::ctlGifSite {
 public:
  // A control of w x h pixels inside, with a border of 2 pixels each side or none.
  FakeGifSite(int w, int h, bool border) : border_(border ? 60 : 0) { Resize(w * 15 + border_, h * 15 + border_); }
  ~FakeGifSite() override {
    if (dc_) xp::platform::DeleteDC(dc_);
  }

  xp::platform::HWND hWnd() override { return 77; }
  xp::platform::HDC hDC() override { return dc_; }
  xp::platform::OLE_COLOR BackColor() override { return backColor; }
  int32_t Width() override { return width_; }
  int32_t Height() override { return height_; }
  void SetWidth(int32_t t) override { Resize(t, height_); }
  void SetHeight(int32_t t) override { Resize(width_, t); }
  int32_t ScaleWidth() override { return width_ - border_; }
  int32_t ScaleHeight() override { return height_ - border_; }
  int32_t TwipsPerPixelX() override { return 15; }
  int32_t TwipsPerPixelY() override { return 15; }
  bool UserMode() override { return userMode; }
  xp::Boolean ExtenderVisible() override { return visible; }
  void SetExtenderVisible(xp::Boolean v) override { visible = v; }
  void PropertyChanged(const std::string& name) override { changed.push_back(name); }
  void KeepDrawing() override { shown.push_back({now_, *surface_}); }

  uintptr_t SetTimer(xp::platform::HWND hwnd, uintptr_t id, uint32_t elapse, xp::TIMERPROC proc) override {
    const uint32_t interval = elapse < 10 ? 10 : elapse;  // the platform's shortest interval
    // Setting an id that is already armed replaces its entry, and the wait starts again from now.
    timers_[{hwnd, id}] = {now_ + interval, interval, proc};
    delays.push_back(interval);
    return id;
  }
  bool KillTimer(xp::platform::HWND hwnd, uintptr_t id) override { return timers_.erase({hwnd, id}) > 0; }

  // Moves the clock on; timers repeat until killed, as system timers do.
  void Advance(uint32_t ms) {
    const uint32_t end = now_ + ms;
    while (true) {
      auto next = NextDue(timers_, end);
      if (next == timers_.end()) break;
      now_ = next->second.due;
      // Moved on before the call, because the procedure may kill or rearm this timer and leave the
      // iterator invalid. An interval of 10 set at 0 fires at 10 and 20 in Advance(25), which ends
      // at 25.
      next->second.due += next->second.interval;
      auto [hwnd, id] = next->first;
      next->second.proc(hwnd, 0x0113, id, now_);
    }
    now_ = end;
  }
  size_t ArmedTimers() const { return timers_.size(); }
  uint32_t Now() const { return now_; }
  // Fetch this again after a resize, which puts another surface in place.
  xp::platform::Surface& Pixels() { return *surface_; }
  // The pixel size of the inside.
  int InnerWidth() { return ScaleWidth() / 15; }
  int InnerHeight() { return ScaleHeight() / 15; }

  xp::platform::OLE_COLOR backColor = 0x8000000F;
  bool userMode = true;
  xp::Boolean visible = xp::True;
  std::vector<std::string> changed;
  struct Shown {
    uint32_t time;
    xp::platform::Surface pixels;
  };
  std::vector<Shown> shown;
  std::vector<uint32_t> delays;

 private:
  void Resize(int32_t w, int32_t h) {
    // Both sizes are set first, since ScaleWidth and ScaleHeight below read them.
    width_ = w;
    height_ = h;
    auto next = std::make_shared<xp::platform::Surface>(std::max(1, ScaleWidth() / 15), std::max(1, ScaleHeight() / 15),
                                                        0xABCDEF);
    if (surface_) {
      // The overlapping part keeps its pixels; newly gained area shows the fill colour.
      for (int y = 0; y < std::min(next->height, surface_->height); ++y)
        for (int x = 0; x < std::min(next->width, surface_->width); ++x) next->Row(y)[x] = surface_->Row(y)[x];
    }
    surface_ = next;
    if (dc_) xp::platform::DeleteDC(dc_);
    dc_ = xp::platform::CreateSurfaceDC(surface_);
  }
  struct Timer {
    uint32_t due, interval;
    xp::TIMERPROC proc;
  };
  int32_t border_;
  int32_t width_ = 0, height_ = 0;
  xp::platform::SurfaceRef surface_;
  xp::platform::HDC dc_ = 0;
  std::map<std::pair<xp::platform::HWND, uintptr_t>, Timer> timers_;
  uint32_t now_ = 0;
};

}  // namespace mediatest
