// SPDX-License-Identifier: MIT
// A decode with the rows restored on a second thread behind the inflate
// gives the bytes of a decode on one thread, and whatever fails on the way
// is reported as often, and on the calling thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "decode_compare.h"
#include "oracle.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/rows.h"
#include "xpPicture/png/threads.h"

namespace {

using namespace pngtest;
namespace fs = std::filesystem;
// Where this process runs on one processor only there is no second thread to test.
// The rows of plain images follow the inflate on the whole-buffer path
// here (streamed rows are stream_test's).
#define NEEDS_TWO_PROCESSORS()                                                  \
  if (!xp::png_threads::Allowed()) GTEST_SKIP() << "one processor: no second thread"; \
  const xp::png_rows::ScopedStreamBytes wholeBuffers(INT64_MAX)

TEST(DecodeThreads, EverySuiteFileGivesTheBytesOfOneThread) {
  NEEDS_TWO_PROCESSORS();
  // every picture, however small, takes the second thread
  const xp::png_threads::ScopedWorthBytes always(1);
  for (const auto& e : fs::directory_iterator(OMBRIX_PNGSUITE_DIR)) {
    if (e.path().extension() != ".png") continue;
    SCOPED_TRACE(e.path().filename().string());
    for (int alpha = 0; alpha < 2; ++alpha)
      ExpectSame(Decode(e.path().string(), false, alpha, alpha), Decode(e.path().string(), true, alpha, alpha));
  }
}

TEST(DecodeThreads, LargePicturesGiveTheBytesOfOneThreadAndOfLibpng) {
  NEEDS_TWO_PROCESSORS();
  // pictures of a few megabytes take every worker, as ones of many do
  const xp::png_threads::ScopedWorthBytes few(64 << 10);
  struct Case {
    const char* name;
    uint32_t w, h;
    int depth, colorType;
    size_t bytesPerPixel;
    int level;
  } cases[] = {
      {"rgb8", 1200, 900, 8, 2, 3, 6},    {"rgba8", 1100, 800, 8, 6, 4, 1}, {"grey16", 1500, 800, 16, 0, 2, 6},
      {"greyalpha8", 1300, 900, 8, 4, 2, 9}, {"rgb16", 700, 600, 16, 2, 6, 1}, {"palette8", 1600, 1400, 8, 3, 1, 0},
      {"tall", 64, 20000, 8, 2, 3, 6},
  };
  std::vector<png_color> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = EncodeLibpng(c.w, c.h, c.depth, c.colorType, 0, Noise(c.w, c.h, c.bytesPerPixel, c.w),
                                    c.colorType == 3 ? palette : std::vector<png_color>{}, c.level);
    ASSERT_FALSE(file.empty());
    const std::string path = TempFile(file, std::string(c.name) + ".png");
    const Result one = Decode(path, false), two = Decode(path, true);
    ExpectSame(one, two);
    const RawImage raw = ReadRaw(path);
    ASSERT_TRUE(raw.ok);
    EXPECT_TRUE(two.pixels == ExpectedPixels(raw, true, true, ExpectedBkgdColorRef(raw))) << "not libpng's picture";
    EXPECT_TRUE(two.boxes.empty());
  }
}

TEST(DecodeThreads, FailuresAreReportedOnceOnTheCallingThread) {
  NEEDS_TWO_PROCESSORS();
  const xp::png_threads::ScopedWorthBytes few(64 << 10);
  const uint32_t w = 1000, h = 1000;
  const Rows rows = Noise(w, h, 3, 5);
  Bytes raw;
  for (const auto& r : rows) {
    raw.push_back(static_cast<uint8_t>(r[0] % 5));  // all filter types
    raw.insert(raw.end(), r.begin(), r.end());
  }
  const Bytes whole = Zlib(raw);
  // a stream that ends cleanly after half the rows, one cut off in its
  // middle, and one whose data is damaged halfway (reported or not, alike)
  Bytes half(raw.begin(), raw.begin() + static_cast<ptrdiff_t>(raw.size() / 2));
  Bytes bad = whole;
  for (size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i) bad[i] = 0xFF;
  struct Case {
    const char* name;
    Bytes stream;
    bool reported;
  } cases[] = {
      {"short", Zlib(half), true},
      {"cut", Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2)), true},
      {"damaged", bad, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempFile(Png({Ihdr(w, h, 8, 2), Chunk("IDAT", c.stream), Iend()}), std::string(c.name) + ".png");
    const Result one = Decode(path, false), two = Decode(path, true);
    if (c.reported) {
      EXPECT_FALSE(one.boxes.empty());
    }
    ExpectSame(one, two);
  }
}

// A caller that refuses the header ends the decode there; the buffer made
// meanwhile for the inflate is dropped, whether finished or not.
TEST(DecodeThreads, ARefusedHeaderDropsTheBufferMadeMeanwhile) {
  NEEDS_TWO_PROCESSORS();
  const uint32_t w = 3000, h = 2000;
  const Bytes file = EncodeLibpng(w, h, 8, 6, 0, Noise(w, h, 4, 9), {}, 1);
  const std::string path = TempFile(file, "refused.png");
  for (int again = 0; again < 3; ++again) {
    auto builder = std::make_shared<CaptureBuilder>();
    xp::clsPNG png;
    png.SetPictureBuilder(builder);
    png.SetHeaderHandler([](int32_t, int32_t) { return false; });
    std::string name = path;
    EXPECT_EQ(png.OpenPNG(name), xp::False);
    EXPECT_FALSE(builder->drawn);
    // the same object decodes the file once the header is taken
    png.SetHeaderHandler([](int32_t, int32_t) { return true; });
    EXPECT_EQ(png.OpenPNG(name), xp::True);
    EXPECT_TRUE(builder->drawn);
  }
}

TEST(DecodeThreads, TheSwitchKeepsADecodeOnOneThread) {
  xp::clsPNG::SetDecodeThreads(false);
  EXPECT_FALSE(xp::png_threads::Allowed());
  xp::clsPNG::SetDecodeThreads(true);
  EXPECT_TRUE(xp::clsPNG::DecodeThreads());
}

}  // namespace
