#pragma once
// A stand-in for a host's picture box: a memory surface with a border,
// 15 twips per pixel, an auto-redraw image and a background picture.
#include <algorithm>
#include <array>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"

namespace bitmaptest {

using namespace xp;
using namespace xp::platform;

class TestPictureBox : public rt::Object {
 public:
  enum Id { kCls = 1, kScaleMode, kWidth, kHeight, kScaleWidth, kScaleHeight, kHdc, kImage, kPicture, kRefresh,
            kBackColor };

  // Outer size in pixels; the border takes `border` pixels on each side.
  TestPictureBox(int32_t outerW, int32_t outerH, int32_t border, int16_t scaleMode = 1)
      : outerW_(outerW), outerH_(outerH), border_(border), scaleMode_(scaleMode) {
    inner_ = std::make_shared<Surface>(std::max(0, outerW - 2 * border), std::max(0, outerH - 2 * border), 0xFFFFFF);
    dc_ = CreateSurfaceDC(inner_);
  }
  ~TestPictureBox() override { DeleteDC(dc_); }

  Surface& Pixels() { return *inner_; }
  HDC Dc() const { return dc_; }
  int32_t OuterW() const { return outerW_; }
  int32_t OuterH() const { return outerH_; }
  int16_t ScaleMode() const { return scaleMode_; }
  const PictureRef& Picture() const { return picture_; }
  int refreshes = 0;

  std::string_view ClassName() const override { return "PictureBox"; }
  std::span<const rt::MemberInfo> Members() const override {
    using namespace rt;
    static constexpr std::array<MemberInfo, 11> kMembers{{
        {"Cls", kCls, DISPATCH_METHOD, "", ""},
        {"ScaleMode", kScaleMode, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Integer", ""},
        {"Width", kWidth, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Single", ""},
        {"Height", kHeight, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Single", ""},
        {"ScaleWidth", kScaleWidth, DISPATCH_PROPERTYGET, "Single", ""},
        {"ScaleHeight", kScaleHeight, DISPATCH_PROPERTYGET, "Single", ""},
        {"hDC", kHdc, DISPATCH_PROPERTYGET, "Long", ""},
        {"Image", kImage, DISPATCH_PROPERTYGET, "Picture", ""},
        {"Picture", kPicture, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, "Picture", ""},
        {"Refresh", kRefresh, DISPATCH_METHOD, "", ""},
        {"BackColor", kBackColor, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "OLE_COLOR", ""},
    }};
    return kMembers;
  }

  rt::Variant Invoke(int32_t id, uint16_t kind, rt::Args args) override {
    const bool get = kind & rt::DISPATCH_PROPERTYGET;
    switch (id) {
      case kCls: Cls(); return {};
      case kRefresh: ++refreshes; return {};
      case kScaleMode:
        if (get) return rt::Variant(scaleMode_);
        {
          const int16_t m = args.back().ToInteger();
          if (m != 1 && m != 3) rt::Raise(rt::errInvalidPropertyValue);
          scaleMode_ = m;
        }
        return {};
      case kWidth:
        if (get) return rt::Variant(double(OuterW() * 15));
        outerW_ = std::max(0, rt::RoundTo<int32_t>(args.back().ToDouble() / 15));
        Resize(outerW_ - 2 * border_, inner_->height);
        return {};
      case kHeight:
        if (get) return rt::Variant(double(OuterH() * 15));
        outerH_ = std::max(0, rt::RoundTo<int32_t>(args.back().ToDouble() / 15));
        Resize(inner_->width, outerH_ - 2 * border_);
        return {};
      case kScaleWidth: return rt::Variant(double(inner_->width * (scaleMode_ == 1 ? 15 : 1)));
      case kScaleHeight: return rt::Variant(double(inner_->height * (scaleMode_ == 1 ? 15 : 1)));
      case kHdc: return rt::Variant(static_cast<int32_t>(dc_));
      case kImage: return rt::Variant(rt::ObjectRef(PictureFromDC(dc_)));
      case kPicture:
        if (get) return rt::Variant(rt::ObjectRef(picture_));
        picture_ = AsPicture(args.back());
        return {};
      case kBackColor:
        if (get) return rt::Variant(static_cast<int32_t>(back_));
        back_ = static_cast<COLORREF>(args.back().ToLong());
        std::fill(inner_->pixels.begin(), inner_->pixels.end(), PixelFromColorRef(TranslateOleColor(back_)));
        return {};
      default: rt::Raise(rt::errNotSupported);
    }
  }

 private:
  void Cls() {
    std::fill(inner_->pixels.begin(), inner_->pixels.end(), PixelFromColorRef(TranslateOleColor(back_)));
    if (picture_) RenderPicture(dc_, 0, 0, picture_->PixelWidth(), picture_->PixelHeight(), *picture_);
  }
  // Keeps the image at the top left; new parts take the background colour.
  void Resize(int32_t w, int32_t h) {
    w = std::max(0, w);
    h = std::max(0, h);
    Surface next(w, h, PixelFromColorRef(TranslateOleColor(back_)));
    for (int32_t y = 0; y < std::min(h, inner_->height); ++y)
      std::copy_n(inner_->Row(y), std::min(w, inner_->width), next.Row(y));
    *inner_ = std::move(next);
  }

  SurfaceRef inner_;  // the inner area, outer size less the border
  HDC dc_ = 0;
  int32_t outerW_, outerH_;
  int32_t border_;
  int16_t scaleMode_;
  COLORREF back_ = 0xFFFFFF;
  PictureRef picture_;
};

}  // namespace bitmaptest
