#pragma once
// A GIF decoded with giflib (from the images module) into its frames, and
// the composition of a frame as a viewer shows it (disposal methods, transparency, local palettes).
#include <cstddef>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace xp::platform::gif {

// A frame costs its own pixels, its own colour table (if it has one) and a
// few dozen bytes: the bytes behind the pointers belong to the Image.
struct Frame {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t disposal = 0;     // 0/1 keep, 2 clear to transparent, 3 restore previous
  int32_t transparent = -1; // palette index, -1 for none
  int32_t delay = 0;        // hundredths of a second
  uint16_t colors = 0;                // entries of `palette`; an index past them shows opaque black
  const uint32_t* palette = nullptr;  // 0xFFRRGGBB (the global table is shared by the frames using it)
  const uint8_t* indices = nullptr;   // width * height, rows top-down (interlace undone)
};

class Image {
 public:
  // Status values of GDI+: 0, 3 (too large), 10 (missing), 12 (access), 13 (not a GIF).
  // Limits that keep a hostile header from asking for absurd memory: the
  // canvas (the logical screen) and each frame at most 8192 x 8192 pixels,
  // all frames together (pixels, colour tables and bookkeeping) at most
  // 1 GiB, a file at most 1 GiB (the file reader's own limit). Past them
  // the status is 3.
  static constexpr int64_t kMaxCanvasPixels = int64_t{1} << 26;
  static constexpr int64_t kMaxFrameBytes = int64_t{1} << 30;

  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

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
  // The canvas of the active frame, pixels 0xAARRGGBB with alpha 0 or 255.
  // Only the part that frames paint is kept (a small frame on a large
  // logical screen costs its own size); elsewhere every pixel is 0.
  // The painted part as x0, y0, x1, y1 (empty when no frame paints).
  const std::array<int32_t, 4>& Painted() const noexcept { return painted_; }
  // Pixel (x, y) of the canvas (inside Width x Height).
  uint32_t PixelAt(int32_t x, int32_t y) const noexcept {
    if (x < painted_[0] || x >= painted_[2] || y < painted_[1] || y >= painted_[3]) return 0;
    return canvas_[Index(x, y)];
  }
  // Row y (inside Painted) from x = Painted()[0] up to Painted()[2].
  const uint32_t* PaintedRow(int32_t y) const noexcept { return canvas_.data() + Index(painted_[0], y); }
  // Where the composed frame `index` can differ from the one before it (for
  // frame 0: from the last frame, as a loop starts again), as x0, y0, x1, y1
  // inside the canvas.
  std::array<int32_t, 4> ChangeFromPrevious(uint32_t index) const;

 private:
  size_t Index(int32_t x, int32_t y) const noexcept {
    return static_cast<size_t>(y - painted_[1]) * static_cast<size_t>(painted_[2] - painted_[0]) +
           static_cast<size_t>(x - painted_[0]);
  }
  void Reset();
  void Apply(uint32_t index);
  // The part of frame `index` inside the canvas.
  std::array<int32_t, 4> Clip(uint32_t index) const;

  // Room for `n` bytes that stays where it is for the image's life: small
  // pieces share blocks of 1 MiB, a large one has its own.
  uint8_t* Take(size_t n);
  // All frames' bytes so far, with their records.
  int64_t FrameBytes() const noexcept;

  int32_t width_ = 0, height_ = 0;
  std::vector<Frame> frames_;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  size_t blockUsed_ = 0, blockSize_ = 0;
  int64_t held_ = 0;  // bytes of all blocks
  std::optional<uint16_t> loopCount_;
  std::vector<uint32_t> canvas_;  // the painted part only
  std::vector<uint32_t> saved_;  // under a frame of disposal 3: its area only
  std::array<int32_t, 4> painted_{};  // every frame's area together
  int64_t composed_ = -1;  // frame the canvas shows, -1 for none
  uint32_t active_ = 0;
};

}  // namespace xp::platform::gif
