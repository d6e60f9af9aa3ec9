// SPDX-License-Identifier: MIT
#pragma once
// Small late-bound objects for the tooltip tests: forms and controls that
// have only what the tooltip reads of them (hWnd, Container).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/runtime/Object.h"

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

}  // namespace tiptest
