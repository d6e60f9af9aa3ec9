// The picture methods of the control (LoadPNG, ColorReplace, Point, About,
// GetGif), MultiMedia, and the making of the constituents.
#include <algorithm>

#include "xpPicture/bitmap/basPicture.h"
#include "xpPicture/control/GifSurface.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/util/SpEv.h"

namespace xp {

using platform::PictureRef;

namespace {

// Starting sizes in pixels, not limits: LoadPNG grows pPrev, Redraw refits it to the picture or
// the surface, and ColorReplace resizes pReplace to the picture.
constexpr int32_t kPrevWidth = 25, kPrevHeight = 17;
constexpr int32_t kReplaceWidth = 25, kReplaceHeight = 25;

// The top-left w x h pixels of a picture (all of it where it is smaller).
PictureRef TopLeft(const PictureRef& picture, int32_t w, int32_t h) {
  // Null goes through as null, and a picture that already fits is returned as it is, without a new
  // surface. Otherwise the rows are copied from the top: a 10 x 10 image drawn in a 25 x 17 buffer
  // gives w = 10 and h = 10, so 10 rows of 10 pixels are kept and the rest of the buffer is
  // dropped.
  if (!picture) return nullptr;
  const platform::Surface& src = picture->Pixels();
  w = std::min(w, src.width);
  h = std::min(h, src.height);
  if (w == src.width && h == src.height) return picture;
  platform::Surface part(w, h);
  for (int32_t y = 0; y < h; ++y) std::copy_n(src.Row(y), w, part.Row(y));
  return platform::PictureFromSurface(part);
}

std::shared_ptr<platform::PictureBox> Buffer(platform::UserControl& surface, const char* name, int32_t w, int32_t h) {
  auto box = surface.Add<platform::PictureBox>(name);
  box->SetVisible(False);
  box->SetScaleMode(platform::vbPixels);
  box->SetPixelBounds(0, 0, w, h);
  return box;
}

}  // namespace

// ---- constituents ------------------------------------------------------------

void xpPicture::UserControl_Initialize() {
  Procedure p("UserControl_Initialize", kKindControl, kModule);
  // Redraw, UserControl_Resize and the sizes given to lblTrans below count in pixels, so the scale
  // is set before anything is placed on the surface.
  XP_STEP(p, Surface().SetScaleMode(platform::vbPixels));
  // The timer starts switched off. UserControl_ReadProperties or the first mouse move switches it
  // on, and tmrMouseIn_Timer switches it off again.
  XP_STEP(p, {
    tmrMouseIn = Surface().Add<platform::TimerControl>("tmrMouseIn");
    tmrMouseIn->SetInterval(1);
    tmrMouseIn->SetWatchesPointer(true);
    tmrMouseIn->SetEnabled(False);
    tmrMouseIn->SetEventHandler([this](std::string_view e, rt::Args) {
      if (e == "Timer") tmrMouseIn_Timer();
    });
  });
  // The two buffers are drawing aids, never shown.
  XP_STEP(p, pPrev = Buffer(Surface(), "pPrev", kPrevWidth, kPrevHeight));
  XP_STEP(p, pReplace = Buffer(Surface(), "pReplace", kReplaceWidth, kReplaceHeight));
  // These two are used for measuring: a picture is put in and the resulting Width and Height are
  // read back, by Redraw from imgStretch and by ColorReplace from imgReplace.
  XP_STEP(p, {
    imgStretch = Surface().Add<platform::ImageControl>("imgStretch");
    imgStretch->SetVisible(False);
    imgReplace = Surface().Add<platform::ImageControl>("imgReplace");
    imgReplace->SetVisible(False);
  });
  // The player sits in a child control of its own. GetGif reaches it through Code(),
  // UserControl_Resize keeps it as large as the surface, and Redraw takes its size while playback
  // runs under AutoSize.
  XP_STEP(p, {
    cGif = Surface().AddUserControl(std::make_shared<ctlGifControl>(), "cGif");
    cGif->SetVisible(False);
  });
  XP_STEP(p, {
    lblTrans = Surface().Add<platform::Label>("lblTrans");
    lblTrans->SetBackStyle(0);
    lblTrans->SetCaption("");
    lblTrans->SetEventHandler([this](std::string_view e, rt::Args a) {
      // Events arrive by name and go to the handler of that name, which passes them to the
      // matching surface handler. A name missing from this chain is dropped, so a new event needs
      // a branch here as well as a handler.
      if (e == "MouseMove") lblTrans_MouseMove(a);
      else if (e == "MouseDown") lblTrans_MouseDown(a);
      else if (e == "MouseUp") lblTrans_MouseUp(a);
      else if (e == "Click") lblTrans_Click();
      else if (e == "OLECompleteDrag") lblTrans_OLECompleteDrag(a);
      else if (e == "OLEDragDrop") lblTrans_OLEDragDrop(a);
      else if (e == "OLEDragOver") lblTrans_OLEDragOver(a);
      else if (e == "OLEGiveFeedback") lblTrans_OLEGiveFeedback(a);
      else if (e == "OLESetData") lblTrans_OLESetData(a);
      else if (e == "OLEStartDrag") lblTrans_OLEStartDrag(a);
    });
    lblTrans->SetPixelBounds(0, 0, Surface().ScalePixelWidth(), Surface().ScalePixelHeight());
  });
}

void xpPicture::UserControl_Terminate() {
  // Owned objects go with the control: tooltip, playback, decoder.
  cQI_.reset();
  // GetMultiMedia hands out shared pointers, so this gives up the control's share; a caller that
  // still holds one keeps the object alive.
  cMultiMedia.reset();
  cPNG.reset();
}

// ---- LoadPNG -------------------------------------------------------------------

namespace {
// Puts the surface and pPrev back into pixels however LoadPNG ends, so that
// a failure on the way leaves the control drawing at the right size.
struct PixelScale {
  // Both pointers are borrowed. The surface and the box must outlive this guard, which lives on
  // LoadPNG's stack.
  platform::UserControl* surface;
  platform::PictureBox* box;
  // Set just before the scale leaves pixels and cleared once LoadPNG has put it back itself, so
  // the destructor acts only on the early exits in between.
  bool active = false;
  ~PixelScale() {
    if (!active) return;
    // An exception leaving a destructor would end the program, so a failed restore is swallowed
    // here.
    try {
      surface->SetScaleMode(platform::vbPixels);
      box->SetScaleMode(surface->ScaleMode());
    } catch (...) {
    }
  }
};
}  // namespace

// Decodes the file into pPrev over a plain colour, then makes the drawn part the control's
// Picture. A file that does not exist gives False and leaves the current picture alone.
Boolean xpPicture::LoadPNG(std::string& sFileName, Boolean& bUseAlpha, Boolean& bUseTransparency) {
  Boolean result = False;
  std::shared_ptr<SpEv> spev;
  Boolean exists = False;
  // Declared before the Procedure, so it is destroyed after it and the scale is restored last on
  // each way out.
  PixelScale scale{Me(), pPrev.get()};
  int32_t colour = 0;
  Procedure p("LoadPNG", kKindControl, kModule);
  XP_STEP_R(p, result, spev = std::make_shared<SpEv>(); exists = spev->FileExists(sFileName));
  if (IsTrue(exists)) {
    XP_STEP_R(p, result, scale.active = true; Surface().SetScaleMode(platform::vbTwips));
    XP_STEP_R(p, result, pPrev->SetScaleMode(Surface().ScaleMode()));
    XP_STEP_R(p, result, cPNG = std::make_unique<clsPNG>());
    XP_STEP_R(p, result, pPrev->Cls());
    // The colour is kept in a variable because grow has to lay the same ground again after
    // resizing the buffer.
    XP_STEP_R(p, result, colour = IsTrue(bUseTransparency) ? m_MaskColor : m_BackColor;
              pPrev->SetBackColor(static_cast<platform::OLE_COLOR>(colour)));
    // The same box is both the target of the drawing and the background it is blended with, so the
    // ground colour must be in place before decoding.
    XP_STEP_R(p, result, cPNG->SetPicBox(pPrev));
    XP_STEP_R(p, result, cPNG->SetToBkgrnd(True));
    XP_STEP_R(p, result, cPNG->SetBackgroundPicture(pPrev));
    XP_STEP_R(p, result, cPNG->SetAlpha(bUseAlpha); cPNG->SetTrans(bUseTransparency));
    // The whole image becomes the picture: a buffer too small for it is
    // grown, over the plain colour, once the header gives the image's size
    // and before the image is drawn, so that the file is decoded once.
    auto grow = [&](int32_t w, int32_t h) {
      pPrev->SetPicture(nullptr);
      // Each side grows on its own and never shrinks: a 40 x 10 image in a 25 x 17 buffer gives 40
      // x 17, and TopLeft later cuts it back to 40 x 10.
      pPrev->SetPixelBounds(0, 0, std::max(pPrev->PixelWidth(), w), std::max(pPrev->PixelHeight(), h));
      pPrev->Cls();
      pPrev->SetBackColor(static_cast<platform::OLE_COLOR>(colour));
    };
    bool ended = false;
    XP_STEP_R(p, result, cPNG->SetHeaderHandler([&](int32_t w, int32_t h) {
      // A buffer that is large enough needs no work, and decoding goes on. Otherwise growing runs
      // as a step of LoadPNG's own Procedure, and a step that fails makes the handler return
      // false.
      if (pPrev->PixelWidth() >= w && pPrev->PixelHeight() >= h) return true;
      ended = !p.Step([&] { grow(w, h); });
      return !ended;
    }));
    XP_STEP_R(p, result, result = cPNG->OpenPNG(sFileName));
    // The failure was already handled inside the header handler, so nothing more is done here; the
    // PixelScale guard restores the scale on return.
    if (ended) return result;
    // Where the buffer could not be grown before, the image is drawn again.
    if (IsTrue(result) && cPNG &&
        (pPrev->PixelWidth() < cPNG->GetWidth() || pPrev->PixelHeight() < cPNG->GetHeight())) {
      XP_STEP_R(p, result, grow(cPNG->GetWidth(), cPNG->GetHeight()));
      XP_STEP_R(p, result, result = cPNG->OpenPNG(sFileName));
    }
    // Pixels must be back before SetPicture, because it calls Redraw, which multiplies measured
    // sizes by the twips per pixel and would otherwise start from twips.
    XP_STEP_R(p, result, Surface().SetScaleMode(platform::vbPixels));
    XP_STEP_R(p, result, pPrev->SetScaleMode(Surface().ScaleMode()); scale.active = false);
    XP_STEP_R(p, result, {
      PictureRef image = pPrev->Image();
      if (IsTrue(result) && cPNG) image = TopLeft(image, cPNG->GetWidth(), cPNG->GetHeight());
      SetPicture(image);
    });
    // The decoder is kept until here because the step above still asks it for the image's size.
    XP_STEP_R(p, result, cPNG.reset());
  }
  XP_STEP_R(p, result, spev.reset());
  return result;
}

// ---- ColorReplace ----------------------------------------------------------------

void xpPicture::ColorReplace(int32_t FindColor, int32_t ReplaceColor) {
  // Works on m_Picture alone; the disabled, down and over pictures keep their colours. The picture
  // is copied into pReplace, recoloured there and taken back as the new m_Picture.
  Procedure p("ColorReplace", kKindControl, kModule);
  XP_STEP(p, imgReplace->SetPicture(m_Picture));
  XP_STEP(p, pReplace->SetWidth(imgReplace->Width()));
  XP_STEP(p, pReplace->SetHeight(imgReplace->Height()));
  XP_STEP(p, pReplace->Cls());
  XP_STEP(p, pReplace->PaintPicture(imgReplace->Picture(), 0, 0));
  XP_STEP(p, {
    // Pixel pass, column by column; a system colour never equals a pixel.
    platform::Surface& px = *pReplace->Pixels();
    const int32_t w = std::min(rt::RoundTo<int32_t>(pReplace->ScaleWidth()), px.width);
    const int32_t h = std::min(rt::RoundTo<int32_t>(pReplace->ScaleHeight()), px.height);
    const uint32_t find = static_cast<uint32_t>(FindColor);
    if ((find & 0x80000000u) == 0) {
      // The search colour is brought into the layout of the surface's pixels once, before the
      // loop. The comparison masks off the top byte, so with 0x123456 sought, a pixel 0xFF123456
      // matches too.
      const uint32_t findPixel = platform::PixelFromColorRef(find);
      // Unlike the search colour, the replacement may be a system colour, since it is translated
      // to a real one first.
      const uint32_t replacePixel =
          platform::PixelFromColorRef(platform::TranslateOleColor(static_cast<uint32_t>(ReplaceColor)));
      for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = px.Row(y);
        for (int32_t x = 0; x < w; ++x)
          if ((row[x] & 0xFFFFFFu) == findPixel) row[x] = replacePixel;
      }
    }
  });
  XP_STEP(p, basPicture::ReplaceColor(pReplace, FindColor, ReplaceColor));
  XP_STEP(p, m_Picture = pReplace->Image());
  XP_STEP(p, Redraw());
}

// ---- Point, About, GetGif, MultiMedia ---------------------------------------------

int32_t xpPicture::Point(rt::Variant& X, rt::Variant& Y) {
  int32_t result = 0;
  float x = 0, y = 0;
  Procedure p("Point", kKindControl, kModule);
  XP_STEP_R(p, result, x = X.ToSingle());
  XP_STEP_R(p, result, y = Y.ToSingle());
  XP_STEP_R(p, result, result = pPrev->Point(x, y));
  return result;
}

}  // namespace xp
