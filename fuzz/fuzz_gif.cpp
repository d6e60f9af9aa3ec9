// A GIF on any bytes: LoadPicture (its first frame), and the GDI+ functions
// of the player over every frame: count, delays and loop count, selection
// in and out of order, pixels and drawing into a context.
#include <cstring>
#include <vector>

#include "FuzzCommon.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdiplus/GdiPlus.h"
#include "xpPicture/platform/runtime/Errors.h"

namespace pf = xp::platform;

namespace {

// The canvas of the active frame as GdipBitmapGetPixel reads it.
std::vector<uint32_t> Canvas(pf::GpImage image, uint32_t w, uint32_t h) {
  std::vector<uint32_t> c;
  c.reserve(static_cast<size_t>(w) * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      pf::ARGB p = 0;
      fuzz::Check(pf::GdipBitmapGetPixel(image, static_cast<int32_t>(x), static_cast<int32_t>(y), &p) == pf::Ok,
                  "a pixel inside the image reads");
      c.push_back(p);
    }
  return c;
}

void Properties(pf::GpImage image, pf::PROPID id) {
  uint32_t size = 0;
  if (pf::GdipGetPropertyItemSize(image, id, &size) != pf::Ok) return;
  fuzz::Check(size >= sizeof(pf::PropertyItem) && size < (1u << 24), "a property item has a sane size");
  std::vector<uint8_t> buf(size);
  auto* item = reinterpret_cast<pf::PropertyItem*>(buf.data());
  fuzz::Check(pf::GdipGetPropertyItem(image, id, size, item) == pf::Ok, "a property item of its own size reads");
  fuzz::Check(item->length <= size - sizeof(pf::PropertyItem), "the value lies inside the buffer");
  if (size > sizeof(pf::PropertyItem))
    fuzz::Check(pf::GdipGetPropertyItem(image, id, size - 1, item) != pf::Ok, "a buffer too small is refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint32_t token = [] {
    fuzz::Scratch();
    uint32_t t = 0;
    pf::GdiplusStartupInput in;
    pf::GdiplusStartup(&t, &in, nullptr);
    return t;
  }();
  (void)token;
  // Screens of 2^22 to 2^26 pixels (up to the limit) cost seconds each and
  // test nothing that smaller ones do not; larger ones are refused at once.
  const uint64_t screen = fuzz::GifScreenPixels(data, size);
  if (screen > (1u << 22) && screen <= fuzz::kGifScreenLimit) return 0;
  const std::string path = fuzz::WriteScratch("in.gif", data, size);
  if (path.empty()) return 0;

  pf::PictureRef picture;
  try {
    picture = pf::LoadPicture(path);
  } catch (const xp::rt::RuntimeError&) {
  }

  pf::GpImage image = 0;
  if (pf::GdipLoadImageFromFile(path, &image) != pf::Ok) {
    fuzz::Check(image == 0, "a failed load gives no image");
    return 0;
  }
  uint32_t w = 0, h = 0, frames = 0;
  fuzz::Check(pf::GdipGetImageWidth(image, &w) == pf::Ok && pf::GdipGetImageHeight(image, &h) == pf::Ok, "size");
  fuzz::Check(w > 0 && h > 0, "an image has pixels");
  fuzz::Check(pf::GdipImageGetFrameCount(image, &pf::FrameDimensionTime, &frames) == pf::Ok && frames > 0, "frames");
  pf::RectF bounds{};
  int32_t unit = 0;
  fuzz::Check(pf::GdipGetImageBounds(image, &bounds, &unit) == pf::Ok && bounds.Width == static_cast<float>(w) &&
                  bounds.Height == static_cast<float>(h),
              "the bounds are the size");
  Properties(image, pf::PropertyTagFrameDelay);
  Properties(image, pf::PropertyTagLoopCount);
  fuzz::Check(pf::GdipImageSelectActiveFrame(image, &pf::FrameDimensionTime, frames) != pf::Ok,
              "a frame past the last is refused");
  pf::ARGB outside = 0;
  fuzz::Check(pf::GdipBitmapGetPixel(image, static_cast<int32_t>(w), 0, &outside) != pf::Ok, "a pixel outside");

  // Reading every pixel of a large canvas says nothing new: small ones only.
  const bool small = static_cast<uint64_t>(w) * h <= 4096;
  const uint32_t shown = frames < 16 ? frames : 16;
  std::vector<std::vector<uint32_t>> seen;
  pf::SurfaceRef target = std::make_shared<pf::Surface>(40, 30, 0x123456);
  pf::HDC dc = pf::CreateSurfaceDC(target);
  pf::GpGraphics g = 0;
  fuzz::Check(pf::GdipCreateFromHDC(dc, &g) == pf::Ok, "graphics on a context");
  const float fx = size ? static_cast<float>(static_cast<int8_t>(data[size - 1])) : 0.0f;
  for (uint32_t i = 0; i < shown; ++i) {
    fuzz::Check(pf::GdipImageSelectActiveFrame(image, &pf::FrameDimensionTime, i) == pf::Ok, "select in order");
    if (small) seen.push_back(Canvas(image, w, h));
    fuzz::Check(pf::GdipDrawImageRect(g, image, fx, -fx / 2, 40.0f + fx, 30.0f - fx) == pf::Ok, "draw");
  }
  // The first frame is the picture LoadPicture gives, transparent pixels
  // black. (LoadPicture takes the versions 87a and 89a only, GDI+ any.)
  const bool stamped = size >= 6 && std::memcmp(data, "GIF8", 4) == 0;
  if (small && stamped) {
    fuzz::Check(picture && picture->PixelWidth() == static_cast<int32_t>(w) &&
                    picture->PixelHeight() == static_cast<int32_t>(h),
                "LoadPicture gives the first frame");
    for (size_t k = 0; k < seen[0].size(); ++k)
      fuzz::Check(picture->Pixels().pixels[k] == (seen[0][k] & 0x00FFFFFFu), "LoadPicture's pixels");
  }
  if (small) {
    // Out of order, each frame composes as it did in order.
    for (uint32_t i = shown; i-- > 0;) {
      fuzz::Check(pf::GdipImageSelectActiveFrame(image, &pf::FrameDimensionTime, i) == pf::Ok, "select back");
      fuzz::Check(Canvas(image, w, h) == seen[i], "a frame selected out of order composes the same");
    }
  }
  pf::GdipDeleteGraphics(g);
  pf::DeleteDC(dc);
  fuzz::Check(pf::GdipDisposeImage(image) == pf::Ok, "dispose");
  return 0;
}
