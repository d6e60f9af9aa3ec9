// SPDX-License-Identifier: MIT
#pragma once
// A picture builder that keeps the colour tables as the bitmap module does
// and, instead of drawing, reads the bitmap back as 0x00RRGGBB pixels, top
// row first, the way a device-independent bitmap is read.
#include <cmath>
#include <cstring>
#include <vector>

#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/PictureBuilder.h"

namespace pngtest {

using xp::Boolean;
using xp::rt::ByteArray;

// Records what a decode would have shown. The InitColorTable methods fill one of three tables, the
// CreateBitmap methods copy that table and the row bytes into one stored bitmap, and DrawBitmap
// unpacks it to pixels. A table filled after the bitmap is made has no effect on it. haveBitmap
// links the last two steps: a successful Create sets it and the draw clears it, so one bitmap is
// shown at most once.
struct Quad {
  uint8_t b, g, r, x;
};

struct Bitmap {
  int bits = 0;
  int32_t width = 0, height = 0;
  bool topDown = false;
  uint32_t clrUsed = 0;
  std::vector<Quad> table;
  std::vector<uint8_t> bytes;
};

class CaptureBuilder : public xp::PictureBuilder {
 public:
  Quad t1[2]{}, t4[16]{}, t8[256]{};
  bool haveBitmap = false;
  Bitmap current;
  // what the last DrawBitmap showed
  bool drawn = false;
  std::vector<uint32_t> pixels;
  int32_t drawnWidth = 0, drawnHeight = 0;
  int draws = 0;
  uint32_t backgroundColorRef = 0;  // the colour CaptureBackground delivers
  int captures = 0;

  ByteArray InitColorTable_Grey(int16_t depth, Boolean flag) override {
    // Sixteen-bit grey gets 256 entries, not 65536. The step spreads them over 0 to 255: depth 4
    // has n = 16 and step 255 / 15 = 17, so entry 15 is 255.
    const int32_t n = depth == 16 ? 256 : static_cast<int32_t>(xp::rt::RoundTo<int32_t>(std::pow(2.0, depth)));
    const uint8_t step = xp::rt::RoundTo<uint8_t>(xp::rt::Div(255.0, n - 1));
    ByteArray out(static_cast<size_t>(n) * 3);
    for (int32_t i = 0; i < n; ++i) {
      const uint8_t v = static_cast<uint8_t>(i * step);
      out.data()[3 * i] = out.data()[3 * i + 1] = out.data()[3 * i + 2] = v;
    }
    auto put = [&](Quad* t, int count) {
      for (int i = 0; i < count; ++i) {
        const uint8_t v = out.data()[3 * i];
        t[i] = {v, v, v, 0};
      }
    };
    // Depth 1 without the flag and depth 16 match no branch and leave the tables as they were; the
    // flag moves depth 4 from t4 to t8.
    if (depth == 1 && flag) put(t8, 2);
    else if (depth == 2) put(t8, 4);
    else if (depth == 4 && !flag) put(t4, 16);
    else if (depth == 4) put(t8, 16);
    else if (depth == 8) put(t8, 256);
    return out;
  }
  void InitColorTable_1(int16_t mode) override {
    if (mode == 0) t1[0] = {255, 255, 255, 0}, t1[1] = {0, 0, 0, 0};
    else if (mode == 1) t1[0] = {0, 0, 0, 0}, t1[1] = {255, 255, 255, 0};
    else t1[0] = t1[1] = {0, 0, 0, 0};
  }
  void InitColorTable_1Palette(ByteArray& p) override {
    // the entries the palette has, missing ones black; no palette at all gives black and white
    if (p.empty()) return InitColorTable_1(1);
    Fill(t1, 2, p);
  }
  // The palette is red, green, blue while Quad starts with blue, hence the reversed indexes. An
  // entry counts only when its third byte is present: 5 bytes fill entry 0 and leave entry 1
  // black.
  static void Fill(Quad* t, int count, const ByteArray& p) {
    for (int i = 0; i < count; ++i) {
      if (static_cast<size_t>(3 * i + 2) < p.size()) t[i] = {p.data()[3 * i + 2], p.data()[3 * i + 1], p.data()[3 * i], 0};
      else t[i] = {0, 0, 0, 0};
    }
  }
  void InitColorTable_4(ByteArray& p) override { Fill(t4, 16, p); }
  void InitColorTable_8(ByteArray& p) override { Fill(t8, 256, p); }

  void Create(int bits, ByteArray& data, int32_t w, int32_t h, bool topDown, uint32_t count, const Quad* t, int n) {
    haveBitmap = false;
    // Rows are padded to 4 bytes: 5 pixels of 4 bits are 20 bits, and (20 + 31) / 32 * 4 = 4
    // bytes.
    const int64_t row = ((int64_t{w} * bits + 31) / 32) * 4;
    // Dividing the size by h avoids the product row * h, which can overflow for huge sizes; h is
    // tested first, so the divisor is not zero.
    if (w <= 0 || h <= 0 || row > static_cast<int64_t>(data.size()) / h) return;  // refused, as CreateDIBitmap does
    current = Bitmap{bits, w, h, topDown, count, std::vector<Quad>(t, t + n), data.vec()};
    haveBitmap = true;
  }
  void CreateBitmap_1(ByteArray& d, int32_t w, int32_t h, int16_t td, int32_t c) override { Create(1, d, w, h, td != 0, c, t1, 2); }
  void CreateBitmap_4(ByteArray& d, int32_t w, int32_t h, int16_t td, int32_t c) override { Create(4, d, w, h, td != 0, c, t4, 16); }
  void CreateBitmap_8(ByteArray& d, int32_t w, int32_t h, int16_t td, int32_t c) override { Create(8, d, w, h, td != 0, c, t8, 256); }
  void CreateBitmap_24(ByteArray& d, int32_t w, int32_t h, int16_t td, int16_t format) override {
    if (format == 0) Create(32, d, w, h, td != 0, 0, nullptr, 0);
    else if (format == 1) Create(24, d, w, h, td != 0, 0, nullptr, 0);
  }
  void DrawBitmap(int32_t w, int32_t h, const xp::rt::ObjectRef&, int16_t, int32_t, int32_t, Boolean) override {
    ++draws;
    drawn = haveBitmap;
    if (!haveBitmap) return;
    const Bitmap& b = current;
    drawnWidth = w;
    drawnHeight = h;
    pixels.assign(static_cast<size_t>(b.width) * b.height, 0);
    const size_t row = ((static_cast<size_t>(b.width) * b.bits + 31) / 32) * 4;
    for (int32_t y = 0; y < b.height; ++y) {
      // A bottom-up bitmap stores its last row first, so y = 0 reads row height - 1.
      const uint8_t* src = b.bytes.data() + row * (b.topDown ? y : b.height - 1 - y);
      for (int32_t x = 0; x < b.width; ++x) {
        Quad q{};
        if (b.bits == 24) q = {src[3 * x], src[3 * x + 1], src[3 * x + 2], 0};
        else if (b.bits == 32) q = {src[4 * x], src[4 * x + 1], src[4 * x + 2], 0};
        else {
          // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted right
          // by 5.
          unsigned i = 0;
          if (b.bits == 8) i = src[x];
          else if (b.bits == 4) i = (x & 1) ? (src[x / 2] & 15) : (src[x / 2] >> 4);
          else i = (src[x / 8] >> (7 - x % 8)) & 1;
          q = i < b.table.size() ? b.table[i] : Quad{};
        }
        pixels[static_cast<size_t>(y) * b.width + x] = (uint32_t{q.r} << 16) | (uint32_t{q.g} << 8) | q.b;
      }
    }
    haveBitmap = false;
  }
  int32_t TwipsPerPixelX() override { return 15; }
  int32_t TwipsPerPixelY() override { return 15; }
  void CaptureBackground(int32_t, int32_t, int32_t, int32_t w, int32_t h, ByteArray& bg) override {
    ++captures;
    const size_t row = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
    bg.CheckRange(0, static_cast<int64_t>(row * h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = bg.data() + row * y + 3 * x;
        // The colour has red in its low byte while the row holds blue first, so 0x302010 is
        // written as 0x30, 0x20, 0x10.
        p[0] = (backgroundColorRef >> 16) & 0xFF;
        p[1] = (backgroundColorRef >> 8) & 0xFF;
        p[2] = backgroundColorRef & 0xFF;
      }
  }
};

}  // namespace pngtest
