/*
 * Requests arrive at Invoke as a member id and a call kind, with the names for those ids published
 * by Members(). Sizing, clearing and the reported dimensions work on one Surface, which the device
 * context handed out as hDC was created over. Callers give and get Width and Height in twips while
 * the surface counts whole pixels. The persistent picture is kept apart from the surface, so
 * drawing or clearing leaves it as it was.
 */
#pragma once
// A stand-in for a host's picture box for the fuzz targets: a memory surface
// of one colour at the desktop's twips per pixel, that refuses sizes no
// control takes.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp::test {

class PngPictureBox : public xp::rt::Object {
 public:
  enum Id { kCls = 1, kScaleMode, kWidth, kHeight, kScaleWidth, kScaleHeight, kHdc, kImage, kPicture };

  // Here w and h are pixels, and they do not pass through Resize's clamp and limit. The surface
  // has to exist before the device context made over it.
  PngPictureBox(int32_t w, int32_t h, xp::platform::COLORREF back) : back_(back) {
    pixels_ = std::make_shared<xp::platform::Surface>(w, h, xp::platform::PixelFromColorRef(back));
    dc_ = xp::platform::CreateSurfaceDC(pixels_);
  }
  // The body runs before the members are destroyed, so the surface still exists when its device
  // context goes.
  ~PngPictureBox() override { xp::platform::DeleteDC(dc_); }

  const xp::platform::Surface& Pixels() const { return *pixels_; }
  const xp::platform::PictureRef& Picture() const { return picture_; }

  std::string_view ClassName() const override { return "PictureBox"; }
  std::span<const xp::rt::MemberInfo> Members() const override {
    using namespace xp::rt;
    static constexpr std::array<MemberInfo, 9> kMembers{{
        {"Cls", kCls, DISPATCH_METHOD, "", ""},
        {"ScaleMode", kScaleMode, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Integer", ""},
        {"Width", kWidth, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Single", ""},
        {"Height", kHeight, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Single", ""},
        {"ScaleWidth", kScaleWidth, DISPATCH_PROPERTYGET, "Single", ""},
        {"ScaleHeight", kScaleHeight, DISPATCH_PROPERTYGET, "Single", ""},
        {"hDC", kHdc, DISPATCH_PROPERTYGET, "Long", ""},
        {"Image", kImage, DISPATCH_PROPERTYGET, "Picture", ""},
        {"Picture", kPicture, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF, "Picture", ""},
    }};
    return kMembers;
  }

  xp::rt::Variant Invoke(int32_t id, uint16_t kind, xp::rt::Args args) override {
    using namespace xp;
    // A kind without the get flag counts as a put, with the new value as the last argument.
    const bool get = kind & rt::DISPATCH_PROPERTYGET;
    const int32_t tx = platform::TwipsPerPixelX(), ty = platform::TwipsPerPixelY();
    switch (id) {
      case kCls:
        std::fill(pixels_->pixels.begin(), pixels_->pixels.end(), platform::PixelFromColorRef(back_));
        return {};
      case kScaleMode:
        if (get) return rt::Variant(scaleMode_);
        scaleMode_ = args.back().ToInteger();
        return {};
      case kWidth:
        if (get) return rt::Variant(double(pixels_->width) * tx);
        // At 15 twips per pixel, 157 twips give 10.47 and so 10 pixels, which read back as 150.
        Resize(rt::RoundTo<int32_t>(args.back().ToDouble() / tx), pixels_->height);
        return {};
      case kHeight:
        if (get) return rt::Variant(double(pixels_->height) * ty);
        Resize(pixels_->width, rt::RoundTo<int32_t>(args.back().ToDouble() / ty));
        return {};
      // Mode 1 reports twips and any other mode pixels: 25 pixels at 15 twips each are 375 or 25.
      case kScaleWidth: return rt::Variant(double(pixels_->width) * (scaleMode_ == 1 ? tx : 1));
      case kScaleHeight: return rt::Variant(double(pixels_->height) * (scaleMode_ == 1 ? ty : 1));
      case kHdc: return rt::Variant(static_cast<int32_t>(dc_));
      case kImage: return rt::Variant(rt::ObjectRef(platform::PictureFromDC(dc_)));
      case kPicture:
        if (get) return rt::Variant(rt::ObjectRef(picture_));
        picture_ = platform::AsPicture(args.back());
        return {};
      default: rt::Raise(rt::errNotSupported);
    }
  }

 private:
  // The result is moved into the existing Surface object, because dc_ was created over that object
  // and not over a replacement.
  void Resize(int32_t w, int32_t h) {
    w = std::max(1, w);
    h = std::max(1, h);
    // The product is taken in 64 bits, as 65536 x 65536 would overflow 32. Raising here, before
    // anything changes, keeps the old size and pixels.
    if (int64_t{w} * h > xp::platform::kMaxWindowPixels) xp::rt::Raise(xp::rt::errInvalidPropertyValue);
    xp::platform::Surface next(w, h, xp::platform::PixelFromColorRef(back_));
    // The overlap keeps its pixels from the top left corner, and any area gained stays in the back
    // colour.
    for (int32_t y = 0; y < std::min(h, pixels_->height); ++y)
      std::copy_n(pixels_->Row(y), std::min(w, pixels_->width), next.Row(y));
    *pixels_ = std::move(next);
  }

  xp::platform::SurfaceRef pixels_;
  xp::platform::HDC dc_ = 0;
  xp::platform::COLORREF back_;
  int16_t scaleMode_ = 1;
  xp::platform::PictureRef picture_;
};

}  // namespace xp::test
