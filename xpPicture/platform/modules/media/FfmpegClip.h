// SPDX-License-Identifier: MIT
#pragma once
// The clip reader of the media module (FFmpeg): only the AVI container,
// only through the file protocol.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/modules/media/MediaModule.h"

namespace xp::platform::media {

// One clip open for reading; `info` holds its size, length and rate.
struct FfmpegClip {
  ClipInfo info;

  FfmpegClip();
  ~FfmpegClip();
  ClipOpen Open(const std::string& path);
  bool Seek(int64_t frame);
  bool Next(std::vector<uint32_t>& pixels, int64_t& frame);

 private:
  struct Impl;
  bool Decode(int64_t& frame);
  std::unique_ptr<Impl> impl_;
};

// Sounds through SDL2 audio.
bool PlaySound(const uint8_t* wav, size_t size, uint32_t flags) noexcept;
bool WaitForSound(int32_t timeoutMs) noexcept;

}  // namespace xp::platform::media
