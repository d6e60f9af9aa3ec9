#pragma once
// What the decoder draws into in the tests and the fuzz targets: the
// desktop's own picture box, borderless and filled with one colour, on a
// form of its own. Sizes that no control takes raise 380, as they do on a form.
#include <memory>

#include "xpPicture/platform/framework/Framework.h"

namespace xp::test {

struct FormPictureBox {
  std::shared_ptr<platform::Form> form = std::make_shared<platform::Form>("frmTest");
  std::shared_ptr<platform::PictureBox> box = form->Add<platform::PictureBox>("picBox");

  FormPictureBox(int32_t w, int32_t h, platform::COLORREF back) {
    box->SetBackColor(back);  // first, so that sizing fills the box with it once
    Size(w, h);
  }
  void Size(int32_t w, int32_t h) {
    box->SetWidth(platform::PixelsToTwipsX(w));
    box->SetHeight(platform::PixelsToTwipsY(h));
  }
  // The box's persistent picture, or what it shows when nothing was drawn.
  const platform::Surface& Pixels() const { return box->Picture() ? box->Picture()->Pixels() : *box->Pixels(); }
};

}  // namespace xp::test
