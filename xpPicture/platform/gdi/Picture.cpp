/*
 * Holds finished pixels as shared, read-only picture objects and moves them between surfaces,
 * device contexts, bitmaps and files. Pixels come in by copy, move or sharing, and afterwards are
 * only read: through property gets in Invoke, by a blit in RenderPicture, or by the BMP writer in
 * SavePicture. The makers from surfaces, bitmaps and contexts return null when there is nothing to
 * hold, while loading and saving raise runtime errors. Loaders must be registered before
 * LoadPicture meets a file that is not a BMP.
 */
#include "xpPicture/platform/gdi/Picture.h"

#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/gdi/GdiInternal.h"

namespace xp::platform {
namespace {

// Picture handles come from this counter, not from the GDI's handle table, so they can't be passed
// as an HBITMAP. It starts at 1 because 0 means none.
std::atomic<uint32_t> g_nextHandle{1};

struct Loader {
  std::string name;
  PictureLoader load;
};
// Built on first call, so a registration made during static initialisation finds the list ready.
std::vector<Loader>& Loaders() {
  static std::vector<Loader> loaders;
  return loaders;
}

}  // namespace

// Delegates, so the live count rises once per picture, matching the destructor.
Picture::Picture(Surface pixels) : Picture(std::make_shared<const Surface>(std::move(pixels))) {}

Picture::Picture(std::shared_ptr<const Surface> pixels)
    : pixels_(std::move(pixels)), handle_(g_nextHandle.fetch_add(1)) {
  gdi::CountPicture(1);
}

Picture::~Picture() { gdi::CountPicture(-1); }

int32_t PixelsToHimetric(int32_t pixels) noexcept {
  // 2540 units to the inch at a fixed 96 pixels; adding 48 rounds to nearest. 10 pixels: (25400 +
  // 48) / 96 = 265, where plain division gives 264.
  return static_cast<int32_t>((int64_t{pixels} * 2540 + 48) / 96);
}

int32_t Picture::Width() const noexcept { return PixelsToHimetric(pixels_->width); }
int32_t Picture::Height() const noexcept { return PixelsToHimetric(pixels_->height); }

std::span<const rt::MemberInfo> Picture::Members() const {
  static constexpr std::array<rt::MemberInfo, 5> kMembers{{
      {"Handle", kDispIdHandle, rt::DISPATCH_PROPERTYGET, "OLE_HANDLE", ""},
      {"hPal", kDispIdHPal, rt::DISPATCH_PROPERTYGET, "OLE_HANDLE", ""},
      {"Type", kDispIdType, rt::DISPATCH_PROPERTYGET, "Integer", ""},
      {"Width", kDispIdWidth, rt::DISPATCH_PROPERTYGET, "OLE_XSIZE_HIMETRIC", ""},
      {"Height", kDispIdHeight, rt::DISPATCH_PROPERTYGET, "OLE_YSIZE_HIMETRIC", ""},
  }};
  return kMembers;
}

rt::Variant Picture::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  // Immutable: every member is read-only.
  if ((kind & rt::DISPATCH_PROPERTYGET) == 0) rt::Raise(rt::errNotSupported);
  rt::CheckArgCount(args, 0, 0);
  switch (dispid) {
    case kDispIdHandle: return rt::Variant(static_cast<int32_t>(handle_));
    case kDispIdHPal: return rt::Variant(int32_t{0});
    case kDispIdType: return rt::Variant(Type());
    case kDispIdWidth: return rt::Variant(Width());
    case kDispIdHeight: return rt::Variant(Height());
    default: rt::Raise(rt::errNotSupported);
  }
}

PictureRef PictureFromSurface(Surface pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  return std::make_shared<Picture>(std::move(pixels));
}

// No copy is made: the caller must leave these pixels unchanged while the picture lives.
PictureRef PictureSharing(std::shared_ptr<const Surface> pixels) {
  if (!pixels || pixels->width <= 0 || pixels->height <= 0) return nullptr;
  return std::make_shared<Picture>(std::move(pixels));
}

PictureRef PictureFromBitmap(HBITMAP bitmap) {
  const SurfaceRef s = BitmapSurface(bitmap);
  // Passing by value copies the surface, so later drawing into the bitmap doesn't alter the
  // picture.
  return s ? PictureFromSurface(*s) : nullptr;
}

PictureRef PictureFromDC(HDC hdc) {
  gdi::DcView view;
  return gdi::ViewOf(hdc, view) ? PictureFromSurface(*view.pixels) : nullptr;
}

PictureRef PictureFromDC(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height) {
  gdi::DcView view;
  const SurfaceRef s = gdi::ViewOf(hdc, view) ? view.pixels : nullptr;
  // The product is taken in 64 bits, so huge sizes can't wrap below the limit.
  if (!s || width <= 0 || height <= 0 || int64_t{width} * height > gdi::kMaxPixels) return nullptr;
  // Parts outside the context come out black.
  Surface part(width, height, 0);
  for (int32_t r = 0; r < height; ++r) {
    const int64_t sy = int64_t{y} + r;
    if (sy < 0 || sy >= s->height) continue;
    // Columns of the part that the context covers. With x = -3, width 10 and a context 5 wide, c0
    // = 3 and c1 = 8: source columns 0 to 4 land in 3 to 7.
    const int64_t c0 = std::max<int64_t>(0, -int64_t{x}), c1 = std::min<int64_t>(width, int64_t{s->width} - x);
    if (c1 > c0)
      std::memcpy(part.Row(r) + c0, s->Row(static_cast<int32_t>(sy)) + x + c0, static_cast<size_t>(c1 - c0) * 4);
  }
  return std::make_shared<Picture>(std::move(part));
}

PictureRef AsPicture(const rt::ObjectRef& obj) { return std::dynamic_pointer_cast<Picture>(obj); }

PictureRef AsPicture(const rt::Variant& value) {
  const rt::ObjectRef* o = value.Get<rt::ObjectRef>();
  return o ? AsPicture(*o) : nullptr;
}

BOOL RenderPicture(HDC hdc, int32_t x, int32_t y, int32_t cx, int32_t cy, const Picture& picture) {
  // The picture's pixels serve as the source of a blit, which only reads them.
  const HDC mem = CreateCompatibleDC(hdc);
  if (!mem) return 0;
  const HBITMAP bmp = gdi::NewBitmap(std::const_pointer_cast<Surface>(picture.SharedPixels()), false);
  const HGDIOBJ old = SelectObject(mem, bmp);
  const BOOL ok = StretchBlt(hdc, x, y, cx, cy, mem, 0, 0, picture.PixelWidth(), picture.PixelHeight(), SRCCOPY);
  // The bitmap must be deselected before it is deleted. This also runs when StretchBlt fails, as
  // it does for a zero or negative size.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  return ok;
}

// Works on a copy, unlike RenderPicture, because the caller may draw into the bitmap. The caller
// frees it with DeleteObject.
HBITMAP CreateBitmapFromPicture(const Picture& picture) {
  return gdi::NewBitmap(std::make_shared<Surface>(picture.Pixels()), false);
}

void RegisterPictureLoader(std::string name, PictureLoader loader) {
  for (auto& l : Loaders())
    if (l.name == name) {
      // A known name keeps its place in the order; an empty loader switches it off, since
      // LoadPicture skips it.
      l.load = std::move(loader);
      return;
    }
  Loaders().push_back({std::move(name), std::move(loader)});
}

PictureRef LoadPicture(const std::string& path) {
  if (path.empty()) return nullptr;
  std::vector<uint8_t> bytes;
  if (const FileFault f = ReadRegularFile(path, bytes); f != FileFault::kNone) rt::Raise(FileFaultError(f));
  // The signature decides, not the file extension, and a damaged BMP is never offered to the
  // loaders.
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') {
    Surface pixels;
    if (!ReadBmp(bytes, pixels)) rt::Raise(errInvalidPicture, "Invalid picture");
    return std::make_shared<Picture>(std::move(pixels));
  }
  // Asked in registration order; the first non-null picture wins.
  for (const auto& l : Loaders())
    if (l.load)
      if (PictureRef p = l.load(path, bytes)) return p;
  rt::Raise(errInvalidPicture, "Invalid picture");
}

void SavePicture(const PictureRef& picture, const std::string& path) {
  if (!picture) rt::Raise(errInvalidPicture, "Invalid picture");
  // A full disk is said as such; every other fault stays a path/file access error.
  FileFault fault = FileFault::kNone;
  // Always a 24-bit BMP, whatever format was loaded, so each pixel's top byte is lost.
  if (!WriteBmp24(picture->Pixels(), path, &fault))
    rt::Raise(fault == FileFault::kDiskFull ? rt::errDiskFull : rt::errPathFileAccess);
}

}  // namespace xp::platform
