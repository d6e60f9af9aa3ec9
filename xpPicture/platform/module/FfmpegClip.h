#pragma once
// The clip reader of the media module (FFmpeg): only the AVI container,
// only through the file protocol.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/module/MediaModule.h"

namespace xp::platform::media {

class FfmpegClip {
 public:
  FfmpegClip();
  ~FfmpegClip();
  FfmpegClip(const FfmpegClip&) = delete;
  FfmpegClip& operator=(const FfmpegClip&) = delete;

  ClipOpen Open(const std::string& path);
  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  int64_t FrameCount() const noexcept { return frameCount_; }
  double FrameRate() const noexcept { return fps_; }
  bool Seek(int64_t frame);
  bool Next(std::vector<uint32_t>& pixels, int64_t& frame);

 private:
  struct Impl;
  bool Decode(int64_t& frame);
  std::unique_ptr<Impl> impl_;
  int32_t width_ = 0, height_ = 0;
  int64_t frameCount_ = 0;
  double fps_ = 0;
};

// Sounds through SDL2 audio.
bool PlaySound(const char* name, uint32_t flags) noexcept;
bool WaitForSound(int32_t timeoutMs) noexcept;

}  // namespace xp::platform::media
