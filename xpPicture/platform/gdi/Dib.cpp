// Device-independent bitmaps: CreateDIBitmap and GetDIBits.
#include <algorithm>
#include <array>
#include <cstring>

#include "xpPicture/platform/gdi/GdiInternal.h"

namespace xp::platform {
namespace gdi {
namespace {

bool DepthOk(uint16_t bits) { return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32; }

size_t Stride(int32_t width, uint16_t bits) {
  return static_cast<size_t>((int64_t{width} * bits + 31) / 32 * 4);
}

int32_t AbsHeight(int32_t h) { return h < 0 ? -h : h; }

}  // namespace

uint32_t DibColorCount(const BITMAPINFOHEADER& h) noexcept {
  if (h.biBitCount > 8) return 0;
  const uint32_t all = 1u << h.biBitCount;
  return (h.biClrUsed == 0 || h.biClrUsed > all) ? all : h.biClrUsed;
}

size_t DibImageBytes(const BITMAPINFOHEADER& h) noexcept {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || !DepthOk(h.biBitCount) ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return 0;
  const int32_t height = AbsHeight(h.biHeight);
  if (int64_t{h.biWidth} * height > kMaxPixels) return 0;
  return Stride(h.biWidth, h.biBitCount) * static_cast<size_t>(height);
}

bool DecodeDib(const BITMAPINFOHEADER& h, std::span<const RGBQUAD> colors, const uint8_t* bits, size_t cbBits,
               Surface& out) {
  const size_t need = DibImageBytes(h);
  if (need == 0 || bits == nullptr || cbBits < need) return false;
  const int32_t width = h.biWidth, height = AbsHeight(h.biHeight);
  if (out.width != width || out.height != height) return false;
  const size_t stride = Stride(width, h.biBitCount);
  // Indexed depths go through a full table: missing entries are black.
  std::array<uint32_t, 256> lut{};
  const uint32_t count = std::min<uint32_t>(DibColorCount(h), static_cast<uint32_t>(colors.size()));
  for (uint32_t i = 0; i < count; ++i)
    lut[i] = (uint32_t{colors[i].rgbRed} << 16) | (uint32_t{colors[i].rgbGreen} << 8) | colors[i].rgbBlue;
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* s = bits + stride * static_cast<size_t>(h.biHeight < 0 ? r : height - 1 - r);
    uint32_t* d = out.Row(r);
    switch (h.biBitCount) {
      case 32:
        std::memcpy(d, s, static_cast<size_t>(width) * 4);
        for (int32_t x = 0; x < width; ++x) d[x] &= 0x00FFFFFF;
        break;
      case 24:
        for (int32_t x = 0; x < width; ++x, s += 3)
          d[x] = (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
        break;
      case 8:
        for (int32_t x = 0; x < width; ++x) d[x] = lut[s[x]];
        break;
      case 4:
        for (int32_t x = 0; x < width; ++x) d[x] = lut[(s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
      case 1:
        for (int32_t x = 0; x < width; ++x) d[x] = lut[(s[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    }
  }
  return true;
}

}  // namespace gdi

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, uint32_t init, const void* bits, size_t cbBits,
                       const BITMAPINFO* info, uint32_t usage) {
  if (!header || usage != DIB_RGB_COLORS) return 0;
  bool mono = false;
  if (!gdi::DcIsMono(hdc, mono)) return 0;
  const size_t need = gdi::DibImageBytes(*header);
  if (need == 0) return 0;
  // A short buffer is refused before anything is allocated for it.
  if ((init & CBM_INIT) && (bits == nullptr || cbBits < need)) return 0;
  auto pixels = std::make_shared<Surface>(header->biWidth, header->biHeight < 0 ? -header->biHeight : header->biHeight, 0);
  if (init & CBM_INIT) {
    if (!info || (header->biBitCount <= 8 && info->bmiHeader.biBitCount != header->biBitCount)) return 0;
    // The table's size is the one the describing header gives.
    const std::span<const RGBQUAD> colors(info->bmiColors, gdi::DibColorCount(info->bmiHeader));
    if (!gdi::DecodeDib(*header, colors, static_cast<const uint8_t*>(bits), cbBits, *pixels)) return 0;
    if (mono)
      for (auto& p : pixels->pixels) p = gdi::MonoOfPixel(p);
  }
  return gdi::NewBitmap(std::move(pixels), mono);
}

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
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || (h.biBitCount != 24 && h.biBitCount != 32) ||
      h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
    return 0;
  const int32_t height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (start >= static_cast<uint32_t>(height)) return 0;
  const uint32_t count = std::min<uint32_t>(lines, static_cast<uint32_t>(height) - start);
  const size_t stride = gdi::Stride(h.biWidth, h.biBitCount);
  if (cbBits / stride < count) return 0;
  const int32_t cols = std::min(h.biWidth, pixels->width);
  const size_t bpp = h.biBitCount / 8;
  auto* out = static_cast<uint8_t*>(bits);
  for (uint32_t line = 0; line < count; ++line) {
    // DIB line k counts from the bottom in a bottom-up DIB.
    const int64_t k = int64_t{start} + line;
    const int64_t row = h.biHeight < 0 ? k : int64_t{height} - 1 - k;
    uint8_t* d = out + stride * line;
    std::memset(d, 0, stride);
    if (row < 0 || row >= pixels->height) continue;
    const uint32_t* s = pixels->Row(static_cast<int32_t>(row));
    if (bpp == 4) {
      std::memcpy(d, s, static_cast<size_t>(cols) * 4);
    } else {
      for (int32_t x = 0; x < cols; ++x, d += 3) {
        d[0] = static_cast<uint8_t>(s[x]);
        d[1] = static_cast<uint8_t>(s[x] >> 8);
        d[2] = static_cast<uint8_t>(s[x] >> 16);
      }
    }
  }
  return static_cast<int32_t>(count);
}

}  // namespace xp::platform
