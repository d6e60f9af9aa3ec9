// SPDX-License-Identifier: MIT
// What the control hands to playback, and the information window.
#include "xpPicture/about/PlixAbout.h"
#include "xpPicture/control/GifSurface.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Procedure.h"

namespace xp {

void xpPicture::About() {
  Procedure p("About", kKindControl, kModule);
  XP_STEP(p, ShowPlixAbout(Surface().hWnd()));
}

// The object is made at the first request and the same one is returned afterwards. Until then
// cMultiMedia is null, which Redraw takes as no playback.
std::shared_ptr<MultiMedia> xpPicture::GetMultiMedia() {
  std::shared_ptr<MultiMedia> result;
  platform::HWND hwnd = 0;
  Procedure p("MultiMedia", kKindControl, kModule);
  if (!cMultiMedia) {
    XP_STEP_R(p, result, cMultiMedia = std::make_shared<MultiMedia>());
    XP_STEP_R(p, result, hwnd = Surface().hWnd());
    // shared_from_this needs the control to be owned by a shared_ptr, which the factory in
    // RegisterxpPicture provides.
    XP_STEP_R(p, result, {
      std::shared_ptr<MultiMediaOwner> self(std::static_pointer_cast<xpPicture>(shared_from_this()));
      cMultiMedia->InitData(hwnd, self);
    });
  }
  XP_STEP_R(p, result, result = cMultiMedia);
  return result;
}

// The pointer is borrowed from the player's control and must not be deleted. It is null without
// cGif or when its code is not a ctlGifControl.
ctlGif* xpPicture::GetGif() {
  ctlGif* result = nullptr;
  Procedure p("GetGif", kKindControl, kModule);
  XP_STEP_R(p, result, {
    auto code = cGif ? std::dynamic_pointer_cast<ctlGifControl>(cGif->Code()) : nullptr;
    result = code ? code->Player() : nullptr;
  });
  return result;
}

}  // namespace xp
