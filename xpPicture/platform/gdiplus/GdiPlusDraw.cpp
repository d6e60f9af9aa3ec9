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

// A graphics object is only a handle mapped to its device context. No surface is kept, so each
// draw looks the surface up again and notices when the context has none any more.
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
  // Only the map entry goes; the device context is left to its owner.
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
  // the part inside the source rectangle, the painted part of the image
  // (elsewhere it is transparent) and, moved, the context
  const auto& painted = img->Painted();
  const int32_t sx0 = std::max({sx, painted[0], -ox}), sy0 = std::max({sy, painted[1], -oy});
  const int32_t sx1 = std::min({sx + round(srcwidth), painted[2], dst->width - ox});
  const int32_t sy1 = std::min({sy + round(srcheight), painted[3], dst->height - oy});
  if (sx0 >= sx1 || sy0 >= sy1) return Ok;
  for (int32_t r = sy0; r < sy1; ++r) {
    const uint32_t* srow = img->PaintedRow(r) - painted[0];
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
  // Outside the image's painted part every pixel is transparent: the
  // columns that reach into it are one run, as the source columns only grow.
  const auto& painted = img->Painted();
  const size_t first = static_cast<size_t>(std::lower_bound(cols.begin(), cols.end(), painted[0]) - cols.begin());
  const size_t end = static_cast<size_t>(std::lower_bound(cols.begin(), cols.end(), painted[2]) - cols.begin());
  for (int32_t r = top; r < bottom && first < end; ++r) {
    const int32_t sy = static_cast<int32_t>(std::min<double>(ih - 1, std::floor((r - y0 + 0.5) * ih / dh)));
    if (sy < painted[1] || sy >= painted[3]) continue;
    const uint32_t* srow = img->PaintedRow(sy);
    uint32_t* drow = dst->Row(r) + left;
    for (size_t i = first; i < end; ++i) {
      const uint32_t p = srow[cols[i] - painted[0]];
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
  Surface pixels(img->Width(), img->Height(), 0);
  const auto& painted = img->Painted();
  for (int32_t y = painted[1]; y < painted[3]; ++y) {
    const uint32_t* p = img->PaintedRow(y);
    uint32_t* row = pixels.Row(y) + painted[0];
    for (int32_t x = 0; x < painted[2] - painted[0]; ++x) row[x] = p[x] & 0x00FFFFFFu;
  }
  return PictureFromSurface(pixels);
}

// The comma expression registers the loader during static initialization; the constant exists only
// to have an initializer that runs.
const bool kGifLoaderRegistered = (RegisterPictureLoader("GIF", LoadGifPicture), true);

}  // namespace

}  // namespace xp::platform
