/*
 * Answers late-bound calls by dispid from a public vector, so a test can preset the items or look
 * at what AddItem appended. For hosts that misbehave, the count can be made to disagree with the
 * items and List can be left out of the member table.
 */
#pragma once
// A list object as a host's list box offers it by late binding:
// ListCount, List(index) and AddItem.
#include <string>
#include <vector>

#include "xpPicture/platform/runtime/Object.h"

namespace xp::test {

class TestList : public rt::Object {
 public:
  explicit TestList(std::vector<std::string> items = {}, bool withList = true)
      : items(std::move(items)), withList_(withList) {}
  std::vector<std::string> items;
  // Zero or more replaces the real count, so 0 makes a filled list look empty; a negative value
  // turns this off.
  int32_t countOverride = -1;  // a ListCount that does not match the items

  std::string_view ClassName() const override { return "ListBox"; }
  std::span<const rt::MemberInfo> Members() const override {
    static constexpr rt::MemberInfo kAll[] = {
        {"ListCount", 1, rt::DISPATCH_PROPERTYGET, "Integer", ""},
        {"AddItem", 2, rt::DISPATCH_METHOD, "", ""},
        {"List", 3, rt::DISPATCH_PROPERTYGET, "String", ""},
    };
    // List has to stay the last entry, because the shorter table is simply the first two.
    return withList_ ? std::span<const rt::MemberInfo>(kAll) : std::span<const rt::MemberInfo>(kAll, 2);
  }
  rt::Variant Invoke(int32_t dispid, uint16_t, rt::Args args) override {
    switch (dispid) {
      case 1:
        return rt::Variant(countOverride >= 0 ? countOverride : static_cast<int32_t>(items.size()));
      case 2:
        rt::CheckArgCount(args, 1, 1);
        items.push_back(args[0].ToString());
        return {};
      case 3: {
        rt::CheckArgCount(args, 1, 1);
        const int32_t i = args[0].ToLong();
        // With three items, 0 to 2 are valid, while -1 and 3 raise.
        if (i < 0 || i >= static_cast<int32_t>(items.size())) rt::Raise(rt::errInvalidPropertyIndex);
        return rt::Variant(items[static_cast<size_t>(i)]);
      }
    }
    rt::Raise(rt::errNotSupported);
  }

 private:
  bool withList_;
};

}  // namespace xp::test
