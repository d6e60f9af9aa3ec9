#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "xpPicture/platform/gdi/Gdi.h"

namespace gditest {

using namespace xp::platform;

// A memory context with its own bitmap, released in the usual order.
struct MemBitmap {
  HDC dc = 0;
  HBITMAP bmp = 0;
  HGDIOBJ old = 0;
  MemBitmap(int32_t w, int32_t h, bool mono, uint32_t fillPixel = 0) {
    dc = CreateCompatibleDC(0);
    bmp = mono ? CreateMonochromeBitmap(w, h) : CreateColorBitmap(w, h);
    old = SelectObject(dc, bmp);
    if (auto s = DCSurface(dc)) std::fill(s->pixels.begin(), s->pixels.end(), fillPixel);
  }
  ~MemBitmap() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  MemBitmap(const MemBitmap&) = delete;
  MemBitmap& operator=(const MemBitmap&) = delete;
  Surface& S() { return *DCSurface(dc); }
  uint32_t& At(int32_t x, int32_t y) { return S().Row(y)[x]; }
  void SetRow(int32_t y, std::initializer_list<uint32_t> px) {
    int32_t x = 0;
    for (uint32_t p : px) At(x++, y) = p;
  }
  std::vector<uint32_t> Row(int32_t y) { return {S().Row(y), S().Row(y) + S().width}; }
};

// Every test leaves no context, bitmap, brush or picture behind.
class GdiTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(LiveGdiObjects(), (GdiObjectCounts{0, 0, 0, 0})); }
};

}  // namespace gditest
