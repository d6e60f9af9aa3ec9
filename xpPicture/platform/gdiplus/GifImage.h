#pragma once
// A GIF read into its frames (by the images module, with giflib), and the composition of a frame
// as a viewer shows it (disposal methods, transparency, local palettes).
#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "xpPicture/platform/modules/images/ImagesModule.h"

namespace xp::platform::gif {

// One frame as the file has it (read by the images module).
using Frame = images::GifFrame;

class Image {
 public:
  // Status values of GDI+: 0, 3 (too large), 10 (missing), 12 (access), 13 (not a GIF).
  // Limits that keep a hostile header from asking for absurd memory: the
  // canvas (the logical screen) and each frame at most 8192 x 8192 pixels,
  // all frames together 2^30 pixels, a file at most 1 GiB (the file
  // reader's own limit). Past them the status is 3.
  static constexpr int64_t kMaxCanvasPixels = images::kMaxGifCanvasPixels;
  static constexpr int64_t kMaxIndexBytes = images::kMaxGifIndexBytes;

  static int32_t LoadFile(const std::string& path, std::unique_ptr<Image>& out);
  // `firstFrameOnly`: a still picture decodes its first frame and no more.
  static int32_t LoadMemory(const uint8_t* data, size_t size, std::unique_ptr<Image>& out,
                            bool firstFrameOnly = false);

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  uint32_t FrameCount() const noexcept { return static_cast<uint32_t>(frames_.size()); }
  const Frame& FrameAt(uint32_t i) const { return frames_[i]; }
  const std::optional<uint16_t>& LoopCount() const noexcept { return loopCount_; }

  // Composes frame `index` (< FrameCount) into the canvas; sequential
  // selection costs one frame each.
  void Select(uint32_t index);
  uint32_t Active() const noexcept { return active_; }
  // The canvas of the active frame: Width * Height pixels 0xAARRGGBB, alpha 0 or 255.
  const uint32_t* Pixels() const noexcept { return canvas_.data(); }
  // Where the composed frame `index` can differ from the one before it (for
  // frame 0: from the last frame, as a loop starts again), as x0, y0, x1, y1
  // inside the canvas.
  std::array<int32_t, 4> ChangeFromPrevious(uint32_t index) const;

 private:
  void Reset();
  void Apply(uint32_t index);
  // The part of frame `index` inside the canvas.
  std::array<int32_t, 4> Clip(uint32_t index) const;

  int32_t width_ = 0, height_ = 0;
  std::vector<Frame> frames_;
  std::optional<uint16_t> loopCount_;
  std::vector<uint32_t> canvas_;
  std::vector<uint32_t> saved_;  // under a frame of disposal 3: its area only
  std::array<int32_t, 4> painted_{};  // every frame's area together
  int64_t composed_ = -1;  // frame the canvas shows, -1 for none
  uint32_t active_ = 0;
};

}  // namespace xp::platform::gif
