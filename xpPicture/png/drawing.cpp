// clsPNG: the library's own picture builder.
#include "xpPicture/platform/Gdi.h"
#include "xpPicture/png/PictureBuilder.h"

namespace xp {
namespace {

// Until the bitmap procedures are in place every drawing call fails with error 51.
class UnavailableBuilder final : public PictureBuilder {
 public:
  [[noreturn]] static void Fail() { rt::Raise(rt::errInternal); }
  rt::ByteArray InitColorTable_Grey(int16_t, Boolean) override { Fail(); }
  void InitColorTable_1(int16_t) override { Fail(); }
  void InitColorTable_1Palette(rt::ByteArray&) override { Fail(); }
  void InitColorTable_4(rt::ByteArray&) override { Fail(); }
  void InitColorTable_8(rt::ByteArray&) override { Fail(); }
  void CreateBitmap_1(rt::ByteArray&, int32_t, int32_t, int16_t, int32_t) override { Fail(); }
  void CreateBitmap_4(rt::ByteArray&, int32_t, int32_t, int16_t, int32_t) override { Fail(); }
  void CreateBitmap_8(rt::ByteArray&, int32_t, int32_t, int16_t, int32_t) override { Fail(); }
  void CreateBitmap_24(rt::ByteArray&, int32_t, int32_t, int16_t, int16_t) override { Fail(); }
  void DrawBitmap(int32_t, int32_t, const rt::ObjectRef&, int16_t, int32_t, int32_t, Boolean) override { Fail(); }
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
    const HDC src = static_cast<HDC>(hdc);
    const HDC mem = CreateCompatibleDC(src);
    const HBITMAP bitmap = CreateCompatibleBitmap(src, w, h);
    const HGDIOBJ kept = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, w, h, src, x, y, SRCCOPY);
    GetDIBits(mem, bitmap, 0, static_cast<uint32_t>(h), bg.data(), bg.size(), &info, DIB_RGB_COLORS);
    SelectObject(mem, kept);
    DeleteObject(bitmap);
    DeleteDC(mem);
  }
};

}  // namespace

std::shared_ptr<PictureBuilder> DefaultPictureBuilder() { return std::make_shared<UnavailableBuilder>(); }

}  // namespace xp
