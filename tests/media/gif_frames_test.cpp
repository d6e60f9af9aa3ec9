// What a GIF's frames cost: their own pixels and colour tables and a few
// dozen bytes each, whatever their number; a frame of 1 x 1 pixel once
// took about 1.2 KB (a full colour table of its own, and more).
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count (its header is not installed with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "xpPicture/platform/gdiplus/GifImage.h"

namespace gif = xp::platform::gif;

namespace {

// Bytes the allocator has handed out and not taken back.
size_t AllocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// A GIF of `frames` frames of 1 x 1 pixel, each of colour `colour` (0 or 1)
// of the global table {red, blue}, or of a local table of its own.
std::vector<uint8_t> OnePixelFrames(int frames, bool localTables) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 255, 0, 0, 0, 0, 255};
  for (int i = 0; i < frames; ++i) {
    const uint8_t colour = static_cast<uint8_t>(i & 1);
    // descriptor at 0,0 of 1 x 1, with or without a local table of 2 entries
    const uint8_t desc[] = {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, static_cast<uint8_t>(localTables ? 0x80 : 0)};
    b.insert(b.end(), desc, desc + sizeof desc);
    if (localTables) {
      const uint8_t table[] = {0, 255, 0, 255, 255, 0};  // green, yellow
      b.insert(b.end(), table, table + sizeof table);
    }
    // LZW, 2-bit codes: clear (4), the pixel, end (5), in 3-bit codes LSB first
    const uint32_t bits = 4u | uint32_t{colour} << 3 | 5u << 6;
    const uint8_t data[] = {2, 2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0};
    b.insert(b.end(), data, data + sizeof data);
  }
  b.push_back(0x3B);
  return b;
}

// A GIF of a screen of w x h with the global table {red, blue} and one
// frame of 1 x 1 at (left, top) of colour 1 (blue).
std::vector<uint8_t> OnePixelOnScreen(int w, int h, int left, int top) {
  const auto lo = [](int v) { return static_cast<uint8_t>(v & 0xFF); };
  const auto hi = [](int v) { return static_cast<uint8_t>(v >> 8); };
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', lo(w), hi(w), lo(h), hi(h), 0x80, 0, 0, 255, 0, 0, 0, 0, 255,
                            0x2C, lo(left), hi(left), lo(top), hi(top), 1, 0, 1, 0, 0};
  const uint32_t bits = 4u | 1u << 3 | 5u << 6;
  const uint8_t data[] = {2, 2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0, 0x3B};
  b.insert(b.end(), data, data + sizeof data);
  return b;
}

}  // namespace

TEST(GifFrames, AFrameOfOnePixelCostsBytesNotKilobytes) {
  struct Case {
    const char* what;
    bool localTables;
    uint32_t colour0, colour1;  // of frames 0 and 1 as composed
  };
  const Case cases[] = {
      {"the global colour table", false, 0xFFFF0000u, 0xFF0000FFu},
      {"a colour table per frame", true, 0xFF00FF00u, 0xFFFFFF00u},
  };
  constexpr int kFrames = 200000;
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = OnePixelFrames(kFrames, c.localTables);
    const size_t before = AllocatedBytes();
    std::unique_ptr<gif::Image> img;
    ASSERT_EQ(gif::Image::LoadMemory(bytes.data(), bytes.size(), img), 0) << c.what;
    const size_t held = AllocatedBytes() - before;
    ASSERT_EQ(img->FrameCount(), static_cast<uint32_t>(kFrames)) << c.what;
    // a frame record, its pixel and its own table (8 bytes) at most, with room
    EXPECT_LT(held / kFrames, 128u) << c.what << ": " << held << " bytes";
    img->Select(kFrames - 2);
    EXPECT_EQ(img->PixelAt(0, 0), c.colour0) << c.what;
    img->Select(kFrames - 1);
    EXPECT_EQ(img->PixelAt(0, 0), c.colour1) << c.what;
  }
}

// A small file may declare a logical screen of 8192 x 8191 pixels: the
// image keeps that size, but holds pixels only where its frames paint (it
// once held the whole screen, 268 MB, for a frame of one pixel).
TEST(GifFrames, ALargeLogicalScreenCostsWhatItsFramesPaint) {
  const std::vector<uint8_t> b = OnePixelOnScreen(8192, 8191, 100, 200);
  const size_t before = AllocatedBytes();
  std::unique_ptr<gif::Image> img;
  ASSERT_EQ(gif::Image::LoadMemory(b.data(), b.size(), img), 0);
  EXPECT_LT(AllocatedBytes() - before, size_t{1} << 20);
  EXPECT_EQ(img->Width(), 8192);
  EXPECT_EQ(img->Height(), 8191);
  struct Probe {
    int32_t x, y;
    uint32_t pixel;
  };
  const Probe probes[] = {{100, 200, 0xFF0000FFu}, {0, 0, 0}, {99, 200, 0}, {101, 200, 0},
                          {100, 199, 0},           {100, 201, 0}, {8191, 8190, 0}};
  for (const Probe& p : probes) EXPECT_EQ(img->PixelAt(p.x, p.y), p.pixel) << p.x << "," << p.y;
}

// A frame just past the right edge of its screen covers nothing: the image
// holds no pixel for it and every pixel reads as transparent (the empty
// canvas was once indexed past its start for it).
TEST(GifFrames, AFramePastTheEdgePaintsNothing) {
  const std::vector<uint8_t> b = OnePixelOnScreen(4, 4, 4, 0);
  std::unique_ptr<gif::Image> img;
  ASSERT_EQ(gif::Image::LoadMemory(b.data(), b.size(), img), 0);
  img->Select(0);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(img->PixelAt(x, y), 0u) << x << "," << y;
}
