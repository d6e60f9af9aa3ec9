// SPDX-License-Identifier: MIT
#pragma once
// A clock and windows in memory for the MCI tests.
#include <cstring>
#include <map>
#include <memory>

#include "tests/common/FakeClock.h"
#include "tests/common/MediaTestUtil.h"
#include "xpPicture/platform/mci/Mci.h"

namespace mediatest {

class FakeMciHost : public xp::platform::MciVideoHost {
 public:
  FakeMciHost() { previous_ = xp::platform::SetMciVideoHost(this); }
  ~FakeMciHost() override { xp::platform::SetMciVideoHost(previous_); }

  xp::platform::SurfaceRef AddWindow(uint32_t hwnd, int w, int h, uint32_t fill) {
    auto s = std::make_shared<xp::platform::Surface>(w, h, fill);
    windows_[hwnd] = s;
    return s;
  }
  xp::platform::SurfaceRef WindowSurface(uint32_t hwnd) override {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second;
  }
  int32_t FrameWidth(uint32_t hwnd) override {
    auto it = frames_.find(hwnd);
    return it == frames_.end() ? 0 : it->second;
  }
  void SetFrameWidth(uint32_t hwnd, int32_t width) { frames_[hwnd] = width; }
  void WindowChanged(uint32_t) override { ++changes_; }
  uint32_t NowMilliseconds() override { return now_; }
  uint32_t StartTimer(uint32_t ms, std::function<void()> tick) override {
    timers_[++nextId_] = {now_ + ms, std::move(tick)};
    return nextId_;
  }
  void StopTimer(uint32_t id) override { timers_.erase(id); }

  // Moves the clock on, firing the timers that fall due in their order.
  void Advance(uint32_t ms) {
    const uint32_t end = now_ + ms;
    while (true) {
      auto next = NextDue(timers_, end);
      if (next == timers_.end()) break;
      now_ = std::max(now_, next->second.due);
      auto tick = std::move(next->second.tick);
      timers_.erase(next);
      tick();
    }
    now_ = end;
  }
  size_t ArmedTimers() const { return timers_.size(); }
  int changes_ = 0;

 private:
  struct Timer {
    uint32_t due;
    std::function<void()> tick;
  };
  std::map<uint32_t, std::shared_ptr<xp::platform::Surface>> windows_;
  std::map<uint32_t, Timer> timers_;
  std::map<uint32_t, int32_t> frames_;
  uint32_t now_ = 1000, nextId_ = 0;
  xp::platform::MciVideoHost* previous_ = nullptr;
};

// Four frames of 16 by 12 pixels at 10 frames a second: red, lime, blue, white.
inline bool MakeClip(const TempDir& dir, const std::string& name, const std::string& codec = "rawvideo") {
  const char* colours[] = {"red", "lime", "blue", "white"};
  for (int i = 0; i < 4; ++i)
    if (!RunTool({"convert", "-size", "16x12", std::string("xc:") + colours[i], dir / ("seq" + std::to_string(i) + ".png")}))
      return false;
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-framerate", "10", "-i", dir / "seq%d.png", "-c:v", codec};
  if (codec == "rawvideo") argv.insert(argv.end(), {"-pix_fmt", "bgr24"});
  if (codec == "mpeg4") argv.insert(argv.end(), {"-q:v", "2"});
  argv.push_back(dir / name);
  return RunTool(argv);
}

// A copy of a clip whose headers claim frames of w x h pixels (the main
// header and the video format; the frames themselves stay as they were).
inline bool ClaimFrameSize(const std::string& from, const std::string& to, uint32_t w, uint32_t h) {
  std::vector<uint8_t> b = ReadBytes(from);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto find = [&](const char* tag) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
      if (std::memcmp(b.data() + i, tag, 4) == 0) return i;
    return std::string::npos;
  };
  const size_t avih = find("avih"), strf = find("strf");
  if (avih == std::string::npos || strf == std::string::npos || strf + 20 > b.size()) return false;
  put32(avih + 8 + 32, w);
  put32(avih + 8 + 36, h);
  put32(strf + 8 + 4, w);
  put32(strf + 8 + 8, h);
  WriteBytes(to, b);
  return true;
}

}  // namespace mediatest
