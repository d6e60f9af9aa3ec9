// SPDX-License-Identifier: MIT
// clsPNG: the library's own picture builder: the bitmap procedures of
// basPicture, and GDI for the background under the image.
#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <utility>

#include "xpPicture/bitmap/basPicture.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/GdiInternal.h"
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
  bool OpenRows(const rt::ObjectRef& target, const rt::ObjectRef& background, int32_t w, int32_t h, int32_t x,
                int32_t y, Boolean setToBG, Rows& rows) override {
    CloseRows(false);
    auto box = std::dynamic_pointer_cast<platform::PictureBox>(target);
    if (!box || !IsTrue(setToBG) || w <= 0 || h <= 0 || (background && background != target)) return false;
    const int64_t right = int64_t{x} + w, bottom = int64_t{y} + h;
    if (x < 0 || y < 0 || right > INT32_MAX || bottom > INT32_MAX) return false;
    const platform::RECT rect{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
    // A box is never larger than a bitmap may be, so the usual way's bitmap
    // of these pixels would have been made and drawn.
    uint32_t colour = 0;
    const platform::SurfaceRef pixels = box->PixelsForRows(rect, colour);
    if (!pixels) return false;
    open_ = Open{box, pixels, rect, colour, w, h, x, y, setToBG};
    rows.first = pixels->Row(y) + x;
    rows.stride = pixels->width;
    rows.background = colour;
    return true;
  }
  void CloseRows(bool drawn) override {
    if (!open_.box) return;
    const Open o = std::exchange(open_, Open{});
    if (!drawn) {
      o.box->RowsNotWritten(o.rect, o.colour);
      return;
    }
    basPicture::DrawnRows(o.w, o.h, o.box, True, o.x, o.y, o.setToBG);
  }

  bool IndexColours(int16_t bits, int32_t count, uint32_t (&colours)[256]) override {
    platform::BITMAPINFOHEADER h{};
    h.biBitCount = static_cast<uint16_t>(bits);
    h.biClrUsed = static_cast<uint32_t>(count);  // as the creators' header holds it
    std::span<const platform::RGBQUAD> table;
    if (bits == 1) table = basPicture::BitmapInfo1.bmiColors;
    else if (bits == 4) table = basPicture::BitmapInfo4.bmiColors;
    else if (bits == 8) table = basPicture::BitmapInfo8.bmiColors;
    else return false;
    // the table the bitmap's draw looks its pixels up in
    std::array<uint32_t, 256> lut;
    platform::gdi::DibColorTable(h, table, lut);
    std::copy(lut.begin(), lut.end(), colours);
    return true;
  }

  int32_t TwipsPerPixelX() override { return platform::TwipsPerPixelX(); }
  int32_t TwipsPerPixelY() override { return platform::TwipsPerPixelY(); }

  // `bg` is not resized here: the caller must size it for 24-bit rows padded to four bytes, so w =
  // 5, h = 2 takes 2 * 16 = 32 bytes.
  void CaptureBackground(int32_t hdc, int32_t x, int32_t y, int32_t w, int32_t h, rt::ByteArray& bg) override {
    using namespace platform;
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = w;
    // A positive height asks for bottom-up rows, the last picture line first.
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // A copy into a compatible bitmap and its DIB rows, read in one pass.
    GetDIBitsOfDC(static_cast<HDC>(hdc), x, y, bg.data(), bg.size(), &info, DIB_RGB_COLORS);
  }

 private:
  // The rows lent by OpenRows, until CloseRows.
  struct Open {
    std::shared_ptr<platform::PictureBox> box;
    platform::SurfaceRef pixels;
    platform::RECT rect{0, 0, 0, 0};
    uint32_t colour = 0;
    int32_t w = 0, h = 0, x = 0, y = 0;
    Boolean setToBG = False;
  };
  Open open_;
};

}  // namespace

std::shared_ptr<PictureBuilder> DefaultPictureBuilder() {
  // One per decoder: the rows it lends (OpenRows) belong to that decode alone.
  return std::make_shared<LibraryBuilder>();
}

}  // namespace xp
