// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>

#include "TestPictureBox.h"
#include "xpPicture/bitmap/basPicture.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"

using namespace bitmaptest;
namespace bp = xp::basPicture;

namespace {

// Each test gets a form to hold its boxes and a capture for error reports, and at its end no GDI
// object may be left alive.
class BasPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Errors must show their message box, since Reported reads them from there.
    SilentSwitch() = False;
    form_ = std::make_shared<platform::Form>("frmBoxes");
  }
  void TearDown() override {
    // The form goes before the count below, because its boxes hold device contexts and bitmaps of
    // their own.
    form_.reset();
    // CurrentBitmap is global and stays set when a test creates a bitmap but does not draw it, so
    // it is freed here to keep it from counting as a leak.
    if (bp::CurrentBitmap != 0) {
      DeleteObject(bp::CurrentBitmap);
      bp::CurrentBitmap = 0;
    }
    EXPECT_EQ(LiveGdiObjects(), (GdiObjectCounts{0, 0, 0, 0}));
  }
  // The procedure and error number of each report, from the message box text.
  bool Reported(const std::string& procedure, int number) const {
    // The line break after the number is part of the search, so that looking for 5 does not match
    // 53. Number, module and procedure must all stand in the same box.
    for (const auto& b : boxes_.Boxes())
      if (b.text.find("Error no.: " + std::to_string(number) + "\r\n") != std::string::npos &&
          b.text.find("Module: Modul basPicture") != std::string::npos &&
          b.text.find("/" + procedure + "\r\n") != std::string::npos)
        return true;
    return false;
  }
  // A picture box on the form, as the procedures find a host's: sizes in
  // the form's twips.
  std::shared_ptr<TestPictureBox> Box(int32_t outerW, int32_t outerH, int32_t border, int16_t scaleMode = 1) {
    auto box = std::make_shared<TestPictureBox>(outerW, outerH, border, scaleMode);
    // Counting up keeps the names on the form distinct: picBox1, picBox2 and so on.
    form_->Place(box, "picBox" + std::to_string(++boxCount_));
    return box;
  }
  platform::MessageBoxCapture boxes_;
  std::shared_ptr<platform::Form> form_;
  int boxCount_ = 0;
};

// Packs an entry as 0xRRGGBB, so red 10, green 20, blue 30 becomes 0x0A141E, and checks on the way
// that the reserved byte is 0.
uint32_t Entry(const RGBQUAD& q) {
  EXPECT_EQ(q.rgbReserved, 0);
  return (uint32_t{q.rgbRed} << 16) | (uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}

rt::ByteArray Bytes(std::initializer_list<uint8_t> b) { return rt::ByteArray(std::vector<uint8_t>(b)); }

// Fills all four bytes of both entries, so a table routine that leaves any of them unwritten is
// noticed.
void Junk(bp::BitmapInfoN<2>& info) { info.bmiColors[0] = info.bmiColors[1] = {1, 2, 3, 4}; }

TEST_F(BasPictureTest, TwoColourTableByMode) {
  // Mode 0 is white then black and mode 1 the reverse; the other values tried, 2 and -1, make both
  // entries black.
  const struct {
    int16_t mode;
    uint32_t e0, e1;
  } cases[] = {{0, 0xFFFFFF, 0}, {1, 0, 0xFFFFFF}, {2, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    Junk(bp::BitmapInfo1);
    bp::InitColorTable_1(c.mode);
    EXPECT_EQ(Entry(bp::BitmapInfo1.bmiColors[0]), c.e0) << c.mode;
    EXPECT_EQ(Entry(bp::BitmapInfo1.bmiColors[1]), c.e1) << c.mode;
  }
}

TEST_F(BasPictureTest, TwoColourTableFromThePaletteItHas) {
  // Palettes are red, green, blue triples and only whole ones count: four bytes give one entry. A
  // missing second entry becomes black, but an empty palette gives black and white.
  const struct {
    const char* name;
    rt::ByteArray palette;
    uint32_t e0, e1;
  } cases[] = {
      {"two entries", Bytes({10, 20, 30, 40, 50, 60}), 0x0A141E, 0x28323C},
      {"one entry: second black", Bytes({10, 20, 30}), 0x0A141E, 0},
      {"empty: black and white", Bytes({}), 0, 0xFFFFFF},
      {"three entries: first two", Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9}), 0x010203, 0x040506},
      {"one entry and a stray byte", Bytes({10, 20, 30, 40}), 0x0A141E, 0},
  };
  for (const auto& c : cases) {
    Junk(bp::BitmapInfo1);
    bp::InitColorTable_1Palette(c.palette);
    EXPECT_EQ(Entry(bp::BitmapInfo1.bmiColors[0]), c.e0) << c.name;
    EXPECT_EQ(Entry(bp::BitmapInfo1.bmiColors[1]), c.e1) << c.name;
  }
}

TEST_F(BasPictureTest, SixteenAndTwoHundredFiftySixColourTables) {
  bp::InitColorTable_8(Bytes({255, 0, 0, 0, 0, 255}));
  EXPECT_EQ(Entry(bp::BitmapInfo8.bmiColors[0]), 0xFF0000u);
  EXPECT_EQ(Entry(bp::BitmapInfo8.bmiColors[1]), 0x0000FFu);
  for (int i = 2; i < 256; ++i) EXPECT_EQ(Entry(bp::BitmapInfo8.bmiColors[i]), 0u) << i;
  // Twenty colours for a table of sixteen: the last four must be left out, not written past its
  // end.
  std::vector<uint8_t> twenty;
  for (int i = 0; i < 20; ++i) twenty.insert(twenty.end(), {uint8_t(i), uint8_t(i + 1), uint8_t(i + 2)});
  bp::InitColorTable_4(rt::ByteArray(twenty));
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(Entry(bp::BitmapInfo4.bmiColors[i]), uint32_t(i << 16 | (i + 1) << 8 | (i + 2)));
  // A shorter palette after a longer one: entry 1 still held 0x010203 and must be cleared.
  bp::InitColorTable_4(Bytes({9, 9, 9}));
  EXPECT_EQ(Entry(bp::BitmapInfo4.bmiColors[0]), 0x090909u);
  EXPECT_EQ(Entry(bp::BitmapInfo4.bmiColors[1]), 0u);
}

TEST_F(BasPictureTest, GreyRampsAndWhereTheyGo) {
  // A ramp has 2^depth levels of three bytes, with a step of 255 / (levels - 1): depth 2 gives 12
  // bytes and step 85, depth 4 gives 48 and step 17. Depth 16 returns the 256 level ramp but fills
  // no table.
  const struct {
    int16_t depth, flag;
    size_t bytes;
    uint8_t step;
    RGBQUAD* table;  // where entries land, or null
    int entries;
  } cases[] = {
      {1, 0, 6, 255, nullptr, 0},
      {1, -1, 6, 255, bp::BitmapInfo8.bmiColors, 2},
      {2, 0, 12, 85, bp::BitmapInfo8.bmiColors, 4},
      {2, 1, 12, 85, bp::BitmapInfo8.bmiColors, 4},
      {4, 0, 48, 17, bp::BitmapInfo4.bmiColors, 16},
      {4, -1, 48, 17, bp::BitmapInfo8.bmiColors, 16},
      {8, 0, 768, 1, bp::BitmapInfo8.bmiColors, 256},
      {16, 0, 768, 1, nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth * 10 + c.flag);
    // Both tables start with a marker colour, so the checks below also show that the table not
    // meant, and the entries past the ramp, stay untouched.
    for (auto& q : bp::BitmapInfo8.bmiColors) q = {7, 7, 7, 0};
    for (auto& q : bp::BitmapInfo4.bmiColors) q = {7, 7, 7, 0};
    const rt::ByteArray grey = bp::InitColorTable_Grey(c.depth, c.flag);
    ASSERT_EQ(grey.size(), c.bytes);
    for (size_t i = 0; i < c.bytes / 3; ++i) {
      const uint8_t level = uint8_t(i * c.step);
      EXPECT_EQ(grey[3 * i], level);
      EXPECT_EQ(grey[3 * i + 2], level);
    }
    EXPECT_EQ(grey[grey.UBound()], 255);
    for (int i = 0; i < 256; ++i) {
      const bool in8 = c.table == bp::BitmapInfo8.bmiColors && i < c.entries;
      // Multiplying by 0x010101 copies the level into all three channels: 85 (0x55) becomes
      // 0x555555.
      EXPECT_EQ(Entry(bp::BitmapInfo8.bmiColors[i]), in8 ? uint32_t(i * c.step) * 0x010101u : 0x070707u) << i;
    }
    for (int i = 0; i < 16; ++i) {
      const bool in4 = c.table == bp::BitmapInfo4.bmiColors;
      EXPECT_EQ(Entry(bp::BitmapInfo4.bmiColors[i]), in4 ? uint32_t(i * 17) * 0x010101u : 0x070707u) << i;
    }
  }
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(BasPictureTest, GreyRampOfNoLevelsOrTooDeepIsReported) {
  EXPECT_TRUE(bp::InitColorTable_Grey(0, 0).empty());
  // Depth 0 has a single level and so no step between levels: error 11, division by zero. A depth
  // of 24 gives error 5, an invalid argument. Both return an empty array.
  EXPECT_TRUE(Reported("InitColorTable_Grey", 11));
  EXPECT_TRUE(bp::InitColorTable_Grey(24, 0).empty());
  EXPECT_TRUE(Reported("InitColorTable_Grey", 5));
}

TEST_F(BasPictureTest, CreatorsWriteTheHeaderAndMakeTheBitmap) {
  bp::InitColorTable_8(Bytes({255, 0, 0, 0, 255, 0}));
  bp::BitmapInfo8.bmiHeader.biSizeImage = 99;  // rewritten by the creator
  // Three pixels of one byte each are padded to a row of four, so the fourth and eighth bytes are
  // not pixels.
  bp::CreateBitmap_8(Bytes({0, 1, 1, 0, 1, 0, 0, 0}), 3, 2, 1, 2);
  const BITMAPINFOHEADER& h = bp::BitmapInfo8.bmiHeader;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 3);
  // A negative height marks the rows as stored from the top down.
  EXPECT_EQ(h.biHeight, -2);  // a flag of 1 counts as set
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 8);
  EXPECT_EQ(h.biClrUsed, 2u);
  // The OR is 0 only if each of the five fields is, including the 99 put into biSizeImage above.
  EXPECT_EQ(h.biCompression | h.biSizeImage | h.biXPelsPerMeter | h.biYPelsPerMeter | h.biClrImportant, 0u);
  ASSERT_NE(bp::CurrentBitmap, 0u);
  auto s = BitmapSurface(bp::CurrentBitmap);
  EXPECT_EQ(s->pixels, (xp::platform::PixelVector{0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00, 0xFF0000,
                                                                     0xFF0000}));
  // A second image before the first was drawn replaces it.
  bp::CreateBitmap_24(Bytes({1, 2, 3, 0}), 1, 1, 0, 1);
  // One bitmap alive means the earlier one was deleted, not just forgotten.
  EXPECT_EQ(LiveGdiObjects().bitmaps, 1);
  EXPECT_EQ(bp::BitmapInfo24.bmiHeader.biBitCount, 24);
  EXPECT_EQ(bp::BitmapInfo24.bmiHeader.biHeight, 1);
  // Pixel bytes are stored blue, green, red, so 1, 2, 3 reads as 0x030201.
  EXPECT_EQ(BitmapSurface(bp::CurrentBitmap)->pixels[0], 0x030201u);
  // The last argument picks the format: 1 fills BitmapInfo24, 0 fills BitmapInfo32, and 2 makes
  // nothing and keeps the current bitmap.
  bp::CreateBitmap_24(Bytes({1, 2, 3, 4}), 1, 1, -1, 0);
  EXPECT_EQ(bp::BitmapInfo32.bmiHeader.biBitCount, 32);
  EXPECT_EQ(bp::BitmapInfo32.bmiHeader.biHeight, -1);
  const HBITMAP kept = bp::CurrentBitmap;
  bp::CreateBitmap_24(Bytes({1, 2, 3, 4}), 1, 1, 0, 2);  // no such format: nothing made
  EXPECT_EQ(bp::CurrentBitmap, kept);
}

TEST_F(BasPictureTest, ShortPixelBufferMakesNoBitmap) {
  bp::InitColorTable_1(1);
  bp::CreateBitmap_1(Bytes({0xFF, 0, 0}), 9, 1, 0, 0);  // a row needs 4 bytes
  EXPECT_EQ(bp::CurrentBitmap, 0u);
  // Two 4-bit pixels fit in one byte but a row still takes 4, so two rows need 8 bytes and only 4
  // are given.
  bp::CreateBitmap_4(Bytes({0x12, 0, 0, 0}), 2, 2, 0, 0);
  EXPECT_EQ(bp::CurrentBitmap, 0u);
  EXPECT_EQ(LiveGdiObjects().bitmaps, 0);
}

TEST_F(BasPictureTest, DrawBitmapAsBackgroundCopiesExactlyThePixels) {
  auto box = Box(10, 8, 0);
  // An old colour over the whole box, which must be gone afterwards: around the picture the box is
  // white, not 0x123456.
  box->Pixels().pixels.assign(80, 0x123456);
  bp::CreateBitmap_24(Bytes({1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0, 0}), 3, 2, -1, 1);
  bp::DrawBitmap(3, 2, box, -1, 2, 1, -1);
  // Drawing uses up the bitmap, so each later drawing needs a new one.
  EXPECT_EQ(bp::CurrentBitmap, 0u);
  EXPECT_EQ(box->OuterW(), 10);
  EXPECT_EQ(box->OuterH(), 8);
  EXPECT_EQ(box->ScaleMode(), 1);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool in = x >= 2 && x < 5 && y >= 1 && y < 3;
      // The picture's corner lies at (2, 1), so that pixel is 1 and the opposite one at (4, 2) is
      // 1 * 3 + 2 + 1 = 6.
      EXPECT_EQ(box->Pixels().Row(y)[x], in ? uint32_t((y - 1) * 3 + (x - 2) + 1) : 0xFFFFFFu) << x << "," << y;
    }
  ASSERT_TRUE(box->Picture());
  EXPECT_EQ(box->Picture()->Pixels().pixels, box->Pixels().pixels);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// A w x h 24-bit bottom-up buffer whose pixel (x, y) is y * w + x + 1.
rt::ByteArray Numbered24(int32_t w, int32_t h) {
  // Rows are padded to a multiple of 4 bytes: 9 pixels take 27 bytes and the stride is (27 + 3) /
  // 4 * 4 = 28.
  const int32_t stride = (w * 3 + 3) / 4 * 4;
  rt::ByteArray b(static_cast<size_t>(stride * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b[(h - 1 - y) * stride + 3 * x] = uint8_t(y * w + x + 1);
  return b;
}

TEST_F(BasPictureTest, DrawBitmapSizesTheBoxToThePicture) {
  for (int border : {0, 2}) {
    SCOPED_TRACE(border);
    auto box = Box(20, 20, border);
    bp::CreateBitmap_24(Numbered24(9, 7), 9, 7, 0, 1);
    bp::DrawBitmap(9, 7, box, -1, 0, 0, 0);
    // The inner area matches the picture; a border makes the box larger.
    EXPECT_EQ(box->Pixels().width, 9);
    EXPECT_EQ(box->Pixels().height, 7);
    // The border adds 2 pixels on each side: 9 becomes 13.
    EXPECT_EQ(box->OuterW(), 9 + 2 * border);
    EXPECT_EQ(box->OuterH(), 7 + 2 * border);
    // A box without a border is left measuring in pixels (3); one with a border keeps its twips
    // (1).
    EXPECT_EQ(box->ScaleMode(), border ? 1 : 3);
    for (int32_t i = 0; i < 63; ++i) EXPECT_EQ(box->Pixels().pixels[i], uint32_t(i + 1)) << i;
    EXPECT_EQ(box->Picture()->PixelWidth(), 9);
  }
}

TEST_F(BasPictureTest, DrawBitmapStretchesToTheBox) {
  auto box = Box(6, 4, 0);
  bp::CreateBitmap_24(Bytes({1, 0, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 4, 0, 0, 5, 0, 0, 6, 0, 0, 0, 0, 0}), 3, 2, -1, 1);
  // With both flags 0 the box keeps its size and the picture fills it: 3 x 2 on 6 x 4 doubles each
  // pixel both ways, so row 1 still shows the first picture row.
  bp::DrawBitmap(3, 2, box, 0, 0, 0, 0);
  EXPECT_EQ(box->OuterW(), 6);
  EXPECT_EQ(std::vector<uint32_t>(box->Pixels().Row(1), box->Pixels().Row(1) + 6),
            (std::vector<uint32_t>{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(box->Pixels().Row(3)[5], 6u);
  // Cls restores the picture the drawing left as background.
  box->Pixels().pixels.assign(24, 7);
  bp::DrawBitmap(3, 2, box, 0, 0, 0, 0);
  EXPECT_EQ(box->Pixels().pixels[0], 1u);
  // Without a bitmap a box is still cleared and its picture set.
  auto plain = Box(2, 2, 0);
  plain->Pixels().pixels.assign(4, 7);
  bp::DrawBitmap(3, 2, plain, 0, 0, 0, 0);
  EXPECT_EQ(plain->Pixels().pixels[0], 0xFFFFFFu);
  ASSERT_TRUE(plain->Picture());
  EXPECT_EQ(plain->Picture()->Pixels().pixels[3], 0xFFFFFFu);
}

TEST_F(BasPictureTest, TwipsAndPixels) {
  EXPECT_EQ(bp::PixelToTwips(100, 50), (bp::PointPair{1500, 750}));
  EXPECT_EQ(bp::Twipstopixel(1500, 750), (bp::PointPair{100, 50}));
  // Rounds to the nearest pixel: 22 / 15 is 1.47 and gives 1, 7 / 15 gives 0, 8 / 15 gives 1 and
  // -23 / 15 gives -2.
  EXPECT_EQ(bp::Twipstopixel(22, 7), (bp::PointPair{1, 0}));
  EXPECT_EQ(bp::Twipstopixel(-23, 8), (bp::PointPair{-2, 1}));
  EXPECT_TRUE(boxes_.Boxes().empty());
  // 200000000 * 15 is 3000000000, above the 32-bit limit of 2147483647: error 6, overflow, and
  // both results stay 0.
  EXPECT_EQ(bp::PixelToTwips(200000000, 1), (bp::PointPair{0, 0}));
  EXPECT_TRUE(Reported("PixelToTwips", 6));
}

// A 5 x 3 sample with the find colour, near misses and other colours.
void FillSample(Surface& s, uint32_t find) {
  // For the find colour 0x00FF00 the near misses differ by one step in one channel, such as
  // 0x00FE00 or 0x01FF00, so only an exact match may be replaced.
  s.pixels = {find,     0x00FE00, 0xFFFFFF, find, 0x000000,  //
              0x01FF00, find,     0x00FF01, find, find,      //
              0x123456, 0x00FF00 ^ 0x010000, find, 0, 0xFFFFFF};
}

TEST_F(BasPictureTest, ReplaceColorReplacesExactlyTheFindColour) {
  const uint32_t find = 0x00FF00, repl = 0xFF00FF;
  auto box = Box(5, 3, 0, 1);  // measures in twips
  FillSample(box->Pixels(), find);
  const auto before = box->Pixels().pixels;
  // A COLORREF holds red in its low byte, the reverse of a pixel, so the colours are converted
  // before the call.
  bp::ReplaceColor(box, int32_t(ColorRefFromPixel(find)), int32_t(ColorRefFromPixel(repl)));
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(box->Pixels().pixels[i], before[i] == find ? repl : before[i]) << i;
  EXPECT_EQ(box->refreshes, 1);
  EXPECT_EQ(GetBkColor(box->Dc()), 0xFFFFFFu);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(BasPictureTest, ReplaceColorTakesTheScaleSizeAsTwips) {
  // A box measuring in pixels: only the top-left (30 \ 15) x (20 \ 15) pixels.
  auto box = Box(30, 20, 0, 3);
  // The scale size of 30 x 20 is in pixels here but is taken as twips, which leaves 2 x 1 pixels
  // to be worked on.
  box->Pixels().pixels.assign(600, 0x00FF00);
  bp::ReplaceColor(box, 0x00FF00, 0x0000FF);
  // The replacement 0x0000FF is a COLORREF and so means red, which is 0xFF0000 as a pixel.
  EXPECT_EQ(box->Pixels().Row(0)[0], 0xFF0000u);
  EXPECT_EQ(box->Pixels().Row(0)[1], 0xFF0000u);
  EXPECT_EQ(box->Pixels().Row(0)[2], 0x00FF00u);
  EXPECT_EQ(box->Pixels().Row(1)[0], 0x00FF00u);
}

TEST_F(BasPictureTest, ReplaceColorWithEqualOrSystemColoursChangesNothing) {
  auto box = Box(5, 3, 0, 1);
  // Pixel 0xECE9D8 is COLORREF 0xD8E9EC, so the first call does find its colour, and replaces it
  // with itself.
  FillSample(box->Pixels(), 0xECE9D8);
  const auto before = box->Pixels().pixels;
  bp::ReplaceColor(box, 0xD8E9EC, 0xD8E9EC);
  EXPECT_EQ(box->Pixels().pixels, before);
  bp::ReplaceColor(box, int32_t(0x8000000F), 0x0000FF);  // button face, but as a system colour
  EXPECT_EQ(box->Pixels().pixels, before);
}

TEST_F(BasPictureTest, ReplaceColorOnAnEmptyBoxChangesNothing) {
  auto box = Box(0, 0, 0, 1);
  bp::ReplaceColor(box, 0, 0xFF);
  // The box is refreshed once even when there is no pixel to replace.
  EXPECT_EQ(box->refreshes, 1);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(BasPictureTest, ReplaceColorOnAnObjectWithoutScaleSizeIsReported) {
  // A picture object has no scale size to read, which gives error 438, property or method not
  // supported.
  rt::ObjectRef notABox = PictureFromSurface(Surface(1, 1));
  bp::ReplaceColor(notABox, 0, 0);
  EXPECT_TRUE(Reported("ReplaceColor", 438));
}

TEST_F(BasPictureTest, CreateDCMakesMonochromeOrBoxLikeBitmaps) {
  auto box = Box(4, 4, 0);
  for (Boolean screen : {True, False}) {
    HDC dc = 0;
    HBITMAP bmp = 0, prev = 0;
    EXPECT_EQ(bp::CreateDC(box, 7, 5, dc, bmp, prev, screen), True);
    EXPECT_NE(dc, 0u);
    EXPECT_EQ(IsMonochrome(bmp), screen == True);
    EXPECT_TRUE(IsMonochrome(prev));  // the 1 x 1 bitmap of a fresh context
    EXPECT_EQ(DCSurface(dc)->width, 7);
    // A bitmap cannot be deleted while it is selected, so the old one goes back first; TearDown
    // would count whatever is left.
    SelectObject(dc, prev);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
}

TEST_F(BasPictureTest, CreateDCFailures) {
  // Made-up values, to tell an out-parameter left alone from one set to 0.
  HDC dc = 5;
  HBITMAP bmp = 6, prev = 7;
  rt::ObjectRef notABox = PictureFromSurface(Surface(1, 1));
  EXPECT_EQ(bp::CreateDC(notABox, 2, 2, dc, bmp, prev, False), False);
  EXPECT_TRUE(Reported("CreateDC", 438));
  EXPECT_EQ(dc, 5u);  // out-parameters keep what they hold
  // A bitmap too large to make: the context is given back.
  auto box = Box(4, 4, 0);
  dc = 0;
  // 2^20 x 2^20 pixels are 2^40 bits, or 128 GiB even at one bit each. TearDown's count also shows
  // that the context was not leaked.
  EXPECT_EQ(bp::CreateDC(box, 1 << 20, 1 << 20, dc, bmp, prev, True), False);
  EXPECT_EQ(dc, 0u);
  EXPECT_EQ(bmp, 0u);
}

TEST_F(BasPictureTest, SilentSwitchSkipsTheFailingStep) {
  SilentSwitch() = True;
  // Only the overflowing x is skipped and stays 0; y is still worked out as 2 * 15 = 30. With
  // reports on, the same failure leaves y at 0 too.
  EXPECT_EQ(bp::PixelToTwips(200000000, 2), (bp::PointPair{0, 30}));
  EXPECT_TRUE(boxes_.Boxes().empty());
  // The switch is global, so it is put back for whatever runs next.
  SilentSwitch() = False;
}

}  // namespace
