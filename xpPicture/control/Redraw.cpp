// SPDX-License-Identifier: MIT
// Redraw: the one drawing routine of the control. It chooses the picture of
// the current state, composes it in pPrev and hands it to the surface as its
// picture and mask; with AutoSize it fits the control to the picture or to
// the running playback.
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"

namespace xp {

namespace {
constexpr uint32_t kNoneMaskColor = 0xFFFEFF;  // red 255, green 254, blue 255

int32_t Pixels(double v) { return rt::RoundTo<int32_t>(v); }
}  // namespace

void xpPicture::Redraw() {
  // Playback decides the size under AutoSize. Sizing to the picture first
  // would move the player, which sizes itself back, and each pass would
  // resize twice without end; so the picture's size is only taken when
  // nothing plays, and the player's size is the one that stays.
  bool playing = false;
  Procedure p("Redraw", kKindControl, kModule);
  // Both auto-size steps end alike: 4 pixels more for a border, then the
  // outer width and height in twips. False once a failure has been reported.
  auto sizeTo = [&](int32_t w, int32_t h) {
    if (m_BorderStyle != 0) {
      XP_STEP_R(p, false, w = rt::Add<int32_t>(w, 4));
      XP_STEP_R(p, false, h = rt::Add<int32_t>(h, 4));
    }
    XP_STEP_R(p, false, Surface().SetSurfaceWidth(rt::Mul<int32_t>(w, platform::TwipsPerPixelX())));
    XP_STEP_R(p, false, Surface().SetSurfaceHeight(rt::Mul<int32_t>(h, platform::TwipsPerPixelY())));
    return true;
  };
  XP_STEP(p, Surface().Cls());
  XP_STEP(p, Surface().SetBackColor(static_cast<platform::OLE_COLOR>(m_BackColor)));

  if (IsTrue(m_AllPicturesSame)) {
    XP_STEP(p, picCurrent_ = m_Picture);
  } else if (!IsTrue(m_Enabled)) {
    XP_STEP(p, picCurrent_ = m_PictureDis);
  } else if (sState_ == "down" && IsTrue(bOver_)) {
    XP_STEP(p, picCurrent_ = m_PictureDown);
  } else if (sState_ != "down" && IsTrue(bOver_)) {
    XP_STEP(p, picCurrent_ = m_PictureOver);
  } else {
    XP_STEP(p, picCurrent_ = m_Picture);
  }

  if (!picCurrent_) {
    XP_STEP(p, Surface().SetMaskColor(static_cast<platform::OLE_COLOR>(m_MaskColor)));
    XP_STEP(p, Surface().SetMaskPicture(nullptr));
    XP_STEP(p, Surface().SetPicture(Surface().MaskPicture()));
  } else {
    XP_STEP(p, pPrev->Cls());
    if (IsTrue(m_Stretch)) {
      XP_STEP(p, pPrev->SetHeight(Surface().ScaleHeight()));
      XP_STEP(p, pPrev->SetWidth(Surface().ScaleWidth()));
    } else {
      XP_STEP(p, imgStretch->SetPicture(picCurrent_));
      XP_STEP(p, pPrev->SetHeight(imgStretch->Height()));
      XP_STEP(p, pPrev->SetWidth(imgStretch->Width()));
    }
    XP_STEP(p, pPrev->PaintPicture(picCurrent_, 0, 0, pPrev->Width(), pPrev->Height()));

    switch (m_MaskColorMode) {
      case cUseNone:
        XP_STEP(p, Surface().SetMaskColor(kNoneMaskColor));
        XP_STEP(p, Surface().SetMaskPicture(pPrev->Image()));
        XP_STEP(p, Surface().SetPicture(pPrev->Image()));
        break;
      case cMaskColor:
        XP_STEP(p, Surface().SetMaskColor(static_cast<platform::OLE_COLOR>(m_MaskColor)));
        break;
      case cPointX1Y1:
        XP_STEP(p, Surface().SetMaskColor(static_cast<platform::OLE_COLOR>(pPrev->Point(1, 1))));
        break;
      case cPointXLastYLast:
        XP_STEP(p, Surface().SetMaskColor(static_cast<platform::OLE_COLOR>(
                       pPrev->Point(pPrev->ScaleWidth() - 1, pPrev->ScaleHeight() - 1))));
        break;
      default:
        break;  // the surface keeps its mask colour
    }
    if (m_MaskColorMode != cUseNone) {
      XP_STEP(p, Surface().SetMaskPicture(pPrev->Image()));
      XP_STEP(p, Surface().SetPicture(Surface().MaskPicture()));
    }

    if (IsTrue(m_AutoSize)) {
      int32_t w = 0, h = 0;
      if (cMultiMedia) XP_STEP(p, playing = cGif && IsTrue(cMultiMedia->Running()));
      XP_STEP(p, imgStretch->SetPicture(picCurrent_));
      XP_STEP(p, w = Pixels(imgStretch->Width()));
      XP_STEP(p, h = Pixels(imgStretch->Height()));
      if (!playing && !sizeTo(w, h)) return;
    }
  }

  if (IsTrue(m_AutoSize) && cMultiMedia) {
    bool running = false;
    XP_STEP(p, running = IsTrue(cMultiMedia->Running()));
    if (running && cGif) {
      int32_t w = 0, h = 0;
      XP_STEP(p, w = cGif->PixelWidth());
      XP_STEP(p, h = cGif->PixelHeight());
      if (!sizeTo(w, h)) return;
    }
  }
}

}  // namespace xp
