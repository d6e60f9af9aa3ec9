// SPDX-License-Identifier: MIT
#pragma once
// What `ombrix info` and `ombrix decode` draw into: a borderless picture box
// of the image's size on a form of the desktop, filled with one colour.
#include <array>
#include <string>
#include <vector>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"

namespace ombrix {

// A picture box on a form of its own, filled with one colour; 1 x 1 pixels
// until the decoder has read the header and Size gives the image's size.
struct DecodeTarget {
  std::shared_ptr<xp::platform::Form> form;
  std::shared_ptr<xp::platform::PictureBox> box;

  explicit DecodeTarget(xp::platform::COLORREF back)
      : form(std::make_shared<xp::platform::Form>("frmDecode")), box(form->Add<xp::platform::PictureBox>("picBox")) {
    // The box's first size goes before its colour, which fills it: one
    // pixel filled instead of the default 100 x 100; growing to the image's
    // size then fills the new part with the colour once.
    Size(1, 1);
    box->SetBackColor(back);
  }
  DecodeTarget(int32_t w, int32_t h, xp::platform::COLORREF back) : DecodeTarget(back) { Size(w, h); }
  void Size(int32_t w, int32_t h) {
    box->SetWidth(xp::platform::PixelsToTwipsX(w));
    box->SetHeight(xp::platform::PixelsToTwipsY(h));
  }
  // The box's persistent picture, or what it shows when nothing was drawn.
  const xp::platform::Surface& Pixels() const {
    return box->Picture() ? box->Picture()->Pixels() : *box->Pixels();
  }
};

// Whether the tool makes a picture box of w x h pixels: the sizes a
// control takes.
inline bool BoxSizeOk(int32_t w, int32_t h) {
  return w >= 1 && h >= 1 && w <= xp::platform::kMaxWindowSide && h <= xp::platform::kMaxWindowSide &&
         int64_t{w} * h <= xp::platform::kMaxWindowPixels;
}

}  // namespace ombrix
