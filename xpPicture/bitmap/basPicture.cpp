// SPDX-License-Identifier: MIT
#include "xpPicture/bitmap/basPicture.h"

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"

namespace xp::basPicture {

using namespace xp::platform;

// Turns pixel arrays into bitmaps and draws them into a box object, with helpers for unit
// conversion and colour replacement. The work passes through the globals below, so order matters:
// an InitColorTable function fills the table for indexed pixels, a CreateBitmap function completes
// the header and leaves its result in CurrentBitmap, and DrawBitmap stretches that into the target
// and deletes it. DrawnRows does the same sizing for a target that already holds its pixels.
// Because the state is shared, the steps for two pictures must not be interleaved.
BitmapInfoN<2> BitmapInfo1{};
BitmapInfoN<16> BitmapInfo4{};
BitmapInfoN<256> BitmapInfo8{};
BitmapInfoN<0> BitmapInfo24{};
BitmapInfoN<0> BitmapInfo32{};
// The bitmap waiting to be drawn, owned here; 0 means none. It lives until DrawInto deletes it or
// SetCurrentBitmap replaces it.
HBITMAP CurrentBitmap = 0;

namespace {

// Takes red, green, blue, while RGBQUAD stores blue first.
constexpr RGBQUAD Quad(uint8_t r, uint8_t g, uint8_t b) { return RGBQUAD{b, g, r, 0}; }

// Entry i of a table from triple i of the palette; entries past its end black.
template <int N>
void FillFromPalette(BitmapInfoN<N>& info, const rt::ByteArray& palette, int entries) {
  // Whole triples only: a palette of 50 bytes gives 16 entries and its last two bytes are ignored.
  const size_t triples = palette.size() / 3;
  const uint8_t* p = palette.data();
  for (int i = 0; i < entries; ++i)
    info.bmiColors[i] = static_cast<size_t>(i) < triples ? Quad(p[3 * i], p[3 * i + 1], p[3 * i + 2]) : Quad(0, 0, 0);
}

template <int N>
void FillHeader(BitmapInfoN<N>& info, int32_t width, int32_t height, int16_t topDown, uint16_t bits,
                uint32_t clrUsed) {
  // Clearing the header first leaves the compression at 0, which is BI_RGB, and drops values from
  // the previous picture. The colour table is not touched.
  info.bmiHeader = BITMAPINFOHEADER{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height marks a DIB whose first row is the top one: 100 becomes -100 for any nonzero
  // topDown.
  info.bmiHeader.biHeight = topDown != 0 ? rt::Sub<int32_t>(0, height) : height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = bits;
  info.bmiHeader.biClrUsed = clrUsed;
}

// CreateDIBitmap on the screen's context with the header and table of `info`;
// a buffer given to keep becomes the bitmap's own instead of being copied, for
// its one draw (DrawBitmap deletes it after).
template <int N, class Pixels>
HBITMAP CreateFromInfo(const BitmapInfoN<N>& info, Pixels&& pixels) {
  // A full BITMAPINFO is built because BitmapInfoN<0> brings no colours of its own; for N > 0 its
  // table is copied in behind the header.
  BITMAPINFO full{};
  full.bmiHeader = info.bmiHeader;
  if constexpr (N > 0) std::memcpy(full.bmiColors, info.bmiColors, sizeof(RGBQUAD) * N);
  const HDC screen = GetDC(0);
  HBITMAP bitmap = 0;
  // Pixels deduces to plain rt::ByteArray only when the caller passes an rvalue. An lvalue deduces
  // to a reference and takes the copying branch, so a caller's array is not emptied by surprise.
  if constexpr (std::is_same_v<Pixels, rt::ByteArray>)
    bitmap = CreateDIBitmap(screen, &full.bmiHeader, std::move(pixels.vec()), &full, DIB_RGB_COLORS, true);
  else
    bitmap = CreateDIBitmap(screen, &full.bmiHeader, CBM_INIT, pixels.data(), pixels.size(), &full, DIB_RGB_COLORS);
  ReleaseDC(0, screen);
  return bitmap;
}

// A new bitmap replaces one that was never drawn, which would leak otherwise.
void SetCurrentBitmap(HBITMAP bitmap) {
  // The comparison keeps a bitmap from being deleted while it is stored again. Passing 0 deletes
  // the waiting one and leaves none.
  if (CurrentBitmap != 0 && CurrentBitmap != bitmap) DeleteObject(CurrentBitmap);
  CurrentBitmap = bitmap;
}

template <int N, class Pixels>
void CreateIndexed(const char* name, BitmapInfoN<N>& info, uint16_t bits, Pixels&& pixels, int32_t width,
                   int32_t height, int16_t topDown, int32_t count) {
  // Starts at 0, so storing it without a created bitmap just clears the waiting one.
  HBITMAP bitmap = 0;
  Procedure p(name, kKindModule, kModule);
  // The header must be complete before CreateFromInfo copies it. The colours are taken as they
  // stand, so the matching table has to be filled before this call.
  XP_STEP(p, FillHeader(info, width, height, topDown, bits, static_cast<uint32_t>(count)));
  XP_STEP(p, bitmap = CreateFromInfo(info, std::forward<Pixels>(pixels)));
  XP_STEP(p, SetCurrentBitmap(bitmap));
}

template <class Pixels>
void Create24(Pixels&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int16_t iFormat) {
  HBITMAP bitmap = 0;
  Procedure p("CreateBitmap_24", kKindModule, kModule);
  // Format 0 means 32 bits per pixel and 1 means 24. With any other value nothing is created and
  // CurrentBitmap keeps what it held.
  if (iFormat == 0) {
    XP_STEP(p, FillHeader(BitmapInfo32, lWidth, lHeight, iTopDown, 32, 0));
    XP_STEP(p, bitmap = CreateFromInfo(BitmapInfo32, std::forward<Pixels>(bPixels)));
    XP_STEP(p, SetCurrentBitmap(bitmap));
  } else if (iFormat == 1) {
    XP_STEP(p, FillHeader(BitmapInfo24, lWidth, lHeight, iTopDown, 24, 0));
    XP_STEP(p, bitmap = CreateFromInfo(BitmapInfo24, std::forward<Pixels>(bPixels)));
    XP_STEP(p, SetCurrentBitmap(bitmap));
  }
}

// The first `entries` levels of a grey ramp into a table.
template <int N>
void CopyGrey(BitmapInfoN<N>& info, const rt::ByteArray& grey, int entries) {
  // Asks for the whole range of entries * 3 bytes at once, multiplied in 64 bits; the loop's
  // second bound keeps the writes inside the table.
  const uint8_t* g = grey.Span(0, int64_t{entries} * 3);
  for (int i = 0; i < entries && i < N; ++i) info.bmiColors[i] = Quad(g[3 * i], g[3 * i + 1], g[3 * i + 2]);
}

double Number(const rt::ObjectRef& o, const char* name) { return rt::GetProperty(o, name).ToDouble(); }
HDC DcOf(const rt::ObjectRef& o, const char* name) {
  return static_cast<HDC>(rt::GetProperty(o, name).ToLong());
}

// Releases a context made by CreateDC, whatever is left of it.
void ReleaseContext(HDC& dc, HBITMAP& bitmap, HBITMAP& previous) {
  // The former bitmap has to go back in first, since GDI does not delete a bitmap that is still
  // selected into a context.
  if (dc != 0 && previous != 0) SelectObject(dc, previous);
  if (bitmap != 0) DeleteObject(bitmap);
  if (dc != 0) DeleteDC(dc);
  // Zeroed handles turn a second call into a no-op.
  dc = bitmap = previous = 0;
}

// Holds the two contexts of a replacement, so that a failing step that ends
// the procedure early still gives them back.
struct ContextGuard {
  HDC dc = 0;
  HBITMAP bitmap = 0, previous = 0;
  ~ContextGuard() { ReleaseContext(dc, bitmap, previous); }
};

}  // namespace

void InitColorTable_1(int16_t iMode) {
  Procedure p("InitColorTable_1", kKindModule, kModule);
  XP_STEP(p, {
    switch (iMode) {
      // Mode 0 makes a 0 bit white and a 1 bit black, mode 1 the reverse; any other mode makes
      // both black.
      case 0:
        BitmapInfo1.bmiColors[0] = Quad(255, 255, 255);
        BitmapInfo1.bmiColors[1] = Quad(0, 0, 0);
        break;
      case 1:
        BitmapInfo1.bmiColors[0] = Quad(0, 0, 0);
        BitmapInfo1.bmiColors[1] = Quad(255, 255, 255);
        break;
      default:
        BitmapInfo1.bmiColors[0] = Quad(0, 0, 0);
        BitmapInfo1.bmiColors[1] = Quad(0, 0, 0);
        break;
    }
  });
}

void InitColorTable_1Palette(const rt::ByteArray& bPalette) {
  Procedure p("InitColorTable_1Palette", kKindModule, kModule);
  // A palette of any other size than two entries gives the entries it has,
  // missing ones black; only an empty palette gives black and white.
  if (bPalette.empty()) {
    XP_STEP(p, InitColorTable_1(1));
    return;
  }
  // A palette of three bytes, for instance, sets entry 0 to its colour and entry 1 to black.
  XP_STEP(p, FillFromPalette(BitmapInfo1, bPalette, 2));
}

void InitColorTable_4(const rt::ByteArray& bPalette) {
  Procedure p("InitColorTable_4", kKindModule, kModule);
  XP_STEP(p, FillFromPalette(BitmapInfo4, bPalette, 16));
}

void InitColorTable_8(const rt::ByteArray& bPalette) {
  Procedure p("InitColorTable_8", kKindModule, kModule);
  XP_STEP(p, FillFromPalette(BitmapInfo8, bPalette, 256));
}

rt::ByteArray InitColorTable_Grey(int16_t iBitDepth, int16_t iFlag) {
  rt::ByteArray result;
  int32_t n = 0;
  uint8_t step = 0;
  rt::ByteArray grey;
  Procedure p("InitColorTable_Grey", kKindModule, kModule);
  // No sample is deeper than 16 bits; a deeper ramp would only exhaust memory.
  XP_STEP_R(p, result, if (iBitDepth > 16) rt::Raise(rt::errInvalidCall));
  // Depth 4 gives 16 levels. Depth 16 is held to 256, as the ramp has 8-bit entries.
  XP_STEP_R(p, result, n = iBitDepth == 16 ? 256 : rt::RoundTo<int32_t>(std::pow(2.0, iBitDepth)));
  // Spreads the levels over 0..255: the step is 255 for 1 bit, 85 for 2, 17 for 4 and 1 for 8, so
  // in these cases the last level is exactly 255.
  XP_STEP_R(p, result, step = rt::RoundTo<uint8_t>(rt::Div(255.0, rt::Sub<int32_t>(n, 1))));
  XP_STEP_R(p, result, {
    grey.ReDim(static_cast<size_t>(rt::Mul<int32_t>(n, 3)));
    uint8_t* g = grey.Span(0, int64_t{n} * 3);
    for (int32_t i = 0; i < n; ++i) g[3 * i] = g[3 * i + 1] = g[3 * i + 2] = static_cast<uint8_t>(i * step);
  });
  // The flag sends 1-bit and 4-bit ramps to the 8-bit table. Two bits go there regardless, as
  // there is no table of that depth. One bit without the flag, and depths not listed such as 16,
  // change no table; the caller just gets the ramp.
  XP_STEP_R(p, result, {
    const bool flag = iFlag != 0;
    switch (iBitDepth) {
      case 1:
        if (flag) CopyGrey(BitmapInfo8, grey, 2);
        break;
      case 2: CopyGrey(BitmapInfo8, grey, 4); break;
      case 4:
        if (flag) CopyGrey(BitmapInfo8, grey, 16);
        else CopyGrey(BitmapInfo4, grey, 16);
        break;
      case 8: CopyGrey(BitmapInfo8, grey, 256); break;
      default: break;
    }
  });
  XP_STEP_R(p, result, result = std::move(grey));
  return result;
}

void CreateBitmap_1(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                    int32_t lColorCount) {
  CreateIndexed("CreateBitmap_1", BitmapInfo1, 1, bPixels, lWidth, lHeight, iTopDown, lColorCount);
}
// The rvalue overloads give up the array: its buffer can become the bitmap's own, so the caller
// must not rely on its contents afterwards.
void CreateBitmap_1(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int32_t lColorCount) {
  CreateIndexed("CreateBitmap_1", BitmapInfo1, 1, std::move(bPixels), lWidth, lHeight, iTopDown, lColorCount);
}

void CreateBitmap_4(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                    int32_t lColorCount) {
  CreateIndexed("CreateBitmap_4", BitmapInfo4, 4, bPixels, lWidth, lHeight, iTopDown, lColorCount);
}
void CreateBitmap_4(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int32_t lColorCount) {
  CreateIndexed("CreateBitmap_4", BitmapInfo4, 4, std::move(bPixels), lWidth, lHeight, iTopDown, lColorCount);
}

void CreateBitmap_8(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                    int32_t lColorCount) {
  CreateIndexed("CreateBitmap_8", BitmapInfo8, 8, bPixels, lWidth, lHeight, iTopDown, lColorCount);
}
void CreateBitmap_8(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int32_t lColorCount) {
  CreateIndexed("CreateBitmap_8", BitmapInfo8, 8, std::move(bPixels), lWidth, lHeight, iTopDown, lColorCount);
}

void CreateBitmap_24(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                     int16_t iFormat) {
  Create24(bPixels, lWidth, lHeight, iTopDown, iFormat);
}
void CreateBitmap_24(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int16_t iFormat) {
  Create24(std::move(bPixels), lWidth, lHeight, iTopDown, iFormat);
}

namespace {

// DrawBitmap's steps; `drawn`: the picture's pixels are in the target
// already, so it is neither cleared nor drawn into.
void DrawInto(int32_t lWidth, int32_t lHeight, const rt::ObjectRef& oTarget, int16_t iSizeToPicture, int32_t lX,
              int32_t lY, int16_t SetToBG, bool drawn) {
  PointPair twips, dest;
  Procedure p("DrawBitmap", kKindModule, kModule);
  if (!drawn) XP_STEP(p, rt::CallMethod(oTarget, "Cls"));
  // Mode 1 is twips, so the sizes set below and the comparison of Height with ScaleHeight use one
  // unit.
  XP_STEP(p, rt::PutProperty(oTarget, "ScaleMode", rt::Variant(int16_t{1})));
  // Only -1, the Basic True, resizes the box; other nonzero values do not. With SetToBG set the
  // size is left alone as well.
  if (iSizeToPicture == -1) {
    XP_STEP(p, twips = PixelToTwips(lWidth, lHeight));
    if (SetToBG == 0) {
      XP_STEP(p, rt::PutProperty(oTarget, "Height", rt::Variant(twips.y)));
      XP_STEP(p, rt::PutProperty(oTarget, "Width", rt::Variant(twips.x)));
    }
  }
  if (SetToBG != 0) {
    // As a background the picture keeps its own size, so the blit does not stretch.
    dest = {lWidth, lHeight};
  } else {
    bool border = false;
    // An outer height that differs from the inner one is taken as a sign of a border.
    XP_STEP(p, border = Number(oTarget, "Height") != Number(oTarget, "ScaleHeight"));
    if (border) {
      // Must be read before the box grows. With Height 1500, ScaleHeight 1440 and 15 twips per
      // pixel, dest.y is 100 and Height then becomes 1560, so the inner area reaches the former
      // outer size.
      XP_STEP(p, dest = Twipstopixel(rt::RoundTo<int32_t>(Number(oTarget, "Width")),
                                     rt::RoundTo<int32_t>(Number(oTarget, "Height"))));
      XP_STEP(p, {
        const double h = Number(oTarget, "Height");
        rt::PutProperty(oTarget, "Height", rt::Variant(h + (h - Number(oTarget, "ScaleHeight"))));
      });
      XP_STEP(p, {
        const double w = Number(oTarget, "Width");
        rt::PutProperty(oTarget, "Width", rt::Variant(w + (w - Number(oTarget, "ScaleWidth"))));
      });
    } else {
      // Mode 3 is pixels, so the inner size can be read without conversion. The target stays in
      // this mode after the draw.
      XP_STEP(p, rt::PutProperty(oTarget, "ScaleMode", rt::Variant(int16_t{3})));
      XP_STEP(p, dest = {rt::RoundTo<int32_t>(Number(oTarget, "ScaleWidth")),
                         rt::RoundTo<int32_t>(Number(oTarget, "ScaleHeight"))});
    }
  }
  if (drawn) {
    // What a creator and this draw would leave: no bitmap waiting.
    XP_STEP(p, SetCurrentBitmap(0));
  } else if (CurrentBitmap != 0) {
    HDC target = 0, mem = 0;
    XP_STEP(p, target = DcOf(oTarget, "hdc"));
    XP_STEP(p, mem = CreateCompatibleDC(target));
    XP_STEP(p, SelectObject(mem, CurrentBitmap));
    XP_STEP(p, StretchBlt(target, lX, lY, dest.x, dest.y, mem, 0, 0, lWidth, lHeight, SRCCOPY));
    // The context goes before the bitmap, because CurrentBitmap is still selected into it and
    // could not be deleted otherwise.
    XP_STEP(p, DeleteDC(mem));
    XP_STEP(p, DeleteObject(CurrentBitmap));
    // Without this the next creator would delete the same handle again.
    XP_STEP(p, CurrentBitmap = 0);
  }
  // Runs in both modes: what the target now shows as its Image also becomes its Picture.
  XP_STEP(p, rt::PutPropertyRef(oTarget, "Picture", rt::GetProperty(oTarget, "Image")));
}

}  // namespace

void DrawBitmap(int32_t lWidth, int32_t lHeight, const rt::ObjectRef& oTarget, int16_t iSizeToPicture, int32_t lX,
                int32_t lY, int16_t SetToBG) {
  DrawInto(lWidth, lHeight, oTarget, iSizeToPicture, lX, lY, SetToBG, false);
}

void DrawnRows(int32_t lWidth, int32_t lHeight, const rt::ObjectRef& oTarget, int16_t iSizeToPicture, int32_t lX,
               int32_t lY, int16_t SetToBG) {
  // The target is still resized and its Picture set, and a bitmap left waiting is deleted undrawn.
  DrawInto(lWidth, lHeight, oTarget, iSizeToPicture, lX, lY, SetToBG, true);
}

PointPair PixelToTwips(int32_t lX, int32_t lY) {
  PointPair result;
  Procedure p("PixelToTwips", kKindModule, kModule);
  // The factor is rounded to a whole number before multiplying: 10 pixels at 15 twips give 150.
  XP_STEP_R(p, result, result.x = rt::Mul<int32_t>(lX, rt::RoundTo<int32_t>(TwipsPerPixelX())));
  XP_STEP_R(p, result, result.y = rt::Mul<int32_t>(lY, rt::RoundTo<int32_t>(TwipsPerPixelY())));
  return result;
}

PointPair Twipstopixel(int32_t lX, int32_t lY) {
  PointPair result;
  Procedure p("Twipstopixel", kKindModule, kModule);
  // Unlike PixelToTwips, this divides by the unrounded factor and rounds the result: 1507 / 15
  // gives 100.
  XP_STEP_R(p, result, result.x = rt::RoundTo<int32_t>(rt::Div(lX, TwipsPerPixelX())));
  XP_STEP_R(p, result, result.y = rt::RoundTo<int32_t>(rt::Div(lY, TwipsPerPixelY())));
  return result;
}

void ReplaceColor(const rt::ObjectRef& oBox, int32_t FindColor, int32_t ReplaceColor) {
  int32_t w = 0, h = 0;
  HDC box = 0;
  ContextGuard mask, colour;
  HBRUSH brush = 0;
  Boolean made = False;
  RECT rect{};
  Procedure p("ReplaceColor", kKindModule, kModule);
  // Takes ScaleWidth as twips, so the box should be in that scale mode. Integer division drops a
  // partial pixel: 1510 / 15 gives 100.
  XP_STEP(p, w = rt::IntDiv<int32_t>(rt::RoundTo<int32_t>(Number(oBox, "ScaleWidth")),
                                     rt::RoundTo<int32_t>(TwipsPerPixelX())));
  XP_STEP(p, h = rt::IntDiv<int32_t>(rt::RoundTo<int32_t>(Number(oBox, "ScaleHeight")),
                                     rt::RoundTo<int32_t>(TwipsPerPixelY())));
  rect = RECT{0, 0, w, h};
  XP_STEP(p, made = CreateDC(oBox, w, h, mask.dc, mask.bitmap, mask.previous, True));
  if (!IsTrue(made)) return;
  XP_STEP(p, made = CreateDC(oBox, w, h, colour.dc, colour.bitmap, colour.previous, False));
  if (!IsTrue(made)) return;  // the guard releases the mask context
  XP_STEP(p, box = DcOf(oBox, "hDC"));
  // In a blit from colour to monochrome, pixels of the source's background colour become 1 and
  // others 0. Setting it to FindColor makes the next copy a mask of the pixels to replace.
  XP_STEP(p, SetBkColor(box, static_cast<COLORREF>(FindColor)));
  XP_STEP(p, BitBlt(mask.dc, 0, 0, w, h, box, 0, 0, SRCCOPY));
  XP_STEP(p, brush = CreateSolidBrush(static_cast<COLORREF>(ReplaceColor)));
  XP_STEP(p, FillRect(colour.dc, &rect, brush));
  XP_STEP(p, DeleteObject(brush));
  // The colour context was filled with the new colour; the mask now keeps it at the found pixels
  // and turns the rest black.
  XP_STEP(p, BitBlt(colour.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND));
  XP_STEP(p, brush = CreateSolidBrush(0xFFFFFF));
  XP_STEP(p, FillRect(mask.dc, &rect, brush));
  XP_STEP(p, DeleteObject(brush));
  // Over a white fill, XOR with the box inverts the mask: found pixels become 0, others 1. The box
  // must still have FindColor as its background colour here.
  XP_STEP(p, BitBlt(mask.dc, 0, 0, w, h, box, 0, 0, SRCINVERT));
  // From here the mask's ones turn white when copied to the box, so the AND below keeps those
  // pixels. Its zeros take the box's text colour, which has to be black to blank the found pixels.
  XP_STEP(p, SetBkColor(box, 0xFFFFFF));
  XP_STEP(p, BitBlt(box, 0, 0, w, h, mask.dc, 0, 0, SRCAND));
  // The found pixels are black in the box and the others black in the colour context, so OR joins
  // the two without mixing.
  XP_STEP(p, BitBlt(box, 0, 0, w, h, colour.dc, 0, 0, SRCPAINT));
  XP_STEP(p, rt::CallMethod(oBox, "Refresh"));
  // Each handle is zeroed in the same step that releases it, so the guards do not release it twice
  // at the end.
  XP_STEP(p, SelectObject(colour.dc, colour.previous); colour.previous = 0);
  XP_STEP(p, DeleteObject(colour.bitmap); colour.bitmap = 0);
  XP_STEP(p, DeleteDC(colour.dc); colour.dc = 0);
  XP_STEP(p, SelectObject(mask.dc, mask.previous); mask.previous = 0);
  XP_STEP(p, DeleteObject(mask.bitmap); mask.bitmap = 0);
  XP_STEP(p, DeleteDC(mask.dc); mask.dc = 0);
}

Boolean CreateDC(const rt::ObjectRef& oBox, int32_t lWidth, int32_t lHeight, HDC& hDC, HBITMAP& hBitmap,
                 HBITMAP& hPrevBitmap, Boolean bScreen) {
  Boolean result = False;
  Procedure p("CreateDC", kKindModule, kModule);
  XP_STEP_R(p, result, hDC = IsTrue(bScreen) ? CreateCompatibleDC(0) : CreateCompatibleDC(DcOf(oBox, "hDC")));
  if (hDC == 0) return result;
  // A fresh memory context holds a monochrome bitmap, so one made compatible with it has one bit
  // per pixel, as the mask needs. The other branch asks the box's context and gets its colour
  // format.
  XP_STEP_R(p, result,
            hBitmap = IsTrue(bScreen) ? CreateCompatibleBitmap(hDC, lWidth, lHeight)
                                      : CreateCompatibleBitmap(DcOf(oBox, "hDC"), lWidth, lHeight));
  // On failure the context is given back and hDC is 0, leaving the caller nothing to release.
  if (hBitmap == 0) {
    XP_STEP_R(p, result, DeleteDC(hDC));
    XP_STEP_R(p, result, hDC = 0);
    return result;
  }
  // On success the caller owns both handles and must select hPrevBitmap back before deleting
  // hBitmap.
  XP_STEP_R(p, result, hPrevBitmap = SelectObject(hDC, hBitmap));
  result = True;
  return result;
}

}  // namespace xp::basPicture
