#pragma once
// Picture objects (what IPictureDisp is to a host): shared, reference-counted
// and immutable once made. The empty reference is "none"; every Picture holds
// pixels of at least 1 x 1.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp::platform {

class Picture : public rt::Object {
 public:
  static constexpr int16_t PICTYPE_BITMAP = 1;
  // Dispatch ids of IPictureDisp.
  static constexpr int32_t kDispIdHandle = 0;
  static constexpr int32_t kDispIdHPal = 2;
  static constexpr int32_t kDispIdType = 3;
  static constexpr int32_t kDispIdWidth = 4;
  static constexpr int32_t kDispIdHeight = 5;

  explicit Picture(Surface pixels);
  // Pixels that nobody changes any more (see PictureSharing).
  explicit Picture(std::shared_ptr<const Surface> pixels);
  ~Picture() override;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  int32_t PixelWidth() const noexcept { return pixels_->width; }
  int32_t PixelHeight() const noexcept { return pixels_->height; }
  // Width and Height by name are in HIMETRIC (0.01 mm), as IPictureDisp gives
  // them: 2646 for 100 pixels at 96 dots per inch.
  int32_t Width() const noexcept;
  int32_t Height() const noexcept;
  // A number unique to this picture (its OLE_HANDLE); never a GDI handle.
  uint32_t Handle() const noexcept { return handle_; }
  int16_t Type() const noexcept { return PICTYPE_BITMAP; }
  const Surface& Pixels() const noexcept { return *pixels_; }
  std::shared_ptr<const Surface> SharedPixels() const noexcept { return pixels_; }

  std::string_view ClassName() const override { return "Picture"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

 private:
  std::shared_ptr<const Surface> pixels_;
  uint32_t handle_;
};
using PictureRef = std::shared_ptr<Picture>;

// Pixels in HIMETRIC at 96 dots per inch, rounded to nearest.
int32_t PixelsToHimetric(int32_t pixels) noexcept;

// Pictures made from pixels: a copy, so later drawing does not change them.
// Each gives none for missing or empty pixels.
PictureRef PictureFromSurface(Surface pixels);
// A picture over these pixels themselves, without a copy: for an owner that
// copies them before it changes them again (copy on write).
PictureRef PictureSharing(std::shared_ptr<const Surface> pixels);
PictureRef PictureFromBitmap(HBITMAP bitmap);
PictureRef PictureFromDC(HDC hdc);  // the whole content of the context
PictureRef PictureFromDC(HDC hdc, int32_t x, int32_t y, int32_t width, int32_t height);
// The picture inside an object or Variant reference; none for anything else.
PictureRef AsPicture(const rt::ObjectRef& obj);
PictureRef AsPicture(const rt::Variant& value);

// Draws a picture into a context, stretched to cx x cy (SRCCOPY, nearest pixel).
BOOL RenderPicture(HDC hdc, int32_t x, int32_t y, int32_t cx, int32_t cy, const Picture& picture);
// A new colour bitmap with the picture's pixels (the caller deletes it).
HBITMAP CreateBitmapFromPicture(const Picture& picture);

// Loaders for formats beyond BMP. A loader returns none for bytes that are not
// its format and raises (481 for damaged data) for bytes that are.
using PictureLoader = std::function<PictureRef(const std::string& path, std::span<const uint8_t> bytes)>;
void RegisterPictureLoader(std::string name, PictureLoader loader);

// LoadPicture as a host has it: "" gives none; a missing file raises 53, an
// unreadable one 75, and a file of no known format or a damaged one 481.
PictureRef LoadPicture(const std::string& path);
// SavePicture: a 24-bit BMP. None raises 481; a file that cannot be written
// raises 75 and leaves whatever was at the path untouched.
void SavePicture(const PictureRef& picture, const std::string& path);

inline constexpr int32_t errInvalidPicture = 481;

}  // namespace xp::platform
