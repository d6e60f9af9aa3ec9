// Mouse states, hover tracking and the events of the control. Entering and
// leaving are found by polling: tmrMouseIn, started by a move, compares the
// pointer with the window rectangle and stops once the pointer has gone.
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/desktop/Window.h"

namespace xp {

using rt::Args;

void xpPicture::UserControl_MouseMove(Args args) {
  Procedure p("UserControl_MouseMove", kKindControl, kModule);
  if (IsTrue(bOver_) && !IsTrue(bEntered_)) {
    XP_STEP(p, bEntered_ = True);
    XP_STEP(p, RaiseEvent("MouseEnter"));
    XP_STEP(p, Redraw());
  }
  XP_STEP(p, RaiseEvent("MouseMove", args));
  XP_STEP(p, if (!IsTrue(tmrMouseIn->Enabled())) tmrMouseIn->SetEnabled(True));
}

void xpPicture::tmrMouseIn_Timer() {
  // Design mode, or a host that cannot say: the timer has nothing to track.
  Boolean userMode = False;
  try {
    userMode = Surface().AmbientUserMode();
  } catch (...) {
    userMode = False;
  }
  Procedure p("tmrMouseIn_Timer", kKindControl, kModule);
  if (!IsTrue(userMode)) {
    XP_STEP(p, tmrMouseIn->SetEnabled(False));
    return;
  }
  platform::RECT rect{0, 0, 0, 0};
  platform::POINT pt{0, 0};
  platform::HWND under = 0;
  bool over = false;
  XP_STEP(p, platform::GetWindowRect(Surface().hWnd(), &rect));
  XP_STEP(p, platform::GetCursorPos(&pt));
  XP_STEP(p, under = platform::WindowFromPoint(pt));
  XP_STEP(p, {
    const bool windowTest = m_BackStyle == cTransparent || (m_BackStyle == cUndurchsichtig && under == Surface().hWnd());
    const bool rectTest = rect.left < pt.x && rect.top < pt.y && rect.right > pt.x && rect.bottom > pt.y;
    over = windowTest && rectTest;
  });
  if (over) {
    XP_STEP(p, bOver_ = True);
  } else {
    XP_STEP(p, bOver_ = False);
    if (IsTrue(bEntered_)) {
      XP_STEP(p, bEntered_ = False);
      XP_STEP(p, RaiseEvent("MouseLeave"));
      XP_STEP(p, Redraw());
    }
    XP_STEP(p, tmrMouseIn->SetEnabled(False));
  }
}

void xpPicture::UserControl_MouseDown(Args args) {
  Procedure p("UserControl_MouseDown", kKindControl, kModule);
  if (sState_ == "down") return;
  XP_STEP(p, sState_ = "down");
  XP_STEP(p, bOver_ = True);
  XP_STEP(p, Redraw());
  XP_STEP(p, RaiseEvent("MouseDown", args));
}

void xpPicture::UserControl_MouseUp(Args args) {
  Procedure p("UserControl_MouseUp", kKindControl, kModule);
  XP_STEP(p, sState_.clear());
  XP_STEP(p, Redraw());
  XP_STEP(p, RaiseEvent("MouseUp", args));
}

void xpPicture::UserControl_Click() {
  Procedure p("UserControl_Click", kKindControl, kModule);
  XP_STEP(p, RaiseEvent("Click"));
}

#define XP_OLE_NOTIFICATION(NAME)                                  \
  void xpPicture::UserControl_##NAME(Args args) {                  \
    Procedure p("UserControl_" #NAME, kKindControl, kModule);      \
    XP_STEP(p, RaiseEvent(#NAME, args));                           \
  }
XP_OLE_NOTIFICATION(OLECompleteDrag)
XP_OLE_NOTIFICATION(OLEDragDrop)
XP_OLE_NOTIFICATION(OLEDragOver)
XP_OLE_NOTIFICATION(OLEGiveFeedback)
XP_OLE_NOTIFICATION(OLESetData)
XP_OLE_NOTIFICATION(OLEStartDrag)
#undef XP_OLE_NOTIFICATION

// The label covers the surface; what it gets goes on unchanged. A failure
// inside the surface handler is reported under that handler's name.
void xpPicture::lblTrans_Click() {
  Procedure p("lblTrans_Click", kKindControl, kModule);
  XP_STEP(p, UserControl_Click());
}

#define XP_LABEL_FORWARD(NAME)                                     \
  void xpPicture::lblTrans_##NAME(Args args) {                     \
    Procedure p("lblTrans_" #NAME, kKindControl, kModule);         \
    XP_STEP(p, UserControl_##NAME(args));                          \
  }
XP_LABEL_FORWARD(MouseDown)
XP_LABEL_FORWARD(MouseMove)
XP_LABEL_FORWARD(MouseUp)
XP_LABEL_FORWARD(OLECompleteDrag)
XP_LABEL_FORWARD(OLEDragDrop)
XP_LABEL_FORWARD(OLEDragOver)
XP_LABEL_FORWARD(OLEGiveFeedback)
XP_LABEL_FORWARD(OLESetData)
XP_LABEL_FORWARD(OLEStartDrag)
#undef XP_LABEL_FORWARD

}  // namespace xp
