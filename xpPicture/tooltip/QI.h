// SPDX-License-Identifier: MIT
#pragma once
// QI: the tooltip of a picture control, one xpToolTip window per control.
#include <cstdint>
#include <memory>
#include <string>

#include "xpPicture/platform/runtime/Variant.h"
#include "xpPicture/tooltip/xpToolTip.h"

namespace xp {

class QI {
 public:
  void Create(rt::Variant fForm, rt::Variant cControl, std::string& sToolTip);
  void Create(rt::Variant fForm, rt::Variant cControl, std::string& sToolTip, int16_t& bShowTimeMilliSeconds);
  void Create(rt::Variant fForm, rt::Variant cControl, std::string& sToolTip, int16_t& bShowTimeMilliSeconds,
              int16_t& lMaxWidthAsPixels);
  void Remove(rt::Variant cControl);
  // Opens the information window.
  void About();

  // The tooltip object, none before the first Create or Remove.
  const std::shared_ptr<xpToolTip>& ToolTip() const noexcept { return cToolTip; }

 private:
  std::shared_ptr<xpToolTip> cToolTip;
};

// What the picture control gives its tooltip attachment.
class PlixToolTipControl {
 public:
  virtual ~PlixToolTipControl() = default;
  // The surface's Parent: the form that holds the control.
  virtual rt::Variant SurfaceParent() = 0;
  // The surface object itself, whose hWnd becomes the tool (and Container its owner).
  virtual rt::Variant SurfaceObject() = 0;
  virtual std::string PlixToolTip() = 0;
  virtual int16_t PlixToolTipDelay() = 0;
  // The control's cQI field: none until the first attachment.
  virtual std::shared_ptr<QI>& cQI() = 0;
};

// Applies PlixToolTip and PlixToolTipDelay to the control's tooltip; every
// failure of its own is ignored.
void CheckForPlixToolTip(PlixToolTipControl& control);

}  // namespace xp
