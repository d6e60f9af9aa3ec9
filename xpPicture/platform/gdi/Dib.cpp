// SPDX-License-Identifier: MIT
// Device-independent bitmaps: CreateDIBitmap and GetDIBits.
#include <algorithm>
#include <array>
#include <cstring>

#include "xpPicture/platform/gdi/GdiInternal.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define OMBRIX_ROW24_SSSE3 1
#endif

namespace xp::platform {
namespace gdi {
namespace {

// One pixel at a time: each moves as one 4-byte word whose spare byte is
// the next pixel's and is written again with it; the last goes byte by byte.
void PackRow24Plain(const uint32_t* __restrict s, int32_t x, int32_t n, uint8_t* __restrict d) noexcept {
  for (; x + 1 < n; ++x) std::memcpy(d + 3 * static_cast<size_t>(x), s + x, 4);
  for (; x < n; ++x) {
    d[3 * x] = static_cast<uint8_t>(s[x]);
    d[3 * x + 1] = static_cast<uint8_t>(s[x] >> 8);
    d[3 * x + 2] = static_cast<uint8_t>(s[x] >> 16);
  }
}
void UnpackRow24Plain(const uint8_t* __restrict s, int32_t x, int32_t n, uint32_t* __restrict d) noexcept {
  for (; x + 1 < n; ++x) {
    uint32_t v;
    std::memcpy(&v, s + 3 * static_cast<size_t>(x), 4);
    d[x] = v & 0x00FFFFFF;
  }
  for (; x < n; ++x) d[x] = (uint32_t{s[3 * x + 2]} << 16) | (uint32_t{s[3 * x + 1]} << 8) | s[3 * x];
}

#ifdef OMBRIX_ROW24_SSSE3
// Four pixels a step, as long as a 16-byte access stays inside the 3 n bytes.
[[gnu::target("ssse3")]] void PackRow24Ssse3(const uint32_t* __restrict s, int32_t n, uint8_t* __restrict d) noexcept {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t x = 0;
  for (; 3 * int64_t{x} + 16 <= 3 * int64_t{n}; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * static_cast<size_t>(x)), _mm_shuffle_epi8(p, pack));
  }
  PackRow24Plain(s, x, n, d);
}
[[gnu::target("ssse3")]] void UnpackRow24Ssse3(const uint8_t* __restrict s, int32_t n, uint32_t* __restrict d) noexcept {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  int32_t x = 0;
  for (; 3 * int64_t{x} + 16 <= 3 * int64_t{n}; x += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * static_cast<size_t>(x)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), _mm_shuffle_epi8(p, spread));
  }
  UnpackRow24Plain(s, x, n, d);
}
bool HaveSsse3() noexcept {
  static const bool have = __builtin_cpu_supports("ssse3");
  return have;
}
#endif

bool DepthOk(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
// words, so 16 bytes. The product is taken in 64 bits because width times depth can pass 32.
size_t Stride(int32_t width, uint16_t bits) {
  return static_cast<size_t>((int64_t{width} * bits + 31) / 32 * 4);
}

int32_t AbsHeight(int32_t h) { return h < 0 ? -h : h; }

}  // namespace

void PackRow24(const uint32_t* __restrict s, int32_t n, uint8_t* __restrict d) noexcept {
#ifdef OMBRIX_ROW24_SSSE3
  if (HaveSsse3()) return PackRow24Ssse3(s, n, d);
#endif
  PackRow24Plain(s, 0, n, d);
}

void UnpackRow24(const uint8_t* __restrict s, int32_t n, uint32_t* __restrict d) noexcept {
#ifdef OMBRIX_ROW24_SSSE3
  if (HaveSsse3()) return UnpackRow24Ssse3(s, n, d);
#endif
  UnpackRow24Plain(s, 0, n, d);
}

// Depths above 8 bits have no table to count. For the others a used count of 0, or one too large
// for the depth, means the full table: at 4 bits, 0 and 20 both give 16, while 10 stays 10.
uint32_t DibColorCount(const BITMAPINFOHEADER& h) noexcept {
  if (h.biBitCount > 8) return 0;
  const uint32_t all = 1u << h.biBitCount;
  return (h.biClrUsed == 0 || h.biClrUsed > all) ? all : h.biClrUsed;
}

// Bytes the pixel rows take, or 0 for a header that is refused; callers treat 0 as failure. Depth,
// sign and size are settled here, and the row functions rely on that without checking again.
size_t DibImageBytes(const BITMAPINFOHEADER& h) noexcept {
  // INT32_MIN is refused because its absolute value does not fit in 32 bits, and AbsHeight is
  // called right after.
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !DepthOk(h.biBitCount) ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return 0;
  const int32_t height = AbsHeight(h.biHeight);
  if (int64_t{h.biWidth} * height > kMaxPixels) return 0;
  return Stride(h.biWidth, h.biBitCount) * static_cast<size_t>(height);
}

// Entries become 0x00RRGGBB pixels: red 255, green 128, blue 0 gives 0x00FF8000. The table has 256
// entries with the unused ones black, so any index of up to 8 bits can be looked up without a
// range check.
void DibColorTable(const BITMAPINFOHEADER& h, std::span<const RGBQUAD> colors, std::array<uint32_t, 256>& lut) {
  lut.fill(0);
  const uint32_t count = std::min<uint32_t>(DibColorCount(h), static_cast<uint32_t>(colors.size()));
  for (uint32_t i = 0; i < count; ++i)
    lut[i] = (uint32_t{colors[i].rgbRed} << 16) | (uint32_t{colors[i].rgbGreen} << 8) | colors[i].rgbBlue;
}

// Rows are asked for from the top of the image. A positive height means they are stored bottom-up:
// with height 10, row 0 is stored row 9, with height -10 it is stored row 0.
const uint8_t* DibRow(const BITMAPINFOHEADER& h, const uint8_t* bits, int32_t row) noexcept {
  const int32_t height = AbsHeight(h.biHeight);
  return bits + Stride(h.biWidth, h.biBitCount) * static_cast<size_t>(h.biHeight < 0 ? row : height - 1 - row);
}

// Decodes n pixels from column x0 on, where s is the start of the stored row and not of the
// column. BitBlt uses this to decode just the clipped part of a row. The output must not overlap
// the input.
void DecodeDibRow(uint16_t bitCount, const std::array<uint32_t, 256>& lut, const uint8_t* s, int32_t x0, int32_t n,
                  uint32_t* __restrict d) {
  switch (bitCount) {
    case 32:
      s += static_cast<size_t>(x0) * 4;
      std::memcpy(d, s, static_cast<size_t>(n) * 4);
      // The fourth byte of a 32-bit DIB pixel is not colour; it is cleared so that equal colours
      // are equal pixels.
      for (int32_t x = 0; x < n; ++x) d[x] &= 0x00FFFFFF;
      break;
    case 24:
      UnpackRow24(s + static_cast<size_t>(x0) * 3, n, d);
      break;
    case 8:
      for (int32_t x = 0; x < n; ++x) d[x] = lut[s[x0 + x]];
      break;
    case 4:
      for (int32_t x = 0; x < n; ++x) {
        const int32_t c = x0 + x;
        // The left pixel of a pair sits in the high four bits: byte 0xA3 gives index 10 for the
        // even column and 3 for the odd one.
        d[x] = lut[(s[c >> 1] >> ((c & 1) ? 0 : 4)) & 0x0F];
      }
      break;
    case 1:
      for (int32_t x = 0; x < n; ++x) {
        const int32_t c = x0 + x;
        // The leftmost pixel is the highest bit: column 10 is bit 5 of byte 1.
        d[x] = lut[(s[c >> 3] >> (7 - (c & 7))) & 1];
      }
      break;
  }
}

bool DecodeDib(const BITMAPINFOHEADER& h, std::span<const RGBQUAD> colors, const uint8_t* bits, size_t cbBits,
               Surface& out) {
  const size_t need = DibImageBytes(h);
  if (need == 0 || bits == nullptr || cbBits < need) return false;
  const int32_t width = h.biWidth, height = AbsHeight(h.biHeight);
  // The caller provides a surface of exactly the DIB's size; it is not resized here.
  if (out.width != width || out.height != height) return false;
  // Indexed depths go through a full table: missing entries are black.
  std::array<uint32_t, 256> lut;
  DibColorTable(h, colors, lut);
  for (int32_t r = 0; r < height; ++r) DecodeDibRow(h.biBitCount, lut, DibRow(h, bits, r), 0, width, out.Row(r));
  return true;
}

}  // namespace gdi

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, uint32_t init, const void* bits, size_t cbBits,
                       const BITMAPINFO* info, uint32_t usage) {
  if (!header || usage != DIB_RGB_COLORS) return 0;
  bool mono = false;
  // The bitmap's kind follows the device context, not the depth of the DIB: a monochrome context
  // gives a monochrome bitmap even from 24-bit data.
  if (!gdi::DcIsMono(hdc, mono)) return 0;
  const size_t need = gdi::DibImageBytes(*header);
  if (need == 0) return 0;
  // A short buffer is refused before anything is allocated for it.
  if ((init & CBM_INIT) && (bits == nullptr || cbBits < need)) return 0;
  // Without CBM_INIT this all-zero surface is the result.
  auto pixels = std::make_shared<Surface>(header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight, 0);
  if (init & CBM_INIT) {
    // Up to 8 bits the pixels are indexes into info's colour table, so both headers must agree on
    // the depth. Deeper pixels carry their own colour and need no such match.
    if (!info || (header->biBitCount <= 8 && info->bmiHeader.biBitCount != header->biBitCount)) return 0;
    // The table's size is the one the describing header gives.
    const std::span<const RGBQUAD> colors(info->bmiColors, gdi::DibColorCount(info->bmiHeader));
    if (!gdi::DecodeDib(*header, colors, static_cast<const uint8_t*>(bits), cbBits, *pixels)) return 0;
    if (mono)
      for (auto& p : pixels->pixels) p = gdi::MonoOfPixel(p);
  }
  return gdi::NewBitmap(std::move(pixels), mono);
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, std::vector<uint8_t>&& bits, const BITMAPINFO* info,
                       uint32_t usage, bool drawnOnce) {
  bool mono = false;
  if (!header || !info || usage != DIB_RGB_COLORS || !gdi::DcIsMono(hdc, mono)) return 0;
  const size_t need = gdi::DibImageBytes(*header);
  // Monochrome targets and refused buffers go the usual way, with its checks.
  if (mono || need == 0 || bits.size() < need ||
      (header->biBitCount <= 8 && info->bmiHeader.biBitCount != header->biBitCount))
    return CreateDIBitmap(hdc, header, CBM_INIT, bits.data(), bits.size(), info, usage);
  auto dib = std::make_shared<gdi::PendingDib>();
  dib->header = *header;
  gdi::DibColorTable(*header, std::span<const RGBQUAD>(info->bmiColors, gdi::DibColorCount(info->bmiHeader)), dib->lut);
  dib->bits = std::move(bits);
  dib->drawnOnce = drawnOnce;
  return gdi::NewPendingBitmap(std::move(dib));
}

namespace {

// The DIB rows of a w x h bitmap whose pixel (c, r) is pixel (ox + c, oy + r)
// of a source of sw x sh pixels whose row y `rowOf` gives, black outside it.
// The caller checked the header and the buffer.
template <class RowOf>
int32_t WriteDibLines(int32_t sw, int32_t sh, RowOf&& rowOf, int32_t ox, int32_t oy, int32_t w, int32_t h,
                      uint32_t start, uint32_t lines, void* bits, size_t cbBits, BITMAPINFO* info) {
  const BITMAPINFOHEADER& hd = info->bmiHeader;
  const int32_t height = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
  if (start >= static_cast<uint32_t>(height)) return 0;
  const uint32_t count = std::min<uint32_t>(lines, static_cast<uint32_t>(height) - start);
  const size_t stride = gdi::Stride(hd.biWidth, hd.biBitCount);
  if (cbBits / stride < count) return 0;
  // The columns of the bitmap that lie on `pixels`.
  const int64_t c0 = std::max<int64_t>(0, -int64_t{ox});
  const int64_t c1 = std::min<int64_t>({int64_t{hd.biWidth}, int64_t{w}, int64_t{sw} - ox});
  const size_t bpp = hd.biBitCount / 8;
  auto* out = static_cast<uint8_t*>(bits);
  for (uint32_t line = 0; line < count; ++line) {
    // DIB line k counts from the bottom in a bottom-up DIB.
    const int64_t k = int64_t{start} + line;
    const int64_t row = hd.biHeight < 0 ? k : int64_t{height} - 1 - k;
    uint8_t* d = out + stride * line;
    const int64_t sy = row + oy;
    if (row < 0 || row >= h || sy < 0 || sy >= sh || c1 <= c0) {
      std::memset(d, 0, stride);
      continue;
    }
    const uint32_t* s = rowOf(static_cast<int32_t>(sy)) + ox;
    std::memset(d, 0, static_cast<size_t>(c0) * bpp);
    if (bpp == 4) {
      std::memcpy(d + c0 * 4, s + c0, static_cast<size_t>(c1 - c0) * 4);
    } else {
      gdi::PackRow24(s + c0, static_cast<int32_t>(c1 - c0), d + c0 * 3);
    }
    const size_t written = static_cast<size_t>(c1) * bpp;
    std::memset(d + written, 0, stride - written);
  }
  return static_cast<int32_t>(count);
}

// Only 24 and 32 bits can be written, so no colour table has to be filled in, and the rows need
// just the two copy forms.
bool DibOutputOk(const BITMAPINFOHEADER& h) {
  return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biPlanes == 1 && (h.biBitCount == 24 || h.biBitCount == 32) &&
         h.biCompression == BI_RGB && h.biWidth > 0 && h.biHeight != 0 && h.biHeight != INT32_MIN;
}

}  // namespace

int32_t GetDIBits(HDC hdc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits, size_t cbBits,
                  BITMAPINFO* info, uint32_t usage) {
  if (!info || usage != DIB_RGB_COLORS) return 0;
  bool dcMono = false;
  if (!gdi::DcIsMono(hdc, dcMono)) return 0;
  SurfaceRef pixels;
  bool mono = false;
  if (!gdi::BitmapPixels(bitmap, pixels, mono)) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (bits == nullptr) {
    // Describe the bitmap, as Windows does for a null buffer.
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = pixels->width;
    h.biHeight = pixels->height;
    h.biPlanes = 1;
    if (h.biBitCount == 0) h.biBitCount = mono ? 1 : 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = static_cast<uint32_t>(gdi::Stride(pixels->width, h.biBitCount) * pixels->height);
    return pixels->height;
  }
  if (!DibOutputOk(h)) return 0;
  const Surface& px = *pixels;
  return WriteDibLines(px.width, px.height, [&px](int32_t y) { return px.Row(y); }, 0, 0, px.width, px.height, start,
                       lines, bits, cbBits, info);
}

int32_t GetDIBitsOfDC(HDC hdc, int32_t x, int32_t y, void* bits, size_t cbBits, BITMAPINFO* info, uint32_t usage) {
  if (!info || usage != DIB_RGB_COLORS || bits == nullptr || !DibOutputOk(info->bmiHeader)) return 0;
  const int32_t w = info->bmiHeader.biWidth;
  const int32_t h = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
  // The bitmap in between would be refused at this size.
  if (int64_t{w} * h > gdi::kMaxPixels) return 0;
  // Pixels of one colour not yet made are read as that colour, nothing made for them.
  uint32_t solid = 0;
  int32_t sw = 0, sh = 0;
  if (gdi::DcSolid(hdc, solid) && gdi::DcSize(hdc, sw, sh)) {
    // One row of the colour stands for every row: its columns up to the
    // area's last one that lies on the pixels.
    const int64_t last = std::clamp<int64_t>(std::min<int64_t>(int64_t{x} + w, sw), 0, sw);
    const std::vector<uint32_t> row(static_cast<size_t>(std::max<int64_t>(last, 1)), solid);
    return WriteDibLines(sw, sh, [&row](int32_t) { return row.data(); }, x, y, w, h, 0, static_cast<uint32_t>(h),
                         bits, cbBits, info);
  }
  gdi::DcView view;
  if (!gdi::ViewOf(hdc, view)) return 0;
  const Surface& px = *view.pixels;
  return WriteDibLines(px.width, px.height, [&px](int32_t r) { return px.Row(r); }, x, y, w, h, 0,
                       static_cast<uint32_t>(h), bits, cbBits, info);
}

}  // namespace xp::platform
