// SPDX-License-Identifier: MIT
#pragma once
// Shared pieces of the software GDI: the resolved view of a context that the
// blits draw through, and the DIB row decoder that bitmaps and BMP files share.
#include <array>
#include <cstddef>
#include <memory>
#include <vector>
#include <cstdint>
#include <cstring>
#include <span>

#include "xpPicture/platform/gdi/Gdi.h"

namespace xp::platform::gdi {

// What a blit needs of a context, looked up once per call.
struct DcView {
  SurfaceRef pixels;  // keeps the memory alive for the call
  bool mono = false;
  COLORREF bk = 0xFFFFFF;
  COLORREF text = 0;
  COLORREF brush = 0xFFFFFF;
};
// `use`: how the caller uses the pixels (their owner is asked first, see CreateSurfaceDC).
bool ViewOf(HDC hdc, DcView& view, const SurfaceUse& use);
inline bool ViewOf(HDC hdc, DcView& view, bool write = false) { return ViewOf(hdc, view, SurfaceUse{write, {}}); }
// The size of the pixels a context draws into, none of them made for it.
bool DcSize(HDC hdc, int32_t& width, int32_t& height);
// Whether the context's pixels are one colour not yet made (see CreateSurfaceDC).
bool DcSolid(HDC hdc, uint32_t& pixel);

// Monochrome pixels are stored as black and white.
inline constexpr uint32_t kWhite = 0x00FFFFFF;
// A colour realised on a monochrome bitmap: the nearer of black and white.
constexpr uint32_t MonoOfPixel(uint32_t p) noexcept {
  const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (r * 299 + g * 587 + b * 114) >= 128000 ? kWhite : 0;
}
// A colour as the pixels of the DC hold it (the top byte is ignored).
inline uint32_t PixelOn(const DcView& view, COLORREF color) noexcept {
  const uint32_t p = PixelFromColorRef(color);
  return view.mono ? MonoOfPixel(p) : p;
}

// Bytes that a DIB of this header needs (rows padded to 4 bytes), or 0 for a
// header that is not supported (depth, compression, sizes).
size_t DibImageBytes(const BITMAPINFOHEADER& h) noexcept;
// Decodes the rows of a DIB into `out` (sized by the caller to the header's
// width and |height|). `colors` is the colour table as far as it exists.
// False, with `out` untouched, when the buffer is short or the header unsupported.
bool DecodeDib(const BITMAPINFOHEADER& h, std::span<const RGBQUAD> colors, const uint8_t* bits, size_t cbBits,
               Surface& out);
// The number of colour-table entries a header uses (biClrUsed, 0 meaning all).
uint32_t DibColorCount(const BITMAPINFOHEADER& h) noexcept;
// The table as pixels, entries past `colors` black.
void DibColorTable(const BITMAPINFOHEADER& h, std::span<const RGBQUAD> colors, std::array<uint32_t, 256>& lut);
// The bytes of picture row `row` (0 the top) of a DIB whose size DibImageBytes accepted.
const uint8_t* DibRow(const BITMAPINFOHEADER& h, const uint8_t* bits, int32_t row) noexcept;
// Pixels x0 .. x0 + n - 1 of one DIB row into `d`.
void DecodeDibRow(uint16_t bitCount, const std::array<uint32_t, 256>& lut, const uint8_t* row, int32_t x0, int32_t n,
                  uint32_t* d);

// n pixels as 24-bit DIB bytes (blue, green, red) and back. The bytes
// after the 3 n are left as they are. Four pixels a step where the
// processor can shuffle bytes.
void PackRow24(const uint32_t* __restrict s, int32_t n, uint8_t* __restrict d) noexcept;
void UnpackRow24(const uint8_t* __restrict s, int32_t n, uint32_t* __restrict d) noexcept;

// A colour DIB that keeps its rows as given until its pixels are first
// used: a plain copy into a context draws them straight from the rows.
struct PendingDib {
  BITMAPINFOHEADER header;  // BI_RGB, a size DibImageBytes accepts
  std::array<uint32_t, 256> lut;
  std::vector<uint8_t> bits;
  bool drawnOnce = false;         // see CreateDIBitmap
  mutable bool drawn = false;     // its one copy has given the rows back
};
using PendingDibRef = std::shared_ptr<const PendingDib>;
HBITMAP NewPendingBitmap(PendingDibRef dib);
// The waiting DIB of the bitmap selected into a memory context; null when
// there is none (or its pixels exist already).
PendingDibRef PendingDibOf(HDC hdc);

// Largest bitmap the GDI makes, in pixels.
inline constexpr int64_t kMaxPixels = int64_t{1} << 28;

// The handle table's side of the DIB and picture units.
HBITMAP NewBitmap(SurfaceRef pixels, bool mono);
bool BitmapPixels(HBITMAP h, SurfaceRef& pixels, bool& mono);
bool DcIsMono(HDC hdc, bool& mono);

// Pictures count themselves here so that LiveGdiObjects can report them.
void CountPicture(int delta) noexcept;

}  // namespace xp::platform::gdi
