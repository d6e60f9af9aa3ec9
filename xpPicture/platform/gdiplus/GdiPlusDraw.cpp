// Graphics objects of GDI+ on the software GDI, and the GIF loader of
// LoadPicture.
#include <cmath>
#include <cstring>
#include <vector>

#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdiplus/GdiPlus.h"
#include "xpPicture/platform/gdiplus/GdiPlusState.h"
#include "xpPicture/platform/runtime/Errors.h"

namespace xp::platform {

using gdiplus::TheState;

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics* graphics) {
  auto& s = TheState();
  if (s.tokens.empty()) return GdiplusNotInitialized;
  if (graphics == nullptr) return InvalidParameter;
  *graphics = 0;
  if (!DCSurface(hdc)) return OutOfMemory;  // what GDI+ answers for a context it cannot use
  uint32_t h = gdiplus::NextHandle(s.graphicsCounter);
  s.graphics[h] = hdc;
  *graphics = h;
  return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics graphics) {
  auto& s = TheState();
  if (s.tokens.empty()) return GdiplusNotInitialized;
  return s.graphics.erase(graphics) ? Ok : InvalidParameter;
}

GpStatus GdipDrawImagePointRect(GpGraphics graphics, GpImage image, float x, float y, float srcx, float srcy,
                                float srcwidth, float srcheight, int32_t srcUnit) {
  auto& s = TheState();
  if (s.tokens.empty()) return GdiplusNotInitialized;
  auto g = s.graphics.find(graphics);
  gif::Image* img = gdiplus::FindImage(image);
  if (g == s.graphics.end() || img == nullptr || srcUnit != UnitPixel) return InvalidParameter;
  for (float v : {x, y, srcx, srcy, srcwidth, srcheight})
    if (!std::isfinite(v) || std::fabs(v) > 1e6f) return InvalidParameter;
  SurfaceRef dst = DCSurface(g->second);
  if (!dst) return Win32Error;
  auto round = [](float v) { return static_cast<int32_t>(std::floor(v + 0.5f)); };
  const int32_t sx = round(srcx), sy = round(srcy);
  // destination = source + offset
  const int32_t ox = round(x) - sx, oy = round(y) - sy;
  // the part inside the source rectangle, the image and, moved, the context
  const int32_t sx0 = std::max({sx, 0, -ox}), sy0 = std::max({sy, 0, -oy});
  const int32_t sx1 = std::min({sx + round(srcwidth), img->Width(), dst->width - ox});
  const int32_t sy1 = std::min({sy + round(srcheight), img->Height(), dst->height - oy});
  if (sx0 >= sx1 || sy0 >= sy1) return Ok;
  const uint32_t* src = img->Pixels();
  const size_t iw = static_cast<size_t>(img->Width());
  for (int32_t r = sy0; r < sy1; ++r) {
    const uint32_t* srow = src + static_cast<size_t>(r) * iw;
    uint32_t* drow = dst->Row(r + oy) + ox;
    for (int32_t c = sx0; c < sx1; ++c)
      if (srow[c] >> 24) drow[c] = srow[c] & 0x00FFFFFFu;  // transparent pixels leave the context as it was
  }
  return Ok;
}

GpStatus GdipDrawImageRect(GpGraphics graphics, GpImage image, float x, float y, float width, float height) {
  auto& s = TheState();
  if (s.tokens.empty()) return GdiplusNotInitialized;
  auto g = s.graphics.find(graphics);
  gif::Image* img = gdiplus::FindImage(image);
  if (g == s.graphics.end() || img == nullptr) return InvalidParameter;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) return InvalidParameter;
  SurfaceRef dst = DCSurface(g->second);
  if (!dst) return Win32Error;  // the context has gone
  const double x0 = std::floor(x + 0.5), y0 = std::floor(y + 0.5);
  const double dw = std::floor(width + 0.5), dh = std::floor(height + 0.5);
  if (dw <= 0 || dh <= 0 || dw > 1e6 || dh > 1e6) return Ok;
  const int32_t iw = img->Width(), ih = img->Height();
  const int32_t left = static_cast<int32_t>(std::max(0.0, x0));
  const int32_t top = static_cast<int32_t>(std::max(0.0, y0));
  const int32_t right = static_cast<int32_t>(std::min<double>(dst->width, x0 + dw));
  const int32_t bottom = static_cast<int32_t>(std::min<double>(dst->height, y0 + dh));
  if (left >= right || top >= bottom) return Ok;
  // Nearest source pixel per destination column, once for all rows.
  std::vector<int32_t> cols(static_cast<size_t>(right - left));
  for (int32_t c = left; c < right; ++c)
    cols[static_cast<size_t>(c - left)] = static_cast<int32_t>(std::min<double>(iw - 1, std::floor((c - x0 + 0.5) * iw / dw)));
  const uint32_t* src = img->Pixels();
  for (int32_t r = top; r < bottom; ++r) {
    const int32_t sy = static_cast<int32_t>(std::min<double>(ih - 1, std::floor((r - y0 + 0.5) * ih / dh)));
    const uint32_t* srow = src + static_cast<size_t>(sy) * static_cast<size_t>(iw);
    uint32_t* drow = dst->Row(r) + left;
    const size_t n = cols.size();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = srow[cols[i]];
      if (p >> 24) drow[i] = p & 0x00FFFFFFu;  // transparent pixels leave the context as it was
    }
  }
  return Ok;
}

namespace {

// LoadPicture of a GIF: its first frame, transparent pixels black.
PictureRef LoadGifPicture(const std::string&, std::span<const uint8_t> bytes) {
  if (bytes.size() < 6 || std::memcmp(bytes.data(), "GIF8", 4) != 0) return nullptr;
  std::unique_ptr<gif::Image> img;
  if (gif::Image::LoadMemory(bytes.data(), bytes.size(), img, true) != Ok) rt::Raise(errInvalidPicture);
  Surface pixels(img->Width(), img->Height());
  const uint32_t* p = img->Pixels();
  for (size_t i = 0; i < pixels.pixels.size(); ++i) pixels.pixels[i] = p[i] & 0x00FFFFFFu;
  return PictureFromSurface(pixels);
}

const bool kGifLoaderRegistered = (RegisterPictureLoader("GIF", LoadGifPicture), true);

}  // namespace

}  // namespace xp::platform
