// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "GdiFixture.h"

using namespace gditest;

namespace {

// The expected counts hold only what the test created: context handle 0 and the stock bitmap and
// brush of a new context are left out. The 0 in last place is for pictures.
TEST_F(GdiTest, ContextsAndBitmapsCountWhileTheyLive) {
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP b = CreateColorBitmap(4, 4);
  const HBRUSH br = CreateSolidBrush(0x123456);
  EXPECT_EQ(LiveGdiObjects(), (GdiObjectCounts{1, 1, 1, 0}));
  EXPECT_EQ(DeleteObject(br), 1);
  EXPECT_EQ(DeleteObject(b), 1);
  EXPECT_EQ(DeleteDC(dc), 1);
  // A handle is dead after its first deletion. Deleting it again returns 0 rather than failing
  // harder, for contexts and for bitmaps alike.
  EXPECT_EQ(DeleteDC(dc), 0);
  EXPECT_EQ(DeleteObject(b), 0);
}

// CreateCompatibleBitmap goes by the bitmap that is selected in the context at the time of the
// call. A new memory context holds a monochrome stock bitmap, so the first result is monochrome,
// and the same context gives a colour one once a colour bitmap is selected.
TEST_F(GdiTest, CompatibleBitmapTakesTheFormatOfTheContext) {
  const HDC fresh = CreateCompatibleDC(0);
  const HBITMAP mono = CreateCompatibleBitmap(fresh, 8, 8);
  EXPECT_TRUE(IsMonochrome(mono));
  const HBITMAP screen = CreateCompatibleBitmap(0, 8, 8);
  EXPECT_FALSE(IsMonochrome(screen));
  const HGDIOBJ old = SelectObject(fresh, screen);
  const HBITMAP again = CreateCompatibleBitmap(fresh, 2, 3);
  EXPECT_FALSE(IsMonochrome(again));
  int32_t w = 0, h = 0;
  EXPECT_TRUE(BitmapSize(again, w, h));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  auto surface = std::make_shared<Surface>(5, 5, 0);
  const HDC win = CreateSurfaceDC(surface);
  const HBITMAP fromWindow = CreateCompatibleBitmap(win, 3, 3);
  EXPECT_FALSE(IsMonochrome(fromWindow));
  // The colour bitmap has to leave the context before the loop below, because DeleteObject returns
  // 0 for a bitmap that is still selected.
  SelectObject(fresh, old);
  for (HBITMAP b : {mono, screen, again, fromWindow}) EXPECT_EQ(DeleteObject(b), 1);
  EXPECT_EQ(ReleaseDC(0, win), 1);
  DeleteDC(fresh);
}

// Follows two colour bitmaps and the stock bitmap through two contexts. Each SelectObject returns
// the handle it displaced, and the later lines depend on exactly which bitmap is free at that
// point.
TEST_F(GdiTest, SelectObjectReturnsThePreviousObject) {
  const HDC dc = CreateCompatibleDC(0);
  const HDC other = CreateCompatibleDC(0);
  const HBITMAP a = CreateColorBitmap(2, 2), b = CreateColorBitmap(2, 2);
  const HGDIOBJ stock = SelectObject(dc, a);
  EXPECT_NE(stock, 0u);
  EXPECT_TRUE(IsMonochrome(stock));
  EXPECT_EQ(SelectObject(dc, b), a);
  // A bitmap sits in one context at a time and is not deleted while selected.
  EXPECT_EQ(SelectObject(other, b), 0u);
  // The refused selection above changed nothing: b still sits in dc, and so it cannot be deleted
  // yet.
  EXPECT_EQ(DeleteObject(b), 0);
  // Selecting b into dc set a free, so other may take it. The handle that comes back equals the
  // one dc gave up, which shows that contexts share one stock bitmap.
  EXPECT_EQ(SelectObject(other, a), stock);
  const HBRUSH br = CreateSolidBrush(0xFF);
  const HGDIOBJ stockBrush = SelectObject(dc, br);
  EXPECT_NE(stockBrush, 0u);
  EXPECT_EQ(SelectObject(dc, stockBrush), br);
  // A number that is no live handle gives 0 and leaves the selection as it was.
  EXPECT_EQ(SelectObject(dc, 0xDEAD), 0u);
  // Both contexts end up holding the stock bitmap at once, so the rule of one context per bitmap
  // does not apply to it. This frees a and b for the deletions below.
  SelectObject(dc, stock);
  SelectObject(other, stock);
  for (HGDIOBJ o : {a, b, br}) EXPECT_EQ(DeleteObject(o), 1);
  DeleteDC(dc);
  DeleteDC(other);
}

// A new context has a white background and black text. Each setter returns the colour it replaces,
// and an unknown context gives CLR_INVALID, which cannot be mistaken for the old colour 0.
TEST_F(GdiTest, ColoursOfAContext) {
  const HDC dc = CreateCompatibleDC(0);
  EXPECT_EQ(GetBkColor(dc), 0xFFFFFFu);
  EXPECT_EQ(GetTextColor(dc), 0u);
  EXPECT_EQ(SetBkColor(dc, 0x112233), 0xFFFFFFu);
  EXPECT_EQ(SetTextColor(dc, 0x445566), 0u);
  EXPECT_EQ(GetBkColor(dc), 0x112233u);
  EXPECT_EQ(GetTextColor(dc), 0x445566u);
  EXPECT_EQ(SetBkColor(0xBAD, 0), CLR_INVALID);
  DeleteDC(dc);
}

// One raster operation and the pixel it must leave. The expected values are surface pixels, with
// red in the high byte, whereas a COLORREF has red in the low byte.
struct RopCase {
  const char* name;
  uint32_t rop;
  uint32_t expected;  // for destination 0x123456, source 0x0F0F0F, brush pixel 0xFF0000
};

TEST_F(GdiTest, RasterOperationsCombineSourceAndDestination) {
  // Worked by bytes: SRCAND gives 0x12 & 0x0F = 0x02, then 0x04 and 0x06. MERGEPAINT is the
  // inverted source OR the destination, 0xF0 | 0x12 = 0xF2. SRCERASE is the source AND the
  // inverted destination, 0x0F & 0xED = 0x0D. PATINVERT is brush XOR destination, 0xFF ^ 0x12 =
  // 0xED, with the other two bytes unchanged.
  const RopCase cases[] = {
      {"SRCCOPY", SRCCOPY, 0x0F0F0F},       {"SRCAND", SRCAND, 0x020406},
      {"SRCINVERT", SRCINVERT, 0x1D3B59},   {"SRCPAINT", SRCPAINT, 0x1F3F5F},
      {"NOTSRCCOPY", NOTSRCCOPY, 0xF0F0F0}, {"DSTINVERT", DSTINVERT, 0xEDCBA9},
      {"BLACKNESS", BLACKNESS, 0x000000},   {"WHITENESS", WHITENESS, 0xFFFFFF},
      {"PATCOPY", PATCOPY, 0xFF0000},       {"MERGEPAINT", 0x00BB0226, 0xF2F4F6},
      {"SRCERASE", 0x00440328, 0x0D0B09},   {"PATINVERT", 0x005A0049, 0xED3456},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both bitmaps are made anew for each case, since the operation overwrites the destination
    // that the next case needs as its starting value.
    MemBitmap dst(3, 2, false, 0x123456), src(3, 2, false, 0x0F0F0F);
    // COLORREF 0x0000FF is red and becomes pixel 0xFF0000, the brush value the table counts on.
    const HBRUSH red = CreateSolidBrush(0x0000FF);
    const HGDIOBJ oldBrush = SelectObject(dst.dc, red);
    EXPECT_EQ(BitBlt(dst.dc, 0, 0, 3, 2, src.dc, 0, 0, c.rop), 1);
    for (uint32_t p : dst.S().pixels) EXPECT_EQ(p, c.expected);
    SelectObject(dst.dc, oldBrush);
    DeleteObject(red);
  }
}

// When a colour source goes to a monochrome destination, a pixel equal to the source context's
// background colour turns white and every other pixel black. The comparison is exact, so a
// difference of one in one channel already gives black.
TEST_F(GdiTest, ColourToMonochromeMarksTheSourceBackground) {
  struct Case {
    COLORREF bk;
    uint32_t pixel;
    uint32_t bit;
  } cases[] = {
      {0x0000FF, 0xFF0000, 0xFFFFFF},  // red background, red pixel
      {0x0000FF, 0xFE0000, 0},         // one step away
      {0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
      {0xFFFFFF, 0x000000, 0},
      {0x000000, 0x000000, 0xFFFFFF},
      {0x8000000F, 0xECE9D8, 0},       // a system colour matches no pixel
  };
  for (const auto& c : cases) {
    // The mask starts out white, so a black result proves that the blit wrote it. The second
    // source pixel keeps 0x123456, which equals none of the backgrounds and must give 0 in each
    // case.
    MemBitmap src(2, 1, false, 0x123456), mask(2, 1, true, 0x00FFFFFF);
    src.At(0, 0) = c.pixel;
    SetBkColor(src.dc, c.bk);
    EXPECT_EQ(BitBlt(mask.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCCOPY), 1);
    EXPECT_EQ(mask.At(0, 0), c.bit) << std::hex << c.bk << " " << c.pixel;
    EXPECT_EQ(mask.At(1, 0), 0u);
  }
}

// In the other direction the colours come from the destination context: black mask pixels take its
// text colour and white ones its background colour. The raster operation is applied after that
// conversion.
TEST_F(GdiTest, MonochromeToColourUsesTheDestinationColours) {
  MemBitmap mask(2, 1, true), dst(2, 1, false, 0x777777);
  mask.SetRow(0, {0, 0xFFFFFF});
  SetTextColor(dst.dc, 0x0000FF);  // red
  SetBkColor(dst.dc, 0x00FF00);    // green
  EXPECT_EQ(BitBlt(dst.dc, 0, 0, 2, 1, mask.dc, 0, 0, SRCCOPY), 1);
  EXPECT_EQ(dst.Row(0), (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
  // The same through AND: black text keeps nothing, white background keeps all.
  SetTextColor(dst.dc, 0);
  // With these colours the mask converts to 0x000000 and 0xFFFFFF, so AND clears the first pixel
  // and keeps 0x123456 in the second.
  SetBkColor(dst.dc, 0xFFFFFF);
  dst.SetRow(0, {0x123456, 0x123456});
  EXPECT_EQ(BitBlt(dst.dc, 0, 0, 2, 1, mask.dc, 0, 0, SRCAND), 1);
  EXPECT_EQ(dst.Row(0), (std::vector<uint32_t>{0, 0x123456}));
}

// Builds one layer with the new colour at the matching pixels and black elsewhere, blackens those
// pixels in the picture, then joins the two with OR. The result depends on the background colour
// box.dc has at each step.
TEST_F(GdiTest, MonochromeStepsReplaceExactlyTheFindColour) {
  // The mask sequence of a colour replacement, on a sample with near misses.
  const uint32_t find = 0x00FF00, repl = 0x0000FF;  // pixels
  MemBitmap box(4, 2, false);
  box.SetRow(0, {find, 0x00FE00, 0xFFFFFF, find});
  box.SetRow(1, {0x000000, find, 0x01FF00, 0x00FF01});
  const auto before = box.S().pixels;
  const HDC maskDc = CreateCompatibleDC(0);
  // The mask is monochrome only because maskDc still holds its stock bitmap. Taking it from
  // box.dc, as is done for colBmp below, would give a colour bitmap and no colour matching.
  const HBITMAP maskBmp = CreateCompatibleBitmap(maskDc, 4, 2);
  const HGDIOBJ maskOld = SelectObject(maskDc, maskBmp);
  const HDC colDc = CreateCompatibleDC(box.dc);
  const HBITMAP colBmp = CreateCompatibleBitmap(box.dc, 4, 2);
  const HGDIOBJ colOld = SelectObject(colDc, colBmp);
  const RECT all{0, 0, 4, 2};
  // The matching colour is the background of the source context, so it is set on box.dc and not on
  // the mask. The first blit then leaves white where the pixel equals find and black elsewhere.
  SetBkColor(box.dc, ColorRefFromPixel(find));
  BitBlt(maskDc, 0, 0, 4, 2, box.dc, 0, 0, SRCCOPY);
  HBRUSH b = CreateSolidBrush(ColorRefFromPixel(repl));
  FillRect(colDc, &all, b);
  DeleteObject(b);
  // colDc still has its default black text and white background, so the mask converts to plain
  // black and white. The replacement colour stays at the matches and everything else becomes 0.
  BitBlt(colDc, 0, 0, 4, 2, maskDc, 0, 0, SRCAND);
  b = CreateSolidBrush(0xFFFFFF);
  FillRect(maskDc, &all, b);
  DeleteObject(b);
  // The mask was just filled with white, and XOR with the converted picture turns it over: black
  // at the matches, white elsewhere. This still needs find as the background of box.dc.
  BitBlt(maskDc, 0, 0, 4, 2, box.dc, 0, 0, SRCINVERT);
  // The background must go back to white before the mask is drawn into box.dc, where it now
  // supplies the colour for white mask pixels. Left at green, the AND would strip red and blue
  // from every pixel that should survive.
  SetBkColor(box.dc, 0xFFFFFF);
  BitBlt(box.dc, 0, 0, 4, 2, maskDc, 0, 0, SRCAND);
  // The matches are 0 in box and the others are 0 in colDc, so OR puts the two halves together
  // without mixing colours.
  BitBlt(box.dc, 0, 0, 4, 2, colDc, 0, 0, SRCPAINT);
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(box.S().pixels[i], before[i] == find ? repl : before[i]) << i;
  SelectObject(colDc, colOld);
  DeleteObject(colBmp);
  DeleteDC(colDc);
  SelectObject(maskDc, maskOld);
  DeleteObject(maskBmp);
  DeleteDC(maskDc);
}

TEST_F(GdiTest, BlitsClipToBothBitmaps) {
  MemBitmap src(3, 3, false), dst(4, 4, false, 0xAAAAAA);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.At(x, y) = uint32_t(y * 3 + x + 1);
  // Starts left of and above the destination, runs past the source's end.
  EXPECT_EQ(BitBlt(dst.dc, -1, -1, 10, 10, src.dc, 0, 0, SRCCOPY), 1);
  // Destination (0,0) lies one step inside the rectangle on both axes, so it takes source (1,1),
  // which is 1 * 3 + 1 + 1 = 5. Two columns and two rows of the source remain from there.
  EXPECT_EQ(dst.Row(0), (std::vector<uint32_t>{5, 6, 0xAAAAAA, 0xAAAAAA}));
  EXPECT_EQ(dst.Row(1), (std::vector<uint32_t>{8, 9, 0xAAAAAA, 0xAAAAAA}));
  EXPECT_EQ(dst.Row(2), (std::vector<uint32_t>(4, 0xAAAAAA)));
  // A source origin outside the source shifts the drawn part.
  EXPECT_EQ(BitBlt(dst.dc, 0, 2, 3, 2, src.dc, -2, 0, SRCCOPY), 1);
  // With the source starting at -2, destination columns 0 and 1 have no source pixel and stay as
  // they were. Column 2 gets source column 0, and the width of 3 ends the blit there.
  EXPECT_EQ(dst.Row(2), (std::vector<uint32_t>{0xAAAAAA, 0xAAAAAA, 1, 0xAAAAAA}));
  EXPECT_EQ(dst.Row(3), (std::vector<uint32_t>{0xAAAAAA, 0xAAAAAA, 4, 0xAAAAAA}));
  // Wholly outside: nothing drawn, no failure.
  EXPECT_EQ(BitBlt(dst.dc, 10, 10, 3, 3, src.dc, 0, 0, SRCCOPY), 1);
  // An unknown source context is a failure and returns 0, unlike a blit that is clipped away
  // completely.
  EXPECT_EQ(BitBlt(dst.dc, 0, 0, 3, 3, 0xBAD, 0, 0, SRCCOPY), 0);
}

TEST_F(GdiTest, OverlappingBlitWithinOneBitmap) {
  MemBitmap m(4, 1, false);
  m.SetRow(0, {1, 2, 3, 4});
  EXPECT_EQ(BitBlt(m.dc, 1, 0, 3, 1, m.dc, 0, 0, SRCCOPY), 1);
  // A plain copy from left to right would read pixels it had just written and give 1, 1, 1, 1.
  EXPECT_EQ(m.Row(0), (std::vector<uint32_t>{1, 1, 2, 3}));
}

// Stretches within one bitmap read the pixels as they were before the call.
TEST_F(GdiTest, OverlappingStretchesWithinOneBitmap) {
  // Reads the single column of a bitmap from top to bottom, so the vertical case can be compared
  // with the same list as the horizontal one.
  auto column = [](MemBitmap& m) {
    std::vector<uint32_t> c;
    for (int32_t y = 0; y < 4; ++y) c.push_back(m.At(0, y));
    return c;
  };
  for (bool transparent : {false, true}) {
    MemBitmap row(4, 1, false), col(1, 4, false);
    row.SetRow(0, {1, 2, 3, 4});
    for (int32_t y = 0; y < 4; ++y) col.At(0, y) = static_cast<uint32_t>(y + 1);
    if (transparent) {
      // The key is pixel 0xFF0000, which does not occur in the data, so nothing is skipped and the
      // result must equal that of StretchBlt.
      EXPECT_EQ(GdiTransparentBlt(row.dc, 2, 0, 2, 1, row.dc, 0, 0, 4, 1, 0x0000FF), 1);
      EXPECT_EQ(GdiTransparentBlt(col.dc, 0, 2, 1, 2, col.dc, 0, 0, 1, 4, 0x0000FF), 1);
    } else {
      EXPECT_EQ(StretchBlt(row.dc, 2, 0, 2, 1, row.dc, 0, 0, 4, 1, SRCCOPY), 1);
      EXPECT_EQ(StretchBlt(col.dc, 0, 2, 1, 2, col.dc, 0, 0, 1, 4, SRCCOPY), 1);
    }
    // Halving four pixels picks source 0 and 2, the values 1 and 3. Working in place would write 1
    // over position 2 before reading it and give 1, 2, 1, 1.
    EXPECT_EQ(row.Row(0), (std::vector<uint32_t>{1, 2, 1, 3})) << transparent;
    EXPECT_EQ(column(col), (std::vector<uint32_t>{1, 2, 1, 3})) << transparent;
  }
}

TEST_F(GdiTest, StretchBltSamplesTheNearestPixel) {
  MemBitmap src(2, 2, false);
  src.SetRow(0, {1, 2});
  src.SetRow(1, {3, 4});
  {
    MemBitmap big(4, 4, false);
    EXPECT_EQ(StretchBlt(big.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY), 1);
    EXPECT_EQ(big.Row(0), (std::vector<uint32_t>{1, 1, 2, 2}));
    EXPECT_EQ(big.Row(1), (std::vector<uint32_t>{1, 1, 2, 2}));
    EXPECT_EQ(big.Row(3), (std::vector<uint32_t>{3, 3, 4, 4}));
    // Shrinking takes every second pixel from the first.
    MemBitmap small(2, 2, false);
    // Four rows shrink to two by taking rows 0 and 2, and four columns to one by taking column 0.
    // The second column of small lies outside the target and stays 0.
    EXPECT_EQ(StretchBlt(small.dc, 0, 0, 1, 2, big.dc, 0, 0, 4, 4, SRCCOPY), 1);
    EXPECT_EQ(small.Row(0), (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(small.Row(1), (std::vector<uint32_t>{3, 0}));
  }
  // Clipped enlargement: the destination columns left of 0 are dropped.
  MemBitmap clip(3, 1, false, 9);
  EXPECT_EQ(StretchBlt(clip.dc, -1, 0, 4, 1, src.dc, 0, 0, 2, 1, SRCCOPY), 1);
  // The scale comes from the full width of 4, which gives 1, 1, 2, 2. Clipping then drops the
  // first. Scaling to the visible width of 3 would move the samples.
  EXPECT_EQ(clip.Row(0), (std::vector<uint32_t>{1, 2, 2}));
  // A negative width is refused with 0 and does not mirror the image.
  EXPECT_EQ(StretchBlt(clip.dc, 0, 0, -2, 1, src.dc, 0, 0, 2, 1, SRCCOPY), 0);
  // From monochrome, with the destination's colours.
  MemBitmap mono(1, 1, true, 0xFFFFFF), col(2, 2, false);
  SetBkColor(col.dc, 0x0000FF);
  EXPECT_EQ(StretchBlt(col.dc, 0, 0, 2, 2, mono.dc, 0, 0, 1, 1, SRCCOPY), 1);
  EXPECT_EQ(col.Row(1), (std::vector<uint32_t>{0xFF0000, 0xFF0000}));
}

// The key is given as a COLORREF, so 0x0000FF stands for pixel 0xFF0000. Where the source has it,
// the destination keeps its 7, and when stretched each source pixel, skipped or drawn, covers two
// columns.
TEST_F(GdiTest, TransparentBltSkipsTheKeyColour) {
  MemBitmap src(3, 1, false), dst(3, 1, false, 7);
  src.SetRow(0, {0xFF0000, 0x00FF00, 0xFF0000});
  EXPECT_EQ(GdiTransparentBlt(dst.dc, 0, 0, 3, 1, src.dc, 0, 0, 3, 1, 0x0000FF), 1);
  EXPECT_EQ(dst.Row(0), (std::vector<uint32_t>{7, 0x00FF00, 7}));
  MemBitmap wide(6, 1, false, 7);
  EXPECT_EQ(GdiTransparentBlt(wide.dc, 0, 0, 6, 1, src.dc, 0, 0, 3, 1, 0x0000FF), 1);
  EXPECT_EQ(wide.Row(0), (std::vector<uint32_t>{7, 7, 0x00FF00, 0x00FF00, 7, 7}));
}

TEST_F(GdiTest, FillRectPaintsClippedAndRealisesColourOnMonochrome) {
  MemBitmap col(3, 2, false), mono(2, 1, true);
  const HBRUSH b = CreateSolidBrush(0x332211);
  const RECT r{1, -5, 10, 1};
  EXPECT_EQ(FillRect(col.dc, &r, b), 1);
  // The rectangle is cut to columns 1 and 2 of row 0. Its bottom edge of 1 is exclusive, so row 1
  // stays black. Brush 0x332211 is stored as pixel 0x112233.
  EXPECT_EQ(col.Row(0), (std::vector<uint32_t>{0, 0x112233, 0x112233}));
  EXPECT_EQ(col.Row(1), (std::vector<uint32_t>(3, 0)));
  const HBRUSH white = CreateSolidBrush(0xFFFFFF);
  const RECT all{0, 0, 2, 1};
  EXPECT_EQ(FillRect(mono.dc, &all, white), 1);
  EXPECT_EQ(mono.Row(0), (std::vector<uint32_t>(2, 0xFFFFFF)));
  // A system colour index + 1 is a brush too.
  EXPECT_EQ(FillRect(col.dc, &all, COLOR_BTNFACE + 1), 1);
  EXPECT_EQ(col.At(0, 0), PixelFromColorRef(GetSysColor(COLOR_BTNFACE)));
  DeleteObject(b);
  DeleteObject(white);
}

TEST_F(GdiTest, FillRectOutsideTheBitmapOrEmptyPaintsNothing) {
  // Right of, left of, below the bitmap, and turned inside out.
  MemBitmap col(3, 2, false, 0x010203);
  const HBRUSH b = CreateSolidBrush(0x332211);
  // Two of these only touch the bitmap: left 3 equals its width and top 2 its height, and both are
  // already outside. The last two have left greater than right and a width of zero. All of them
  // still return 1.
  const RECT rects[] = {{5, 0, 8, 2}, {3, 0, 4, 1}, {-4, 0, -1, 2}, {0, 2, 3, 5}, {2, 0, 1, 2}, {1, 1, 1, 2}};
  for (const RECT& r : rects) {
    EXPECT_EQ(FillRect(col.dc, &r, b), 1);
    EXPECT_EQ(col.Row(0), (std::vector<uint32_t>(3, 0x010203))) << r.left << "," << r.top << "," << r.right;
    EXPECT_EQ(col.Row(1), (std::vector<uint32_t>(3, 0x010203))) << r.left << "," << r.top << "," << r.right;
  }
  DeleteObject(b);
}

// With the high bit set, the low byte is an index into the system colours. Without it the value
// passes through unchanged. The results are COLORREFs, so 236, 233, 216 reads 0xD8E9EC with blue
// first.
TEST_F(GdiTest, SystemColoursForOleColoursWithTheHighBit) {
  EXPECT_EQ(TranslateOleColor(0x8000000F), 0xD8E9ECu);  // button face 236, 233, 216
  EXPECT_EQ(TranslateOleColor(0x80000018), 0xE1FFFFu);  // tooltip background 255, 255, 225
  EXPECT_EQ(TranslateOleColor(0x80000017), 0u);         // tooltip text black
  EXPECT_EQ(TranslateOleColor(0x00123456), 0x123456u);
  // An unknown index gives 0, which a caller cannot tell from black.
  EXPECT_EQ(GetSysColor(99), 0u);
}

TEST_F(GdiTest, ScreenContextDrawsIntoTheScreenSurface) {
  auto screen = std::make_shared<Surface>(8, 6, 0);
  SetScreenSurface(screen);
  EXPECT_EQ(DCSurface(0), screen);
  const HDC dc = GetDC(0);
  EXPECT_NE(dc, 0u);
  EXPECT_EQ(SetPixel(dc, 2, 3, 0x0000FF), 0x0000FFu);
  EXPECT_EQ(screen->Row(3)[2], 0xFF0000u);
  EXPECT_EQ(GetPixel(0, 2, 3), 0x0000FFu);
  EXPECT_EQ(GetPixel(0, 8, 0), CLR_INVALID);
  // Only the handle from GetDC counts as a live context. Handle 0 reaches the same surface and can
  // be used without being created or released.
  EXPECT_EQ(LiveGdiObjects().contexts, 1);
  EXPECT_EQ(ReleaseDC(0, dc), 1);
  EXPECT_EQ(GetDC(42), 0u);  // no desktop resolves windows here
  SetWindowSurfaceResolver([&](HWND h) { return h == 42 ? screen : nullptr; });
  const HDC win = GetDC(42);
  EXPECT_EQ(DCSurface(win), screen);
  EXPECT_EQ(ReleaseDC(42, win), 1);
  // The resolver refers to the local variable screen, so it has to be removed before this test
  // returns.
  SetWindowSurfaceResolver(nullptr);
  SetScreenSurface(nullptr);
  // Without a screen surface of its own, handle 0 falls back to a default one 1024 pixels wide. At
  // 96 dots per inch a pixel is 1440 / 96 = 15 twips.
  EXPECT_EQ(DCSurface(0)->width, 1024);
  EXPECT_EQ(TwipsPerPixelX(), 15);
  EXPECT_EQ(GetDeviceCaps(0, LOGPIXELSY), 96);
}

}  // namespace

namespace {

// The background capture of the PNG path: a window's pixels copied into a
// compatible bitmap and read back as 24-bit rows, bottom row first.
TEST_F(GdiTest, BackgroundCaptureFromAWindowSurface) {
  auto window = std::make_shared<Surface>(6, 4, 0);
  // Each pixel carries its own position, the row in red and the column in green, so the bytes read
  // back show where they were taken from.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) window->Row(y)[x] = uint32_t(y << 16 | x << 8 | 0x80);
  const HDC hdc = CreateSurfaceDC(window);
  const HDC mem = CreateCompatibleDC(hdc);
  const HBITMAP bmp = CreateCompatibleBitmap(hdc, 3, 2);
  EXPECT_FALSE(IsMonochrome(bmp));
  const HGDIOBJ kept = SelectObject(mem, bmp);
  EXPECT_EQ(BitBlt(mem, 0, 0, 3, 2, hdc, 2, 1, SRCCOPY), 1);
  BITMAPINFO info{};
  // The positive height of 2 asks for rows from the bottom up. At 24 bits a row has 3 * 3 = 9
  // bytes and is padded to 12, so two rows fill the 24 bytes exactly.
  info.bmiHeader = {40, 3, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::vector<uint8_t> rows(24);
  // The bitmap is still selected in mem during this call, and both rows are read. Each pixel comes
  // out as blue, green, red, which here means 0x80, column, row.
  EXPECT_EQ(GetDIBits(mem, bmp, 0, 2, rows.data(), rows.size(), &info, DIB_RGB_COLORS), 2);
  // Bottom row first: window row 2, then row 1, each from column 2.
  EXPECT_EQ(rows, (std::vector<uint8_t>{0x80, 2, 2, 0x80, 3, 2, 0x80, 4, 2, 0, 0, 0,  //
                                        0x80, 2, 1, 0x80, 3, 1, 0x80, 4, 1, 0, 0, 0}));
  SelectObject(mem, kept);
  DeleteObject(bmp);
  DeleteDC(mem);
  DeleteDC(hdc);
}

// The single source pixel is spread over all four destination pixels before the AND, so each of
// them becomes 0x123456 & 0x0F0F0F = 0x020406.
TEST_F(GdiTest, StretchBltWithOtherRasterOperations) {
  MemBitmap src(1, 1, false, 0x0F0F0F), dst(2, 2, false, 0x123456);
  EXPECT_EQ(StretchBlt(dst.dc, 0, 0, 2, 2, src.dc, 0, 0, 1, 1, SRCAND), 1);
  EXPECT_EQ(dst.S().pixels, (xp::platform::PixelVector(4, 0x020406)));
  // Deleting a context lets its bitmap go.
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP b = CreateColorBitmap(1, 1);
  SelectObject(dc, b);
  EXPECT_EQ(DeleteObject(b), 0);
  DeleteDC(dc);
  // Deleting the context released the bitmap but did not delete it. The caller still owns it, and
  // this deletion is the one that succeeds.
  EXPECT_EQ(DeleteObject(b), 1);
}

}  // namespace
