// SPDX-License-Identifier: MIT
#include "xpPicture/tooltip/QI.h"

#include "xpPicture/about/PlixAbout.h"

#include "xpPicture/errors/Procedure.h"

namespace xp {

namespace {
constexpr const char* kModule = "QI";
// Positive, so SetMaxTipWidth sends it as a real limit instead of turning it into -1.
constexpr int16_t kPlixToolTipWidth = 240;

// Swallows whatever the step throws, so the steps after it still run; a variable the step was to
// assign keeps its earlier value.
template <class F>
void Ignoring(F&& step) noexcept {
  try {
    step();
  } catch (...) {
  }
}
}  // namespace

void QI::Create(rt::Variant fForm, rt::Variant cControl, std::string& sToolTip) {
  int16_t ms = 0;
  Create(std::move(fForm), std::move(cControl), sToolTip, ms);
}

void QI::Create(rt::Variant fForm, rt::Variant cControl, std::string& sToolTip, int16_t& bShowTimeMilliSeconds) {
  // A width of 0 means no limit: SetMaxTipWidth turns values below 1 into -1.
  int16_t width = 0;
  Create(std::move(fForm), std::move(cControl), sToolTip, bShowTimeMilliSeconds, width);
}

void QI::Create(rt::Variant fForm, rt::Variant cControl, std::string& sToolTip, int16_t& bShowTimeMilliSeconds,
                int16_t& lMaxWidthAsPixels) {
  Procedure p("Create", kKindClass, kModule);
  XP_STEP(p, if (!cToolTip) cToolTip = std::make_shared<xpToolTip>());
  // The window has to exist before the steps below, which do nothing without one.
  XP_STEP(p, cToolTip->Create(fForm));
  XP_STEP(p, cToolTip->SetMaxTipWidth(lMaxWidthAsPixels));
  XP_STEP(p, {
    int32_t type = 2;  // auto-pop: how long a shown tip stays
    int32_t ms = bShowTimeMilliSeconds;
    cToolTip->SetDelayTime(type, ms);
  });
  XP_STEP(p, cToolTip->AddTool(cControl, sToolTip));
  // AddTool leaves the text of a known tool alone, so a repeated Create changes the text only
  // through this call.
  XP_STEP(p, cToolTip->SetToolText(cControl, sToolTip));
}

void QI::Remove(rt::Variant cControl) {
  Procedure p("Remove", kKindClass, kModule);
  XP_STEP(p, if (!cToolTip) cToolTip = std::make_shared<xpToolTip>());
  // On an object made just above there is no window yet, and RemoveTool returns at once.
  XP_STEP(p, cToolTip->RemoveTool(cControl));
}

void CheckForPlixToolTip(PlixToolTipControl& control) {
  rt::Variant parent;
  Ignoring([&] { parent = control.SurfaceParent(); });
  Ignoring([&] {
    if (!control.cQI()) control.cQI() = std::make_shared<QI>();
  });
  Ignoring([&] {
    // The copy keeps the QI alive through the call, even if the control's field is replaced
    // meanwhile.
    std::shared_ptr<QI> qi = control.cQI();
    if (!qi) return;
    std::string text = control.PlixToolTip();
    int16_t delay = control.PlixToolTipDelay();
    int16_t width = kPlixToolTipWidth;
    qi->Create(parent, control.SurfaceObject(), text, delay, width);
  });
}

}  // namespace xp

namespace xp {

// No failure handling of its own: the About box reports nothing.
void QI::About() { ShowPlixAbout(); }

}  // namespace xp
