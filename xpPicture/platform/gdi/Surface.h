// SPDX-License-Identifier: MIT
#pragma once
// Pixel memory shared by the drawing functions and the desktop: 32-bit
// pixels stored as a 32-bit DIB stores them (blue, green, red, unused), so a
// pixel reads as 0x00RRGGBB. A COLORREF (0x00BBGGRR) converts with the two
// helpers below.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "xpPicture/platform/os/LargeBuffer.h"

namespace xp::platform {

// Pixel memory: a resize leaves new pixels unwritten (see Surface::kUnfilled).
using PixelVector = std::vector<uint32_t, UninitialisedAllocator<uint32_t>>;

struct Surface {
  int32_t width = 0;
  int32_t height = 0;
  PixelVector pixels;  // width * height, top row first

  Surface() = default;
  Surface(int32_t w, int32_t h, uint32_t fill = 0) : width(w), height(h) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    ReserveLarge(pixels, n);
    pixels.assign(n, fill);
  }
  // Pixels not yet written, for a maker that writes every one before any is
  // read: their pages are first touched by that writing.
  struct Unfilled {};
  static constexpr Unfilled kUnfilled{};
  Surface(int32_t w, int32_t h, Unfilled) : width(w), height(h) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    ReserveLarge(pixels, n);
    pixels.resize(n);
  }
  Surface(const Surface& other) : width(other.width), height(other.height) {
    ReserveLarge(pixels, other.pixels.size());
    pixels.assign(other.pixels.begin(), other.pixels.end());
  }
  Surface(Surface&&) noexcept = default;
  Surface& operator=(const Surface& other) {
    if (this != &other) *this = Surface(other);
    return *this;
  }
  Surface& operator=(Surface&&) noexcept = default;
  uint32_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  const uint32_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  // The rectangle from (left, top) up to (right, bottom), clipped to the
  // pixels; nothing where it lies wholly outside them.
  void FillClipped(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t pixel) {
    const int32_t x0 = std::max(0, left), x1 = std::min(width, right);
    const int32_t y0 = std::max(0, top), y1 = std::min(height, bottom);
    if (x0 >= x1) return;
    for (int32_t y = y0; y < y1; ++y) std::fill(Row(y) + x0, Row(y) + x1, pixel);
  }
};
using SurfaceRef = std::shared_ptr<Surface>;

constexpr uint32_t PixelFromColorRef(uint32_t c) noexcept {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr uint32_t ColorRefFromPixel(uint32_t p) noexcept {
  return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

}  // namespace xp::platform
