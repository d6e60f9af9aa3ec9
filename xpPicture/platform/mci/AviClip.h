// SPDX-License-Identifier: MIT
#pragma once
// A video clip read with FFmpeg, frame by frame, as 32-bit pixels. Only
// the AVI container is read, and only through the file protocol, so a name
// can never make FFmpeg open anything but that local file. The reading is
// done by the media module, loaded with the first clip.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace xp::platform::mci {

class AviClip {
 public:
  // NoReader: the media module could not be loaded.
  enum class OpenResult { Ok, FileNotFound, InvalidFile, OutOfMemory, NoReader };

  AviClip();
  ~AviClip();
  AviClip(const AviClip&) = delete;
  AviClip& operator=(const AviClip&) = delete;

  OpenResult Open(const std::string& path);

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  // Length in frames and the frame rate (frames per second) of the clip.
  int64_t FrameCount() const noexcept { return frameCount_; }
  double FrameRate() const noexcept { return fps_; }

  // Positions the reader at the key frame at or before `frame`; the reader
  // then drops the frames before the one it wants.
  bool Seek(int64_t frame);
  // Decodes the next frame into `pixels` (Width * Height, 0x00RRGGBB); its
  // index into `frame`. False at the end of the clip or on damaged data.
  bool Next(std::vector<uint32_t>& pixels, int64_t& frame);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int32_t width_ = 0, height_ = 0;
  int64_t frameCount_ = 0;
  double fps_ = 0;
};

}  // namespace xp::platform::mci
