// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "GdiFixture.h"

using namespace gditest;

namespace {

// Surface pixels are 0xRRGGBB numbers, while the DIB bytes below run blue, green, red, so kRed
// appears there as 0, 0, 0xFF.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Builds an uncompressed one-plane header and a colour table. A negative h means the top row comes
// first in the buffer, a positive one the bottom row. The colors must fit in bmiColors, as nothing
// checks their number.
std::unique_ptr<BITMAPINFO> Info(int32_t w, int32_t h, uint16_t bits, uint32_t clrUsed,
                                 std::initializer_list<uint32_t> colors) {
  auto info = std::make_unique<BITMAPINFO>();
  std::memset(info.get(), 0xCD, sizeof(BITMAPINFO));  // entries past the used ones are junk
  // The assignment replaces the fill in the whole header, so 0xCD stays only in the colour entries
  // that the loop below doesn't set.
  info->bmiHeader = {40, w, h, 1, bits, BI_RGB, 0, 0, 0, clrUsed, 0};
  int i = 0;
  // Table entries hold blue first, so the low byte of the pixel goes first: 0xFF0000 becomes {0,
  // 0, 0xFF, 0}.
  for (uint32_t c : colors)
    info->bmiColors[i++] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
  return info;
}

// Swaps the two rows of a 2-row DIB (top-down <-> bottom-up).
std::vector<uint8_t> SwapRows(const std::vector<uint8_t>& bytes) {
  // Both rows are padded to the same length, so half the bytes is exactly one row: 24 bytes of a
  // 24-bit case split into 12 and 12.
  const size_t half = bytes.size() / 2;
  std::vector<uint8_t> out(bytes.begin() + half, bytes.end());
  out.insert(out.end(), bytes.begin(), bytes.begin() + half);
  return out;
}

// One pixel layout, with the rows it should decode to. Rows in topDown are padded to a multiple of
// 4 bytes. A clrUsed of 0 stands for the full table of that depth. Tests that compare against
// another bitmap leave top and bottom empty.
struct DibCase {
  const char* name;
  uint16_t bits;
  uint32_t clrUsed;
  std::vector<uint8_t> topDown;  // 3 x 2 pixels, top row first
  std::vector<uint32_t> top, bottom;
};

TEST_F(GdiTest, DibsOfEveryDepthAndRowOrderGiveTheirPixels) {
  // Indexed pixels start at the high bits: 0xA0 is 1, 0, 1, hence green, blue, green, and 0x12,
  // 0x50 is 1, 2, 5. Index 5 lies past the three used entries and must give 0, not the junk stored
  // there. In the 32-bit case the 0x77 in each fourth byte must not reach the pixel.
  const DibCase cases[] = {
      {"1 bit, all entries", 1, 0, {0xA0, 0, 0, 0, 0x60, 0, 0, 0}, {kGreen, kBlue, kGreen}, {kBlue, kGreen, kGreen}},
      {"4 bit, 3 entries, index 5 black", 4, 3, {0x12, 0x50, 0, 0, 0x01, 0x20, 0, 0},
       {kGreen, kRed, 0}, {kBlue, kGreen, kRed}},
      {"8 bit, all entries", 8, 0, {0, 1, 2, 0, 2, 1, 0, 0}, {kBlue, kGreen, kRed}, {kRed, kGreen, kBlue}},
      {"24 bit", 24, 0, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0,  //
                         1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0},
       {kRed, kGreen, kBlue}, {0x030201, 0x060504, 0x090807}},
      {"32 bit", 32, 0, {0, 0, 0xFF, 0x77, 0, 0xFF, 0, 0x77, 0xFF, 0, 0, 0x77,  //
                         1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0},
       {kRed, kGreen, kBlue}, {0x030201, 0x060504, 0x090807}},
  };
  for (const auto& c : cases) {
    for (bool topDown : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (topDown ? " top-down" : " bottom-up"));
      auto info = Info(3, topDown ? -2 : 2, c.bits, c.clrUsed, {kBlue, kGreen, kRed});
      // The byte order and the sign of the height change together, so the same top and bottom rows
      // are expected in both passes.
      const auto bytes = topDown ? c.topDown : SwapRows(c.topDown);
      const HBITMAP b = CreateDIBitmap(0, &info->bmiHeader, CBM_INIT, bytes.data(), bytes.size(), info.get(),
                                       DIB_RGB_COLORS);
      ASSERT_NE(b, 0u);
      // With no context given, even the 1-bit DIB becomes a colour bitmap, which is why its blue
      // and green survive.
      EXPECT_FALSE(IsMonochrome(b));
      auto s = BitmapSurface(b);
      ASSERT_EQ(s->width, 3);
      ASSERT_EQ(s->height, 2);
      EXPECT_EQ(std::vector<uint32_t>(s->Row(0), s->Row(0) + 3), c.top);
      EXPECT_EQ(std::vector<uint32_t>(s->Row(1), s->Row(1) + 3), c.bottom);
      EXPECT_EQ(DeleteObject(b), 1);
    }
  }
}

TEST_F(GdiTest, ShortPixelBufferIsRefused) {
  for (uint16_t bits : {1, 4, 8, 24, 32}) {
    auto info = Info(5, 3, bits, 0, {});
    // Each row is rounded up to whole 32-bit units. For 5 pixels at 24 bits, (120 + 31) / 32 * 4
    // gives 16 bytes, so three rows need 48.
    const size_t need = size_t((5 * bits + 31) / 32 * 4) * 3;
    // Exactly as long as handed over, so a read past the end is a memory error.
    auto shortBuf = std::make_unique<uint8_t[]>(need - 1);
    EXPECT_EQ(CreateDIBitmap(0, &info->bmiHeader, CBM_INIT, shortBuf.get(), need - 1, info.get(), DIB_RGB_COLORS),
              0u)
        << bits;
    // A refused call must not leave a half-made bitmap in the live count.
    EXPECT_EQ(LiveGdiObjects().bitmaps, 0);
    std::vector<uint8_t> full(need);
    // The exact length must succeed, so the limit is tested from both sides: need - 1 fails and
    // need works.
    const HBITMAP b = CreateDIBitmap(0, &info->bmiHeader, CBM_INIT, full.data(), need, info.get(), DIB_RGB_COLORS);
    EXPECT_NE(b, 0u) << bits;
    DeleteObject(b);
  }
  auto info = Info(5, 3, 8, 0, {});
  // The stated 100 bytes exceed the 24 that this DIB needs, so only the null pointer can cause the
  // refusal.
  EXPECT_EQ(CreateDIBitmap(0, &info->bmiHeader, CBM_INIT, nullptr, 100, info.get(), DIB_RGB_COLORS), 0u);
}

TEST_F(GdiTest, UnsupportedHeadersAreRefused) {
  // More than the small cases could need, so their refusal comes from the header field and not
  // from a short buffer.
  std::vector<uint8_t> bytes(4096);
  struct Case {
    const char* name;
    BITMAPINFOHEADER h;
  } cases[] = {
      {"16 bit", {40, 2, 2, 1, 16, BI_RGB, 0, 0, 0, 0, 0}},
      {"RLE", {40, 2, 2, 1, 8, 1, 0, 0, 0, 0, 0}},
      {"no width", {40, 0, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
      {"no height", {40, 2, 0, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
      {"two planes", {40, 2, 2, 2, 8, BI_RGB, 0, 0, 0, 0, 0}},
      {"small header", {12, 2, 2, 1, 8, BI_RGB, 0, 0, 0, 0, 0}},
      {"huge", {40, 1 << 20, 1 << 20, 1, 1, BI_RGB, 0, 0, 0, 0, 0}},
  };
  // At 1 bit per pixel the huge case needs 131072 bytes a row and 2^37 in total, a size that no
  // longer fits in 32 bits. Bitmaps leaked by any case would show up in the fixture's TearDown.
  for (const auto& c : cases) {
    BITMAPINFO info{};
    info.bmiHeader = c.h;
    EXPECT_EQ(CreateDIBitmap(0, &c.h, CBM_INIT, bytes.data(), bytes.size(), &info, DIB_RGB_COLORS), 0u) << c.name;
  }
}

// A new memory context starts with a monochrome bitmap selected, and a bitmap made to match that
// context is monochrome too, although the DIB has 24 bits. The test above that passes 0 as the
// context gets colour instead.
TEST_F(GdiTest, DibOnAFreshMemoryContextIsMonochrome) {
  auto info = Info(2, 1, 24, 0, {});
  // Two pixels take 6 bytes, and two more pad the row to 8.
  const std::vector<uint8_t> bytes{0xFF, 0xFF, 0xFF, 0x10, 0x10, 0x10, 0, 0};
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP b = CreateDIBitmap(dc, &info->bmiHeader, CBM_INIT, bytes.data(), bytes.size(), info.get(),
                                   DIB_RGB_COLORS);
  ASSERT_NE(b, 0u);
  EXPECT_TRUE(IsMonochrome(b));
  auto s = BitmapSurface(b);
  // Monochrome surfaces still store full pixel values, but only white or black: 0xFFFFFF stays
  // white and the dark 0x101010 becomes 0.
  EXPECT_EQ(s->Row(0)[0], 0xFFFFFFu);
  EXPECT_EQ(s->Row(0)[1], 0u);
  DeleteObject(b);
  DeleteDC(dc);
}

TEST_F(GdiTest, GetDIBitsGivesBottomUpRowsOf24Bits) {
  MemBitmap m(3, 2, false);
  m.SetRow(0, {0x010203, 0x040506, 0x070809});
  m.SetRow(1, {0x0A0B0C, 0x0D0E0F, 0x101112});
  BITMAPINFO info{};
  info.bmiHeader = {40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Two rows of 9 pixel bytes and 3 padding bytes each. The 0xEE fill shows that the padding is
  // really written as 0.
  std::vector<uint8_t> out(24, 0xEE);
  EXPECT_EQ(GetDIBits(m.dc, m.bmp, 0, 2, out.data(), out.size(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0,  //
                                       0x03, 0x02, 0x01, 0x06, 0x05, 0x04, 0x09, 0x08, 0x07, 0, 0, 0}));
  // Line 1 counts from the bottom: the top row.
  std::vector<uint8_t> one(12);
  EXPECT_EQ(GetDIBits(m.dc, m.bmp, 1, 5, one.data(), one.size(), &info, DIB_RGB_COLORS), 1);
  EXPECT_EQ(one[0], 0x03);
  // Top-down on request; a buffer too short for the lines is refused.
  info.bmiHeader.biHeight = -2;
  EXPECT_EQ(GetDIBits(m.dc, m.bmp, 0, 2, out.data(), out.size(), &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 0x03);
  // Two lines need 24 bytes, so 23 is one too few, and the result is 0 lines rather than the one
  // that would fit.
  EXPECT_EQ(GetDIBits(m.dc, m.bmp, 0, 2, out.data(), 23, &info, DIB_RGB_COLORS), 0);
  // No buffer: the header is filled in.
  BITMAPINFO q{};
  // Only the header size is set beforehand; the width and height checked below come from the call,
  // which returns the bitmap's 2 rows.
  q.bmiHeader.biSize = 40;
  EXPECT_EQ(GetDIBits(m.dc, m.bmp, 0, 0, nullptr, 0, &q, DIB_RGB_COLORS), 2);
  EXPECT_EQ(q.bmiHeader.biWidth, 3);
  EXPECT_EQ(q.bmiHeader.biHeight, 2);
}

// 24-bit rows of every width up to a few steps of four pixels (and a wide
// one) give the pixels their bytes say, and come back as those bytes.
TEST_F(GdiTest, DibRoundTripThroughGetDIBits) {
  // A row of w pixels needs w % 4 padding bytes, so the widths cover all four amounts: 1001 pixels
  // take 3003 bytes and a stride of 3004.
  for (int32_t w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 16, 17, 1001}) {
    SCOPED_TRACE(w);
    auto info = Info(w, 3, 24, 0, {});
    const size_t stride = (size_t(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bytes(stride * 3);
    // Padding is set to 0 because GetDIBits writes it as 0; anything else would break the
    // whole-buffer comparison at the end.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i % stride) < size_t(w) * 3 ? uint8_t(i * 7 + 1) : 0;
    const HBITMAP b = CreateDIBitmap(0, &info->bmiHeader, CBM_INIT, bytes.data(), bytes.size(), info.get(),
                                     DIB_RGB_COLORS);
    const auto s = BitmapSurface(b);
    ASSERT_TRUE(s);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // The height is positive, so the buffer starts with the bottom row: surface row 0 is read
        // from buffer row 2.
        const uint8_t* p = bytes.data() + stride * size_t(2 - y) + 3 * size_t(x);
        ASSERT_EQ(s->Row(y)[x], uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) << x << "," << y;
      }
    std::vector<uint8_t> back(bytes.size(), 0xEE);
    EXPECT_EQ(GetDIBits(0, b, 0, 3, back.data(), back.size(), info.get(), DIB_RGB_COLORS), 3);
    EXPECT_EQ(back, bytes);
    DeleteObject(b);
  }
}

// A DIB that takes its buffer gives the pixels of one that copies it, whether
// its rows are decoded on first use or drawn straight into a context, whole
// or in part.
TEST_F(GdiTest, DibTakingItsBufferDrawsTheSamePixelsAsACopiedOne) {
  const DibCase cases[] = {
      {"8 bit", 8, 0, {0, 1, 2, 0, 2, 1, 0, 0}, {}, {}},
      {"4 bit", 4, 3, {0x12, 0x50, 0, 0, 0x01, 0x20, 0, 0}, {}, {}},
      {"24 bit", 24, 0, {0, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}, {}, {}},
      {"32 bit", 32, 0, {0, 0, 0xFF, 0x77, 0, 0xFF, 0, 0x77, 0xFF, 0, 0, 0x77, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0},
       {}, {}},
  };
  struct Draw {
    int32_t x, y, cx, cy, x1, y1;
  };
  // In order: the whole DIB, the whole DIB shifted but still inside the 4 x 3 target, one with its
  // left column cut off, and a 2 x 1 part starting at source pixel 1,1.
  const Draw draws[] = {{0, 0, 3, 2, 0, 0}, {1, 1, 3, 2, 0, 0}, {-1, 0, 3, 2, 0, 0}, {0, 0, 2, 1, 1, 1}};
  for (const auto& c : cases)
    for (bool topDown : {true, false})
      for (const Draw& d : draws) {
        SCOPED_TRACE(std::string(c.name) + (topDown ? " top-down " : " bottom-up ") + std::to_string(d.x) + "," +
                     std::to_string(d.y) + " from " + std::to_string(d.x1) + "," + std::to_string(d.y1));
        auto info = Info(3, topDown ? -2 : 2, c.bits, c.clrUsed, {kBlue, kGreen, kRed});
        const auto bytes = topDown ? c.topDown : SwapRows(c.topDown);
        const HBITMAP copied =
            CreateDIBitmap(0, &info->bmiHeader, CBM_INIT, bytes.data(), bytes.size(), info.get(), DIB_RGB_COLORS);
        // Each of these three gets its own temporary vector to take over, so bytes stays intact
        // for the next one.
        const HBITMAP drawn = CreateDIBitmap(0, &info->bmiHeader, std::vector<uint8_t>(bytes), info.get(), DIB_RGB_COLORS);
        const HBITMAP decoded = CreateDIBitmap(0, &info->bmiHeader, std::vector<uint8_t>(bytes), info.get(), DIB_RGB_COLORS);
        const HBITMAP once =
            CreateDIBitmap(0, &info->bmiHeader, std::vector<uint8_t>(bytes), info.get(), DIB_RGB_COLORS, true);
        ASSERT_NE(drawn, 0u);
        ASSERT_NE(once, 0u);
        // Only decoded and copied have their surface asked for before the drawing. Doing so for
        // drawn or once would decode their rows early, and the direct drawing path would go
        // untested.
        auto s = BitmapSurface(decoded);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->pixels, BitmapSurface(copied)->pixels);
        xp::platform::PixelVector want, got, gotOnce;
        for (HBITMAP b : {copied, drawn, once}) {
          MemBitmap target(4, 3, false);
          // A fresh patterned target for each bitmap, so pixels outside the drawn area must match
          // as well as those inside.
          for (int32_t r = 0; r < 3; ++r) target.SetRow(r, {0x111111, 0x222222, 0x333333, 0x444444});
          const HDC mem = CreateCompatibleDC(0);
          const HGDIOBJ old = SelectObject(mem, b);
          EXPECT_EQ(StretchBlt(target.dc, d.x, d.y, d.cx, d.cy, mem, d.x1, d.y1, d.cx, d.cy, SRCCOPY), 1);
          // Deselect before the context goes, since each bitmap is used again below and must then
          // be deletable.
          SelectObject(mem, old);
          DeleteDC(mem);
          (b == copied ? want : b == drawn ? got : gotOnce) = BitmapSurface(target.bmp)->pixels;
        }
        EXPECT_EQ(got, want);
        EXPECT_EQ(gotOnce, want);
        // Drawn once whole, its rows are given back; a part drawn leaves them all.
        const bool whole = d.x >= 0 && d.y >= 0 && d.x1 == 0 && d.y1 == 0 && d.cx == 3 && d.cy == 2;
        EXPECT_EQ(BitmapSurface(once)->pixels,
                  whole ? xp::platform::PixelVector(6, 0) : BitmapSurface(copied)->pixels);
        for (HBITMAP b : {copied, drawn, decoded, once}) EXPECT_EQ(DeleteObject(b), 1);
      }
}

// The rows of an area of a context equal a copy of it into a compatible
// bitmap read with GetDIBits, parts outside the context black.
TEST_F(GdiTest, DibRowsOfAnAreaOfAContextAreThoseOfACopyOfIt) {
  auto surface = std::make_shared<Surface>(4, 3, 0);
  // Each pixel is distinct, and the last, 12 * 0x010203 = 0x0C1824, carries nothing from one
  // channel into the next, so a misplaced pixel or swapped byte shows.
  for (size_t i = 0; i < surface->pixels.size(); ++i) surface->pixels[i] = uint32_t(0x010203 * (i + 1));
  const HDC src = CreateSurfaceDC(surface);
  struct Area {
    int32_t x, y, w, h;
  };
  // The areas are the whole surface, an inner part, one hanging over the top left, one over the
  // bottom right, and one wholly outside.
  for (const Area a : {Area{0, 0, 4, 3}, Area{1, 1, 2, 2}, Area{-1, -1, 3, 3}, Area{2, 1, 5, 4}, Area{9, 9, 2, 2}}) {
    for (int32_t sign : {1, -1}) {
      SCOPED_TRACE(std::to_string(a.x) + "," + std::to_string(a.y) + " " + std::to_string(a.w) + "x" +
                   std::to_string(a.h) + (sign < 0 ? " top-down" : ""));
      BITMAPINFO info{};
      info.bmiHeader = {40, a.w, sign * a.h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
      const size_t stride = (size_t(a.w) * 3 + 3) / 4 * 4;
      std::vector<uint8_t> want(stride * a.h, 0xEE), got(stride * a.h, 0xEE);
      const HDC mem = CreateCompatibleDC(src);
      const HBITMAP bmp = CreateCompatibleBitmap(src, a.w, a.h);
      const HGDIOBJ old = SelectObject(mem, bmp);
      // The reference path: copy the area into a bitmap of its own size, then read that back with
      // the same header.
      BitBlt(mem, 0, 0, a.w, a.h, src, a.x, a.y, SRCCOPY);
      EXPECT_EQ(GetDIBits(mem, bmp, 0, uint32_t(a.h), want.data(), want.size(), &info, DIB_RGB_COLORS), a.h);
      SelectObject(mem, old);
      DeleteObject(bmp);
      DeleteDC(mem);
      // The full height is returned even for the area at 9,9, where no row touches the context.
      EXPECT_EQ(GetDIBitsOfDC(src, a.x, a.y, got.data(), got.size(), &info, DIB_RGB_COLORS), a.h);
      EXPECT_EQ(got, want);
      // One byte short must give 0 lines, the same rule that GetDIBits follows.
      EXPECT_EQ(GetDIBitsOfDC(src, a.x, a.y, got.data(), got.size() - 1, &info, DIB_RGB_COLORS), 0);
    }
  }
  DeleteDC(src);
}

}  // namespace
