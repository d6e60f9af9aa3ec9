#pragma once
// Small late-bound objects for the tooltip tests: forms and controls that
// have only what the tooltip reads of them (hWnd, Container).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/headless/Tooltips.h"
#include "xpPicture/platform/runtime/Errors.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/tooltip/QI.h"

namespace tiptest {

using namespace xp;

// An object with named read-only properties.
class PropObject : public rt::Object {
 public:
  PropObject(std::string cls, std::vector<std::pair<std::string, rt::Variant>> props)
      : cls_(std::move(cls)), props_(std::move(props)) {
    for (size_t i = 0; i < props_.size(); ++i)
      infos_.push_back(rt::MemberInfo{props_[i].first, static_cast<int32_t>(i + 1), rt::DISPATCH_PROPERTYGET, "", ""});
  }
  std::string_view ClassName() const override { return cls_; }
  std::span<const rt::MemberInfo> Members() const override { return infos_; }
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args) override {
    if (dispid < 1 || static_cast<size_t>(dispid) > props_.size() || !(kind & rt::DISPATCH_PROPERTYGET))
      rt::Raise(rt::errNotSupported);
    return props_[static_cast<size_t>(dispid - 1)].second;
  }

 private:
  std::string cls_;
  std::vector<std::pair<std::string, rt::Variant>> props_;
  std::vector<rt::MemberInfo> infos_;
};

inline rt::ObjectRef MakeObject(std::string cls, std::vector<std::pair<std::string, rt::Variant>> props) {
  return std::make_shared<PropObject>(std::move(cls), std::move(props));
}

// The parts of a picture control that its tooltip attachment reads: the
// surface (hWnd, and Container, which is also its Parent), the text and the
// delay, whose setters store and then attach as the control's do.
class TipTestControl : public PlixToolTipControl {
 public:
  TipTestControl(rt::Variant parent, int32_t hwnd)
      : parent_(std::move(parent)),
        surface_(rt::Variant(MakeObject("UserControl", {{"hWnd", rt::Variant(hwnd)}, {"Container", parent_}}))) {}
  rt::Variant SurfaceParent() override {
    if (parentFails) rt::Raise(rt::errObjectRequired);
    return parent_;
  }
  rt::Variant SurfaceObject() override { return surface_; }
  std::string PlixToolTip() override { return text; }
  int16_t PlixToolTipDelay() override { return delay; }
  std::shared_ptr<QI>& cQI() override { return qi_; }

  void SetPlixToolTip(std::string v) {
    text = std::move(v);
    CheckForPlixToolTip(*this);
  }
  void SetPlixToolTipDelay(int16_t v) {
    delay = v;
    CheckForPlixToolTip(*this);
  }

  int32_t hWnd() const { return rt::GetProperty(surface_.ToObject(), "hWnd").ToLong(); }
  // The tooltip window, and what it keeps.
  platform::HWND TipHwnd() const {
    return qi_ && qi_->ToolTip() ? static_cast<platform::HWND>(qi_->ToolTip()->GethWnd()) : 0;
  }
  platform::TooltipWindow* Tip() const { return platform::headless::FindTooltipWindow(TipHwnd()); }

  std::string text;
  int16_t delay = 5000;
  bool parentFails = false;

 protected:
  std::shared_ptr<QI> qi_;

 private:
  rt::Variant parent_;
  rt::Variant surface_;
};

}  // namespace tiptest
