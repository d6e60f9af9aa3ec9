// clsPNG: the library's own picture builder: the bitmap procedures of
// basPicture, and GDI for the background under the image.
#include <utility>

#include "xpPicture/bitmap/basPicture.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/png/PictureBuilder.h"

namespace xp {
namespace {

class LibraryBuilder final : public PictureBuilder {
 public:
  rt::ByteArray InitColorTable_Grey(int16_t depth, Boolean flag) override {
    return basPicture::InitColorTable_Grey(depth, flag);
  }
  void InitColorTable_1(int16_t mode) override { basPicture::InitColorTable_1(mode); }
  void InitColorTable_1Palette(rt::ByteArray& p) override { basPicture::InitColorTable_1Palette(p); }
  void InitColorTable_4(rt::ByteArray& p) override { basPicture::InitColorTable_4(p); }
  void InitColorTable_8(rt::ByteArray& p) override { basPicture::InitColorTable_8(p); }
  void CreateBitmap_1(rt::ByteArray& d, int32_t w, int32_t h, int16_t td, int32_t c) override {
    basPicture::CreateBitmap_1(std::move(d), w, h, td, c);
  }
  void CreateBitmap_4(rt::ByteArray& d, int32_t w, int32_t h, int16_t td, int32_t c) override {
    basPicture::CreateBitmap_4(std::move(d), w, h, td, c);
  }
  void CreateBitmap_8(rt::ByteArray& d, int32_t w, int32_t h, int16_t td, int32_t c) override {
    basPicture::CreateBitmap_8(std::move(d), w, h, td, c);
  }
  void CreateBitmap_24(rt::ByteArray& d, int32_t w, int32_t h, int16_t td, int16_t format) override {
    basPicture::CreateBitmap_24(std::move(d), w, h, td, format);
  }
  void DrawBitmap(int32_t w, int32_t h, const rt::ObjectRef& target, int16_t sizeFlag, int32_t x, int32_t y,
                  Boolean setToBG) override {
    basPicture::DrawBitmap(w, h, target, sizeFlag, x, y, setToBG);
  }
  int32_t TwipsPerPixelX() override { return platform::TwipsPerPixelX(); }
  int32_t TwipsPerPixelY() override { return platform::TwipsPerPixelY(); }

  void CaptureBackground(int32_t hdc, int32_t x, int32_t y, int32_t w, int32_t h, rt::ByteArray& bg) override {
    using namespace platform;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // A copy into a compatible bitmap and its DIB rows, read in one pass.
    GetDIBitsOfDC(static_cast<HDC>(hdc), x, y, bg.data(), bg.size(), &info, DIB_RGB_COLORS);
  }
};

}  // namespace

std::shared_ptr<PictureBuilder> DefaultPictureBuilder() {
  static const std::shared_ptr<PictureBuilder> builder = std::make_shared<LibraryBuilder>();
  return builder;
}

}  // namespace xp
