// The stages after inflate: unfiltering, interlacing, conversion,
// transparency and picture assembly.
#include <gtest/gtest.h>

#include <random>

#include "capture_builder.h"
#include "oracle.h"
#include "png_writer.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"

namespace {

using namespace pngtest;
using xp::rt::ByteArray;

// Takes ints so that literals such as 0xAB need no casts; each value is cut to its low byte, so a
// number over 255 would wrap without a warning.
ByteArray BA(std::initializer_list<int> v) {
  ByteArray a(v.size());
  size_t i = 0;
  for (int x : v) a.data()[i++] = static_cast<uint8_t>(x);
  return a;
}

// Sets the header fields by hand, so a single stage can be run on bytes written in the test, with
// no file and no OpenPNG call before it. Fields not set here, such as Palette or TransparencyData,
// are filled in by the tests that need them.
struct Decoder {
  std::shared_ptr<CaptureBuilder> builder = std::make_shared<CaptureBuilder>();
  xp::clsPNG png;
  Decoder(int32_t w, int32_t h, int depth, int colorType) {
    png.SetPictureBuilder(builder);
    png.Width = w;
    png.Height = h;
    png.Bitdepht = depth;
    png.ColorType = colorType;
  }
};

// A file decodes, with the alpha mix and without a report, to the pixels
// that libpng's samples give.
void ExpectPixelsOfLibpng(const std::string& path) {
  const RawImage raw = ReadRaw(path);
  ASSERT_TRUE(raw.ok);
  // Has to exist before OpenPNG runs, since it gathers the message boxes that the decoding raises
  // and the check below expects none.
  xp::platform::MessageBoxCapture boxes;
  xp::clsPNG png;
  auto builder = std::make_shared<CaptureBuilder>();
  png.SetPictureBuilder(builder);
  // The switch must be set before OpenPNG, which does the mixing while it decodes. ExpectedPixels
  // is asked for the same mix, so the two calls have to be changed together.
  png.SetAlpha(xp::True);
  std::string p = path;
  ASSERT_EQ(png.OpenPNG(p), xp::True);
  EXPECT_TRUE(boxes.Boxes().empty());
  ASSERT_TRUE(builder->drawn);
  EXPECT_EQ(builder->pixels, ExpectedPixels(raw, true, false, 0));
}

// --- unfiltering ---

TEST(Unfiltering, RowsByFilterType) {
  // In each case the input has one filter byte in front of every row and the output has none.
  // Surplus input still counts towards the length: five bytes for a picture of one row leave 5 - 1
  // = 4, one restored sample and three zeros.
  struct Case {
    const char* what;
    int w, h, depth, colorType;
    ByteArray in, out;
  } cases[] = {
      {"1 x 1 Sub", 1, 1, 8, 0, BA({1, 5}), BA({5})},
      {"type 7 passes through and is the next row's above", 2, 2, 8, 0, BA({7, 1, 2, 2, 10, 20}), BA({1, 2, 11, 22})},
      {"Up on the first row", 2, 1, 8, 0, BA({2, 1, 2}), BA({1, 2})},
      {"Paeth on the first row is Sub", 3, 1, 8, 0, BA({4, 1, 2, 3}), BA({1, 3, 6})},
      {"Sub on RGB", 2, 1, 8, 2, BA({1, 1, 2, 3, 10, 20, 30}), BA({1, 2, 3, 11, 22, 33})},
      {"Average of 3 and 4 adds 3", 2, 2, 8, 0, BA({0, 0, 4, 3, 3, 0}), BA({0, 4, 3, 3})},
      {"Average of 255 and 255 adds 255", 2, 2, 8, 0, BA({0, 0, 255, 3, 255, 1}), BA({0, 255, 255, 0})},
      {"sums wrap", 1, 2, 8, 0, BA({0, 100, 2, 200}), BA({100, 44})},
      {"surplus input ends in zeros", 1, 1, 8, 0, BA({0, 9, 1, 2, 3}), BA({9, 0, 0, 0})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Decoder d(c.w, c.h, c.depth, c.colorType);
    EXPECT_EQ(d.png.DeFilter(c.in), c.out);
  }
}

TEST(Unfiltering, AverageAddsHalfOfLeftPlusAbove) {
  // row 1 is 3 with above 4: 3 + (0 + 4) \ 2 = 5; then 0 + (5 + 255) \ 2 = 130
  Decoder d(2, 2, 8, 0);
  // The sum 5 + 255 = 260 does not fit in a byte, so it must be halved in a wider type. A byte sum
  // would wrap to 4 and add 2 instead of 130.
  ByteArray in = BA({0, 4, 255, 3, 3, 0});
  EXPECT_EQ(d.png.DeFilter(in), BA({4, 255, 5, 130}));
}

TEST(Unfiltering, PaethPredictor) {
  // a is the left byte, b the one above and c the one above left. With 10, 10, 20 the estimate is
  // 10 + 10 - 20 = 0, at distances 10, 10 and 20, so a wins the tie. With 100, 50, 120 it is 30,
  // and b is nearest at distance 20.
  struct Case {
    uint8_t a, b, c, want;
  } cases[] = {{7, 7, 7, 7}, {10, 20, 10, 20}, {20, 10, 10, 20}, {10, 10, 20, 10}, {0, 255, 255, 0}, {100, 50, 120, 50}};
  for (auto c : cases) EXPECT_EQ(xp::clsPNG::PaethPredictor(c.a, c.b, c.c), c.want);
}

// The whole-row filters against the byte-by-byte definition, for every pixel distance.
TEST(Unfiltering, WholeRowFiltersMatchTheDefinition) {
  std::mt19937 rng(99);
  for (int bpp : {1, 2, 3, 4, 6, 8})
    for (int type = 1; type <= 4; ++type) {
      // 67 is no multiple of any distance above 1, so in those cases the row ends in the middle of
      // a pixel and the tail of each filter is run as well.
      ByteArray row(67), prev(67);
      for (size_t i = 0; i < 67; ++i) row.data()[i] = rng(), prev.data()[i] = rng();
      // The expected row is restored in place from left to right, so want[x - bpp] is already a
      // restored byte when it serves as the left neighbour. prev stands for a row restored earlier
      // and is not changed.
      std::vector<uint8_t> want = row.vec();
      for (size_t x = 0; x < want.size(); ++x) {
        // The first bpp bytes have no pixel to their left, so a and c count as 0 there, while b is
        // still taken from the row above.
        const int a = x >= size_t(bpp) ? want[x - bpp] : 0, b = prev.data()[x], c = x >= size_t(bpp) ? prev.data()[x - bpp] : 0;
        int pred = 0;
        if (type == 1) pred = a;
        if (type == 2) pred = b;
        if (type == 3) pred = (a + b) / 2;
        if (type == 4) {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          // The order of the comparisons settles ties: left before above, above before above left.
          // Using < in place of <= would choose another neighbour and spoil the rest of the row.
          pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        }
        want[x] = static_cast<uint8_t>(want[x] + pred);
      }
      xp::clsPNG png;
      int32_t d = bpp;
      if (type == 1) png.ReverseSub(row, d);
      if (type == 2) png.ReverseUp(row, prev);
      if (type == 3) png.ReverseAverage(row, prev, d);
      if (type == 4) png.ReversePaeth(row, prev, d);
      EXPECT_EQ(row.vec(), want) << "bpp " << bpp << " type " << type;
    }
}

// DataPerRow includes the filter byte: five 4-bit pixels are 20 bits, 3 bytes when rounded up, and
// 4 with the filter byte. Interval is the distance in whole bytes to the pixel on the left and
// does not fall below 1, even for colour type 5, which has 0 bits per pixel.
TEST(Unfiltering, SizeFunctions) {
  struct Case {
    int w, depth, colorType, bits, interval, rowBytes;
  } cases[] = {{1, 16, 2, 48, 6, 7}, {5, 4, 3, 4, 1, 4}, {3, 1, 0, 1, 1, 2}, {5, 2, 3, 2, 1, 3}, {2, 16, 4, 32, 4, 9},
               {1, 8, 5, 0, 1, 1}};
  for (auto c : cases) {
    Decoder d(c.w, 1, c.depth, c.colorType);
    EXPECT_EQ(d.png.BitsPerPixel(), c.bits);
    EXPECT_EQ(d.png.Interval(), c.interval);
    EXPECT_EQ(d.png.DataPerRow(), c.rowBytes);
  }
}

// Three rows of 1 + 4 bytes need 15 bytes and only 7 are given. Row 0 is complete, yet nothing of
// it is returned: the result is empty and a single box names the method.
TEST(Unfiltering, RowsOutsideTheInputAreError9) {
  xp::platform::MessageBoxCapture boxes;
  Decoder d(4, 3, 8, 0);
  ByteArray in = BA({0, 1, 2, 3, 4, 0, 1});
  EXPECT_TRUE(d.png.DeFilter(in).empty());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("DeFilter"), std::string::npos);
}

// --- interlacing ---

TEST(Interlace, PixelsOfNoBitsHaveNoRows) {
  // colour type 37 has no samples: every pass row would be empty
  xp::platform::MessageBoxCapture boxes;
  Decoder d(8257568, 32, 8, 37);
  ByteArray in = BA({0, 0, 0, 0});
  EXPECT_TRUE(d.png.DeFilterInterlaced(in).empty());
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("DeFilterInterlaced"), std::string::npos);
}

TEST(Interlace, PassRowLengths) {
  xp::clsPNG png;
  // The pattern lists the columns of each group of eight, counted from 1, that belong to a pass.
  // For width 9 and "15" these are columns 1, 5 and 9, so three pixels of 24 bits make 9 bytes.
  // The filter byte is not counted, and a pass without columns gives 0.
  struct Case {
    int32_t w, bits;
    const char* pattern;
    int32_t want;
  } cases[] = {{9, 1, "12345678", 2}, {9, 24, "15", 9}, {1, 8, "5", 0}, {8, 24, "1357", 12}};
  for (auto c : cases) EXPECT_EQ(png.BerechneZeilenlänge(c.w, c.bits, c.pattern), c.want);
}

TEST(Interlace, ByteSplitters) {
  xp::clsPNG png;
  // The splitters start at the high bits: 0xB4 is 10 11 01 00, hence 2, 3, 1, 0, and 0x3C gives 3
  // and then 12.
  uint8_t a = 0xB4, b = 0x3C, c = 0xA5;
  EXPECT_EQ(png.ByteToZweiBit(a), BA({2, 3, 1, 0}));
  EXPECT_EQ(png.ByteToVierBit(b), BA({3, 12}));
  EXPECT_EQ(png.ByteToEinBit(c), BA({1, 0, 1, 0, 0, 1, 0, 1}));
}

TEST(Interlace, SizesOfThePasses) {
  Decoder d(8, 8, 8, 2);
  // The 64 RGB pixels take 192 bytes, and the seven passes have 1 + 1 + 1 + 2 + 2 + 4 + 4 = 15
  // rows with a filter byte each, 207 in all. For the single pixel below only the first pass has a
  // row; the empty passes add nothing, not even a filter byte.
  EXPECT_EQ(d.png.InterlacedSize(), 207);
  Decoder one(1, 1, 8, 0);
  EXPECT_EQ(one.png.InterlacedSize(), 2);
}

// Interlaced files written by libpng, against libpng's own reading; the
// narrow 1-bit image needs more bytes than one row per line would give.
TEST(Interlace, FilesFromLibpng) {
  struct Case {
    uint32_t w, h;
    int depth, colorType;
  } cases[] = {{9, 480, 1, 0}, {3, 5, 1, 0}, {1, 1, 8, 2}, {13, 17, 2, 0}, {7, 300, 4, 3}, {33, 9, 16, 6}, {5, 11, 16, 4}};
  std::mt19937 rng(5);
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " depth " << c.depth << " type " << c.colorType);
    const int channels = c.colorType == 2 ? 3 : c.colorType == 6 ? 4 : c.colorType == 4 ? 2 : 1;
    // Rounded up to whole bytes, because depths below 8 can end a row inside a byte: 9 pixels of 1
    // bit take 2 bytes.
    const size_t rowBytes = (size_t(c.w) * channels * c.depth + 7) / 8;
    std::vector<Bytes> rows(c.h, Bytes(rowBytes));
    for (auto& r : rows)
      for (auto& b : r) b = rng();
    std::vector<png_color> palette;
    // The one palette case here has depth 4, so 16 entries cover every index that the random bytes
    // can produce. A palette case of greater depth would need a longer table.
    if (c.colorType == 3)
      for (int i = 0; i < 16; ++i) palette.push_back({uint8_t(i * 16), uint8_t(255 - i), uint8_t(i * 7)});
    const std::string path = TempFile(EncodeLibpng(c.w, c.h, c.depth, c.colorType, 1, rows, palette), "interlaced.png");
    ExpectPixelsOfLibpng(path);
  }
}

// Plain files written by libpng, against libpng's own reading: one-byte
// pixels restored by Paeth alone or by libpng's choice of filters (rows
// across the stretches the restoring works in), and 16-bit samples at
// widths around the blocks of the narrowing, one-pixel rows and columns.
TEST(Unfiltering, PlainFilesFromLibpng) {
  struct Case {
    uint32_t w, h;
    int depth, colorType, filters;
  } cases[] = {{1, 3, 8, 0, PNG_FILTER_PAETH},    {2, 2, 8, 0, PNG_FILTER_PAETH},    {257, 4, 8, 0, PNG_FILTER_PAETH},
               {513, 3, 8, 0, PNG_FILTER_PAETH},  {1100, 5, 8, 0, PNG_ALL_FILTERS},  {300, 7, 8, 3, PNG_FILTER_PAETH},
               {1, 1, 16, 2, PNG_ALL_FILTERS},    {3, 5, 16, 2, PNG_FILTER_PAETH},   {1025, 3, 16, 2, PNG_ALL_FILTERS},
               {1367, 2, 16, 2, PNG_FILTER_SUB},  {1, 9, 16, 2, PNG_FILTER_UP},      {5, 3, 16, 6, PNG_ALL_FILTERS},
               {3, 3, 16, 0, PNG_FILTER_PAETH},   {1031, 2, 16, 4, PNG_ALL_FILTERS}};
  std::mt19937 rng(9);
  for (auto c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " depth " << c.depth << " type " << c.colorType);
    const int channels = c.colorType == 2 ? 3 : c.colorType == 6 ? 4 : c.colorType == 4 ? 2 : 1;
    // No rounding up is needed, since the depths in this table are 8 and 16. A case with a smaller
    // depth would need the formula of the interlaced test.
    const size_t rowBytes = size_t(c.w) * channels * c.depth / 8;
    // smooth rows with noise, where every filter has something to predict
    std::vector<Bytes> rows(c.h, Bytes(rowBytes));
    for (uint32_t y = 0; y < c.h; ++y)
      for (size_t i = 0; i < rowBytes; ++i) rows[y][i] = static_cast<uint8_t>(i / 3 + y * 5 + rng() % 24);
    std::vector<png_color> palette;
    // The random rows may hold any byte as an index at depth 8, so the palette has all 256
    // entries.
    if (c.colorType == 3)
      for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    const std::string path =
        TempFile(EncodeLibpng(c.w, c.h, c.depth, c.colorType, 0, rows, palette, -1, c.filters), "plain.png");
    ExpectPixelsOfLibpng(path);
  }
}

TEST(Interlace, NarrowSamplesAreExpandedUnscaled) {
  Decoder d(3, 2, 1, 0);
  // 1-bit grey, width 3, height 2: passes 1, 4 and 6 fill row 0 (columns 0, 2, 1), pass 7 row 1
  ByteArray in = BA({0, 0x80, 0, 0x00, 0, 0x80, 0, 0xA0});
  // Passes 2, 3 and 5 hold no pixel of a 3 x 2 picture and take no bytes in the input. The last
  // byte, 0xA0, starts with the bits 1, 0, 1, which become row 1. A set bit comes out as 1 and not
  // as 255, because the samples are still indices at this stage.
  EXPECT_EQ(d.png.DeFilterInterlaced(in), BA({1, 1, 0, 1, 0, 1}));
}

// --- conversion ---

// One conversion of a whole buffer per case: what it is given, what it leaves.
TEST(Conversion, WholeBufferConversions) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; each one fixes the
    // method and any extra argument, such as the row length of MirrorData.
    void (*convert)(xp::clsPNG&, ByteArray&);
    ByteArray in, want;
  };
  const Case cases[] = {
      {"Conv16To8", [](xp::clsPNG& p, ByteArray& a) { p.Conv16To8(a); }, BA({0x12, 0x34, 0xAB, 0xCD}), BA({0x12, 0xAB})},
      {"ReverseRGB, a trailing byte", [](xp::clsPNG& p, ByteArray& a) { p.ReverseRGB(a); }, BA({1, 2, 3, 4, 5, 6, 7}),
       BA({3, 2, 1, 6, 5, 4, 7})},
      {"ReverseRGBA", [](xp::clsPNG& p, ByteArray& a) { p.ReverseRGBA(a); }, BA({1, 2, 3, 4}), BA({3, 2, 1, 4})},
      {"ReverseRGBA, a group short of byte 2", [](xp::clsPNG& p, ByteArray& a) { p.ReverseRGBA(a); },
       BA({1, 2, 3, 4, 5, 6}), BA({3, 2, 1, 4, 5, 6})},
      {"GrayAToRGBA", [](xp::clsPNG& p, ByteArray& a) { p.GrayAToRGBA(a); }, BA({0x80, 0x40}),
       BA({0x80, 0x80, 0x80, 0x40})},
      {"MirrorData, rows of 3", [](xp::clsPNG& p, ByteArray& a) { p.MirrorData(a, 3); }, BA({1, 2, 3, 4, 5, 6, 7}),
       BA({4, 5, 6, 1, 2, 3, 0})},
  };
  for (const Case& c : cases) {
    xp::clsPNG png;
    // The conversions work in place and the table is const, so each case runs on a copy.
    ByteArray a = c.in;
    c.convert(png, a);
    EXPECT_EQ(a, c.want) << c.what;
  }
}

// Long buffers (the whole-buffer loops take several pixels a step) against
// the byte-by-byte definition.
TEST(Conversion, ReverseRGBAOfLongBuffers) {
  std::mt19937 rng(12);
  xp::clsPNG png;
  for (size_t n : {size_t{15}, size_t{16}, size_t{17}, size_t{63}, size_t{64}, size_t{67}, size_t{1001}}) {
    ByteArray a(n);
    for (size_t i = 0; i < n; ++i) a.data()[i] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> want = a.vec();
    // A group is swapped as soon as its byte 2 exists, even if its alpha byte is missing. With 15
    // bytes the last group, 12 to 14, is still swapped; with 17 the lone byte 16 stays where it
    // is.
    for (size_t g = 0; g + 2 < n; g += 4) std::swap(want[g], want[g + 2]);
    png.ReverseRGBA(a);
    EXPECT_EQ(a.vec(), want) << n;
  }
}

// The one-pass form gives what the two conversions give one after the
// other: even and odd row counts, and buffers that are not whole rows.
TEST(Conversion, ReverseRGBAMirroredIsReverseRGBAThenMirrorData) {
  std::mt19937 rng(8);
  xp::clsPNG png;
  // A row length of 0 is MirrorData's failure case, and lengths such as 22 leave a partial row, so
  // the one-pass form has to match the two steps there as well.
  for (int32_t rowLength : {4, 8, 20, 12, 0})
    for (size_t n : {size_t{0}, size_t{4}, size_t{20}, size_t{40}, size_t{60}, size_t{22}, size_t{96}}) {
      ByteArray a(n);
      for (size_t i = 0; i < n; ++i) a.data()[i] = static_cast<uint8_t>(rng());
      ByteArray want = a;
      // Made anew for each pair of lengths, so the count starts at zero. The two separate steps
      // run first and their reports are counted; the one-pass form must then add the same number,
      // which doubles the total.
      xp::platform::MessageBoxCapture boxes;
      png.ReverseRGBA(want);
      png.MirrorData(want, rowLength);
      const auto wantBoxes = boxes.Boxes().size();
      png.ReverseRGBAMirrored(a, rowLength);
      EXPECT_EQ(a, want) << "row " << rowLength << " bytes " << n;
      EXPECT_EQ(boxes.Boxes().size(), 2 * wantBoxes);
    }
}

// The narrowing of 16-bit samples, alone and with the colour order in one
// pass, against the byte-by-byte definitions: lengths around the steps of
// the loops and the blocks of the one-pass form, and an odd length, which
// is Conv16To8's failure (the buffer kept, then reversed) in both.
TEST(Conversion, NarrowingOf16BitSamplesAloneAndWithTheColourOrder) {
  std::mt19937 rng(16);
  xp::clsPNG png;
  for (size_t n : {size_t{0}, size_t{2}, size_t{6}, size_t{30}, size_t{32}, size_t{34}, size_t{66}, size_t{6 * 1023},
                   size_t{6 * 1024}, size_t{6 * 1024 + 2}, size_t{6 * 1025 + 4}, size_t{6 * 3000}, size_t{7}}) {
    ByteArray a(n);
    for (size_t i = 0; i < n; ++i) a.data()[i] = static_cast<uint8_t>(rng());
    std::vector<uint8_t> narrow = a.vec(), want = a.vec();
    // For even lengths the high byte, the first of each pair, is kept. For the odd length 7
    // nothing is narrowed, so want still holds all 7 bytes when the colour swap below runs on it:
    // two groups are swapped and one byte is left over.
    if (n % 2 == 0) {
      narrow.resize(n / 2);
      for (size_t j = 0; j < n / 2; ++j) narrow[j] = a.data()[2 * j];
      want = narrow;
    }
    // Only whole groups of three are swapped. A length of 2 narrows to a single byte, which must
    // come through unchanged.
    for (size_t g = 0; g + 3 <= want.size(); g += 3) std::swap(want[g], want[g + 2]);
    xp::platform::MessageBoxCapture boxes;
    ByteArray b = a;
    png.Conv16To8(b);
    EXPECT_EQ(b.vec(), narrow) << n;
    const auto narrowBoxes = boxes.Boxes().size();
    EXPECT_EQ(narrowBoxes, n % 2 == 0 ? 0u : 1u) << n;
    png.Conv16To8ReverseRGB(a);
    EXPECT_EQ(a.vec(), want) << n;
    EXPECT_EQ(boxes.Boxes().size(), 2 * narrowBoxes) << n;
  }
}

// Three bytes form neither 16-bit samples nor pairs of grey and alpha, and rows of length 0 cannot
// be mirrored. Each failure leaves the buffer as it was and adds one box, so the third box belongs
// to MirrorData.
TEST(Conversion, OddLengthsAndZeroRowsAreReported) {
  xp::platform::MessageBoxCapture boxes;
  xp::clsPNG png;
  ByteArray a = BA({1, 2, 3});
  png.Conv16To8(a);
  png.GrayAToRGBA(a);
  EXPECT_EQ(a, BA({1, 2, 3}));
  png.MirrorData(a, 0);
  EXPECT_EQ(a, BA({1, 2, 3}));
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_NE(boxes.Boxes()[2].text.find("11"), std::string::npos);
}

TEST(Conversion, LineBytes) {
  xp::clsPNG png;
  // A row is rounded up to whole bytes and then to a multiple of four: 3 pixels of 24 bits are 9
  // bytes, so 12; 9 pixels of 1 bit are 2 bytes, so 4; 28 bytes already fit and are not padded.
  EXPECT_EQ(png.LineBytes(3, 24), 12);
  EXPECT_EQ(png.LineBytes(5, 8), 8);
  EXPECT_EQ(png.LineBytes(9, 1), 4);
  EXPECT_EQ(png.LineBytes(7, 32), 28);
}

TEST(Conversion, TwoBitSamplesToBytes) {
  Decoder d(5, 1, 2, 3);
  ByteArray a = BA({0xE4, 0x40});
  int32_t w = 5, h = 1;
  // DataPerRow is 3 here because it counts the filter byte, although the two data bytes no longer
  // have one. 0xE4 is 11 10 01 00 and gives 3, 2, 1, 0; the top bits of 0x40 give the fifth
  // sample, 1. Zeros then fill the row up to 8 bytes.
  d.png.Pal2To8(w, h, a, d.png.DataPerRow());
  EXPECT_EQ(a, BA({3, 2, 1, 0, 1, 0, 0, 0}));
}

TEST(Conversion, Align32PadsOnce) {
  Decoder d(5, 2, 8, 3);
  ByteArray a = BA({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  d.png.Align32(8, a);
  EXPECT_EQ(a, BA({1, 2, 3, 4, 5, 0, 0, 0, 6, 7, 8, 9, 10, 0, 0, 0}));
  // Rows of four bytes are aligned already and must stay as they are; padding them again would
  // shift the second row.
  Decoder four(4, 2, 8, 3);
  a = BA({1, 2, 3, 4, 5, 6, 7, 8});
  four.png.Align32(8, a);
  EXPECT_EQ(a, BA({1, 2, 3, 4, 5, 6, 7, 8}));
}

// Index rows to 32-bit pixels: the alpha table where there is one (entries
// past it are opaque), grey as its own palette of 256 entries.
TEST(Conversion, PaletteAndGreyToRGBA) {
  // Results are blue, green, red, alpha. In the grey case the key 0x0080 gives level 0x80 an alpha
  // of 0, and the fourth input byte is row padding that yields no pixel. In the palette case the
  // alpha table has one entry, so index 0 is transparent and indices 1 and 2 are opaque.
  struct Case {
    const char* what;
    int32_t w, h;
    int16_t bits;
    int colorType;
    ByteArray palette, alpha, in, want;
    int32_t entries;
  };
  const uint8_t k = 0, o = 255;  // black, opaque
  const Case cases[] = {
      {"grey", 3, 1, 8, 0, {}, BA({0x00, 0x80}), BA({0x80, 0x7F, 0, 0}),
       BA({0x80, 0x80, 0x80, 0, 0x7F, 0x7F, 0x7F, 255, 0, 0, 0, 255}), 256},
      {"palette", 3, 1, 8, 3, BA({1, 2, 3, 4, 5, 6, 7, 8, 9}), BA({0}), BA({0, 1, 2, 0}),
       BA({3, 2, 1, 0, 6, 5, 4, 255, 9, 8, 7, 255}), 3},
      // 1 bit, width 10: the second row starts at byte 4, with a white pixel
      {"one bit, two rows", 10, 2, 1, 3, BA({0, 0, 0, 255, 255, 255}), {}, BA({0, 0, 0, 0, 0x80, 0, 0, 0}),
       BA({k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o,
           k, k, k, o, o, o, o, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o, k, k, k, o,
           k, k, k, o, k, k, k, o}),
       2},
  };
  for (const Case& c : cases) {
    Decoder d(c.w, c.h, c.bits, c.colorType);
    if (c.palette.size()) d.png.Palette = c.palette;
    if (c.alpha.size()) d.png.TransparencyData = c.alpha;
    ByteArray a = c.in;
    int32_t w = c.w, h = c.h;
    int16_t bits = c.bits;
    d.png.PalToRGBA(w, h, bits, a);
    EXPECT_EQ(a, c.want) << c.what;
    // The conversion also sets the number of entries: 256 for grey, where the case supplies no
    // palette, otherwise the palette's bytes divided by three.
    EXPECT_EQ(d.png.PaletteEntries, c.entries) << c.what;
  }
}

// --- transparency ---

TEST(Transparency, Mixing) {
  // The expected values follow (s * a + g * (255 - a) + 255) >> 8. For s 200, a 1 and g 100 that
  // is 200 + 25400 + 255 = 25855, and shifted right by 8 it gives 100.
  struct Case {
    uint8_t s, a, g, want;
  } cases[] = {{255, 128, 0, 128}, {0, 128, 255, 127}, {200, 1, 100, 100}, {17, 255, 99, 17}, {17, 0, 99, 99}};
  for (auto c : cases) {
    Decoder d(1, 1, 8, 6);
    xp::Boolean on = xp::True;
    d.png.SetOwnBkgndColor(on, c.g | (c.g << 8) | (c.g << 16));
    ByteArray px = BA({c.s, c.s, c.s, c.a});
    int32_t x = 0, y = 0;
    d.png.BlendBkgnd(nullptr, px, x, y);
    // The four bytes left are not a pixel with alpha: mixing turns it into three bytes, and the
    // closing 0 pads the row to a multiple of four.
    EXPECT_EQ(px, BA({c.want, c.want, c.want, 0}));
  }
}

TEST(Transparency, SolidBackgroundChoice) {
  // Own colour True hides the file's BkgdColor, and False brings it back even if a colour is
  // passed along. With no choice made and BkgdColor at 0 the background is black.
  struct Case {
    bool setOwn;
    xp::Boolean own;
    int32_t colour;
    int32_t bkgd;
    uint8_t r, g, b;
  } cases[] = {{false, 0, 0, 0, 0, 0, 0}, {true, xp::True, 0, 0x00FF00, 0, 0, 0}, {true, xp::False, 0x0000FF, 0x00FF00, 0, 255, 0}};
  for (auto c : cases) {
    Decoder d(1, 1, 8, 6);
    d.png.BkgdColor = c.bkgd;
    if (c.setOwn) {
      xp::Boolean own = c.own;
      // Colour 0 in the table selects the call without a colour, so the case with True also checks
      // that the default is black.
      if (c.colour) d.png.SetOwnBkgndColor(own, c.colour);
      else d.png.SetOwnBkgndColor(own);
    }
    // Alpha 0 lets the background through unchanged, so the result shows the chosen colour itself,
    // in the order blue, green, red.
    ByteArray px = BA({9, 9, 9, 0});
    int32_t x = 0, y = 0;
    d.png.BlendBkgnd(nullptr, px, x, y);
    EXPECT_EQ(px, BA({c.b, c.g, c.r, 0}));
  }
}

TEST(Transparency, FillColorArray) {
  xp::clsPNG png;
  ByteArray a(32);
  std::memset(a.data(), 7, 32);
  // The colour has red in its low byte but pixels are stored blue first, so red lands in byte 2 of
  // each pixel. A row of 16 holds five pixels in 15 bytes, and its last byte keeps the old 7.
  png.FillColorArray(a, 0x0000FF, 16);
  for (int row = 0; row < 2; ++row) {
    for (int px = 0; px < 5; ++px) EXPECT_EQ(a.data()[16 * row + 3 * px + 2], 255);
    EXPECT_EQ(a.data()[16 * row + 15], 7);
  }
  ByteArray b(40);
  // A row of 20 holds six pixels and two bytes of padding, so the second row must start afresh at
  // byte 20. If pixels ran on across the padding, byte 20 would be the red one and byte 22 a green
  // one.
  png.FillColorArray(b, 0x0000FF, 20);
  EXPECT_EQ(b.data()[20], 0);
  EXPECT_EQ(b.data()[22], 255);
  // A colour of three equal bytes fills the whole buffer, padding included: byte 15, left at 7 by
  // the first call, is now 128.
  png.FillColorArray(a, 0x808080, 16);
  EXPECT_EQ(a.vec(), std::vector<uint8_t>(32, 128));
}

TEST(Transparency, ColourKeyOfRGB) {
  Decoder d(5, 1, 8, 2);
  // The key has two bytes per sample in the order red, green, blue, here 255, 0, 255, and at depth
  // 8 the low bytes are the ones that count. The 16 bytes below become 5 x 4 = 20, so the padding
  // byte does not turn into a pixel.
  d.png.TransparencyData = BA({0, 255, 0, 0, 0, 255});
  // pixels as blue, green, red: key, near key, key, other, key; then 1 byte of padding
  ByteArray a = BA({255, 0, 255, 254, 0, 255, 255, 0, 255, 1, 2, 3, 255, 0, 255, 0});
  d.png.MakeRGBTransparent(a);
  ASSERT_EQ(a.size(), 20u);
  EXPECT_EQ(a.data()[3], 0);
  EXPECT_EQ(a.data()[7], 255);
  EXPECT_EQ(a.data()[11], 0);
  EXPECT_EQ(a.data()[15], 255);
  EXPECT_EQ(a.data()[19], 0);
}

TEST(Transparency, SixteenBitKeysCompareTheirHighBytes) {
  // RGB 16: the key 12AB 3456 7890 hides pixels whose high bytes are 12 34 78
  Decoder d(2, 1, 16, 2);
  d.png.TransparencyData = BA({0x12, 0xAB, 0x34, 0x56, 0x78, 0x90});
  ByteArray a = BA({0x78, 0x34, 0x12, 0xAB, 0x56, 0x90, 0, 0});
  d.png.MakeRGBTransparent(a);
  EXPECT_EQ(a.data()[3], 0);
  EXPECT_EQ(a.data()[7], 255);
  // grey 16: the key 8001 hides the level 0x80
  Decoder g(2, 1, 16, 0);
  g.png.TransparencyData = BA({0x80, 0x01});
  ByteArray b = BA({0x80, 0x01, 0, 0});
  int32_t w = 2, h = 1;
  // The samples are already narrowed to 8 bits, while the decoder still has depth 16, which is
  // what makes the high byte of the key count. The second pixel, 0x01, equals the key's low byte
  // and must therefore stay opaque.
  int16_t bits = 8;
  g.png.PalToRGBA(w, h, bits, b);
  EXPECT_EQ(b.data()[3], 0);
  EXPECT_EQ(b.data()[7], 255);
}

// A picture box stand-in: hDC, Width and Height in twips.
class Box : public xp::rt::Object {
 public:
  int32_t hdc = 0, width = 0, height = 0;
  std::string_view ClassName() const override { return "Box"; }
  std::span<const xp::rt::MemberInfo> Members() const override {
    // The ids must agree with the choice in Invoke, where any id other than 1 or 2 means height.
    // The array is static because the returned span only points to it.
    static const xp::rt::MemberInfo m[] = {{"hDC", 1, xp::rt::DISPATCH_PROPERTYGET, "Long", ""},
                                           {"Width", 2, xp::rt::DISPATCH_PROPERTYGET | xp::rt::DISPATCH_PROPERTYPUT, "Single", ""},
                                           {"Height", 3, xp::rt::DISPATCH_PROPERTYGET | xp::rt::DISPATCH_PROPERTYPUT, "Single", ""}};
    return m;
  }
  xp::rt::Variant Invoke(int32_t id, uint16_t kind, xp::rt::Args args) override {
    // Reading and writing share this pointer: a put stores its last argument first, and both then
    // return the current value.
    int32_t* f = id == 1 ? &hdc : id == 2 ? &width : &height;
    if (kind == xp::rt::DISPATCH_PROPERTYPUT) *f = args.back().ToLong();
    return xp::rt::Variant(*f);
  }
};

TEST(Transparency, BackgroundFromTheObjectWidensIt) {
  using namespace xp::platform;
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP bmp = CreateCompatibleBitmap(0, 400, 10);
  const HGDIOBJ old = SelectObject(dc, bmp);
  // In a GDI colour red is the low byte, so this is red 0x10, green 0x20, blue 0x30. The picture
  // data has blue first, which is why the checks below expect 0x30, 0x20, 0x10.
  const HBRUSH brush = CreateSolidBrush(0x00302010);
  RECT r{0, 0, 400, 10};
  FillRect(dc, &r, brush);
  SetPixel(dc, 3, 2, 0x00FFFFFF);
  for (int32_t startWidth : {1500, 4000}) {
    auto box = std::make_shared<Box>();
    box->hdc = static_cast<int32_t>(dc);
    box->width = startWidth;
    box->height = 4000;
    xp::clsPNG png;  // the library's own capture through GDI
    png.Width = 200;
    png.Height = 3;
    ByteArray px(200 * 3 * 4);  // all transparent
    int32_t x = 2, y = 1;
    png.BlendBkgnd(box, px, x, y);
    // At 15 twips a pixel, 200 columns take 3000 twips. A box of 1500 is too narrow and is widened
    // to 3100; one of 4000 is wide enough and keeps its width.
    EXPECT_EQ(box->width, startWidth == 1500 ? 3100 : 4000);
    EXPECT_EQ(box->height, 4000);
    ASSERT_EQ(px.size(), 600u * 3);
    // bottom row first: the pixel (3, 2) of the context is image pixel (1, 1), row 1 from the bottom
    EXPECT_EQ(px.data()[600 * 1 + 3], 255);
    EXPECT_EQ(px.data()[0], 0x30);
    EXPECT_EQ(px.data()[1], 0x20);
    EXPECT_EQ(px.data()[2], 0x10);
  }
  // The bitmap has to be deselected before it is deleted, because GDI does not delete a bitmap
  // that is still selected into a device context.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteObject(brush);
  DeleteDC(dc);
}

// Every pixel of every row mixes by the rule with the pixel of the object
// under it: all alpha values, several bands of rows, rows of every length
// the wide mix and its tail share.
TEST(Transparency, MixOverTheObjectFollowsTheRuleEverywhere) {
  using namespace xp::platform;
  for (int32_t w : {1, 2, 5, 6, 7, 13, 70}) {
    SCOPED_TRACE(w);
    const int32_t h = 150;
    // The surface is larger than the picture, which lies at column 2 and row 1, so a wrong offset
    // reads other random pixels and shows up as a mismatch.
    auto under = std::make_shared<Surface>(w + 3, h + 2, 0);
    uint32_t seed = 12345u + static_cast<uint32_t>(w);
    // The low bits of such a generator repeat after a short cycle, so they are shifted out before
    // use. The fixed seed gives the same pixels in every run.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (auto& p : under->pixels) p = next() & 0xFFFFFF;
    const HDC dc = CreateSurfaceDC(under);
    auto box = std::make_shared<Box>();
    box->hdc = static_cast<int32_t>(dc);
    box->width = 15 * (w + 3);
    box->height = 15 * (h + 2);
    xp::clsPNG png;
    png.Width = w;
    png.Height = h;
    ByteArray px(static_cast<size_t>(w) * h * 4);
    // Alpha counts up by one per pixel and starts again after 255. With 150 rows, every width from
    // 2 up has at least 300 pixels and so meets all 256 values.
    for (size_t i = 0; i < px.size(); ++i) px.data()[i] = static_cast<uint8_t>(i % 4 == 3 ? (i / 4) % 256 : next());
    // BlendBkgnd replaces the four-byte pixels with three-byte ones in the same array, so the
    // source samples must be kept for the comparison.
    const ByteArray in = px;
    int32_t x = 2, y = 1;
    png.BlendBkgnd(box, px, x, y);
    const size_t L = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    ASSERT_EQ(px.size(), L * h);
    for (int32_t r = 0; r < h; ++r)      // data rows run bottom-up
      for (int32_t c = 0; c < w; ++c) {
        // Data row 0 is the bottom line of the picture, so it lies over surface row y + h - 1, and
        // the surface row falls as r rises.
        const uint32_t g = under->Row(y + h - 1 - r)[x + c];
        const uint8_t* s = in.data() + (static_cast<size_t>(r) * w + c) * 4;
        for (int k = 0; k < 3; ++k) {
          const uint32_t gk = (g >> (8 * k)) & 0xFF;
          // Adding 255 before the shift keeps both ends exact: at alpha 255 the sum is 255 * (s +
          // 1), which shifts down to s, and at alpha 0 it yields the background in the same way.
          const uint8_t want = static_cast<uint8_t>((s[k] * s[3] + gk * (255 - s[3]) + 255) >> 8);
          ASSERT_EQ(px.data()[L * r + 3 * c + k], want) << "row " << r << " column " << c << " channel " << k;
        }
      }
    DeleteDC(dc);
  }
}

// --- assembly ---

struct Built {
  Bitmap bitmap;
  std::vector<uint32_t> pixels;
  bool drawn;
  xp::Boolean ok, haveAlpha;
  size_t boxes;
};

// Copies the results out, because the decoder, the builder and the message capture all end with
// this function. The switches are set before OpenPNG, which reads the file and builds the picture
// in one call.
Built Build(const Bytes& file, bool alpha = false, bool trans = false) {
  xp::platform::MessageBoxCapture capture;
  xp::clsPNG png;
  auto builder = std::make_shared<CaptureBuilder>();
  png.SetPictureBuilder(builder);
  png.SetAlpha(xp::ToBoolean(alpha));
  png.SetTrans(xp::ToBoolean(trans));
  std::string path = TempFile(file, "built.png");
  Built b;
  b.ok = png.OpenPNG(path);
  b.haveAlpha = png.GetHaveAlpha();
  b.bitmap = builder->current;
  b.pixels = builder->pixels;
  b.drawn = builder->drawn;
  b.boxes = capture.Boxes().size();
  return b;
}

// The caller writes the filter byte in front of each row, since the rows are compressed just as
// they are given.
Bytes Raw(const Bytes& rows) { return Chunk("IDAT", Zlib(rows)); }

TEST(Assembly, BitmapLayoutsByColourType) {
  const Bytes plte = Chunk("PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90});
  struct Case {
    const char* what;
    Bytes file;
    bool alpha, trans;
    int bits;
    bool topDown;
    size_t bytes;
  } cases[] = {
      {"8-bit palette, width 5", Png({Ihdr(5, 1, 8, 3), plte, Raw({0, 0, 1, 2, 1, 0}), Iend()}), false, false, 8, true, 8},
      {"the same with tRNS", Png({Ihdr(5, 1, 8, 3), plte, Chunk("tRNS", {0}), Raw({0, 0, 1, 2, 1, 0}), Iend()}), false,
       true, 24, false, 16},
      {"1-bit grey, width 10", Png({Ihdr(10, 1, 1, 0), Raw({0, 0xAA, 0x80}), Iend()}), false, false, 1, true, 4},
      {"16-bit grey, width 3", Png({Ihdr(3, 1, 16, 0), Raw({0, 1, 2, 3, 4, 5, 6}), Iend()}), false, false, 8, true, 4},
      {"RGB with tRNS but the switch off", Png({Ihdr(1, 1, 8, 2), Chunk("tRNS", {0, 1, 0, 2, 0, 3}), Raw({0, 1, 2, 3}), Iend()}),
       false, false, 24, true, 4},
      {"RGBA without mixing", Png({Ihdr(1, 2, 8, 6), Raw({0, 1, 2, 3, 4, 0, 5, 6, 7, 8}), Iend()}), false, false, 32, false, 8},
      {"RGBA mixed", Png({Ihdr(1, 2, 8, 6), Raw({0, 1, 2, 3, 4, 0, 5, 6, 7, 8}), Iend()}), true, false, 24, false, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Built b = Build(c.file, c.alpha, c.trans);
    EXPECT_EQ(b.ok, xp::True);
    EXPECT_EQ(b.boxes, 0u);
    ASSERT_TRUE(b.drawn);
    // Size alone does not tell the layouts apart: the two RGBA cases both give 8 bytes, one as two
    // rows of 4 and the other as two rows of 3 padded to 4. The cases that went through four-byte
    // pixels are the ones stored bottom-up.
    EXPECT_EQ(b.bitmap.bits, c.bits);
    EXPECT_EQ(b.bitmap.topDown, c.topDown);
    EXPECT_EQ(b.bitmap.bytes.size(), c.bytes);
    EXPECT_EQ(b.bitmap.clrUsed, c.bits == 24 ? 0u : 0u);
  }
}

TEST(Assembly, GreyTables) {
  const Built one = Build(Png({Ihdr(2, 1, 1, 0), Raw({0, 0x40}), Iend()}));
  EXPECT_EQ(one.pixels, (std::vector<uint32_t>{0x000000, 0xFFFFFF}));
  const Built b = Build(Png({Ihdr(1, 1, 4, 0, 1), Raw({0, 0xF0}), Iend()}));
  ASSERT_TRUE(b.drawn);
  EXPECT_EQ(b.bitmap.bits, 8);
  // Sixteen grey levels spread over 0 to 255 lie 17 apart, so the sample 15 in 0xF0 becomes 17 *
  // 15 = 255, which is white.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(b.bitmap.table[i].r, 17 * i);
  EXPECT_EQ(b.pixels, std::vector<uint32_t>{0xFFFFFF});
}

// The answer follows the colour type of the file: grey with alpha says True with mixing off or on,
// and plain grey says False.
TEST(Assembly, HaveAlphaWhateverTheSwitch) {
  const Bytes f = Png({Ihdr(1, 1, 8, 4), Raw({0, 9, 9}), Iend()});
  EXPECT_EQ(Build(f, false).haveAlpha, xp::True);
  EXPECT_EQ(Build(f, true).haveAlpha, xp::True);
  EXPECT_EQ(Build(Png({Ihdr(1, 1, 8, 0), Raw({0, 9}), Iend()})).haveAlpha, xp::False);
}

// The data byte 0x40 starts with the bits 0 and 1, so both indices are used. A palette of one
// entry leaves index 1 black, and entries past the second are ignored.
TEST(Assembly, OnePaletteBitTakesTheEntriesItHas) {
  struct Case {
    Bytes plte;
    std::vector<uint32_t> want;
  } cases[] = {{{200, 100, 50}, {0xC86432, 0x000000}},
               {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x010203, 0x040506}},
               {{1, 2, 3, 4, 5, 6}, {0x010203, 0x040506}}};
  for (const auto& c : cases) {
    const Built b = Build(Png({Ihdr(2, 1, 1, 3), Chunk("PLTE", c.plte), Raw({0, 0x40}), Iend()}));
    ASSERT_TRUE(b.drawn);
    EXPECT_EQ(b.pixels, c.want);
  }
}

TEST(Assembly, ColourTypeFiveIsReportedAndNotDrawn) {
  const Built b = Build(Png({Ihdr(2, 1, 8, 5), Raw({0, 1, 2}), Iend()}));
  // OpenPNG returns True here although no picture was made, so its result alone does not show that
  // something was drawn.
  EXPECT_EQ(b.ok, xp::True);
  EXPECT_FALSE(b.drawn);
  EXPECT_GE(b.boxes, 1u);
}

TEST(Assembly, TooFewImageBytesFailsWithError9) {
  // The two bytes are only the header of a zlib stream with no compressed data after it, so the 3
  // bytes that the row needs, a filter byte and two samples, never arrive.
  const Built b = Build(Png({Ihdr(2, 1, 8, 0), Chunk("IDAT", {0x78, 0x9C}), Iend()}));
  EXPECT_EQ(b.ok, xp::True);
  EXPECT_FALSE(b.drawn);
  EXPECT_EQ(b.boxes, 1u);
}

}  // namespace
