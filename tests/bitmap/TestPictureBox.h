#pragma once
// The host's picture box for the basPicture tests: the framework's own
// PictureBox, white, unplaced, that counts the Refresh calls made of it by
// name (as the procedures make them), with the accessors the tests read.
#include <memory>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/Picture.h"

namespace bitmaptest {

using namespace xp;
using namespace xp::platform;

class TestPictureBox : public PictureBox {
 public:
  // Outer size in pixels; a border of 2 pixels a side is BorderStyle 1.
  TestPictureBox(int32_t outerW, int32_t outerH, int32_t border, int16_t scaleMode = 1) {
    SetBackColor(0xFFFFFF);
    SetBorderStyle(border ? 1 : 0);
    SetScaleMode(scaleMode);
    SetPixelBounds(0, 0, outerW, outerH);
  }

  Surface& Pixels() { return *PictureBox::Pixels(); }
  HDC Dc() { return hDC(); }
  int32_t OuterW() const { return PixelWidth(); }
  int32_t OuterH() const { return PixelHeight(); }
  int refreshes = 0;

 protected:
  bool InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) override {
    for (const rt::MemberInfo& m : OwnMembers())
      if (m.dispid == dispid && m.name == "Refresh") ++refreshes;
    return PictureBox::InvokeOwn(dispid, kind, args, result);
  }
};

}  // namespace bitmaptest
