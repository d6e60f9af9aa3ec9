#pragma once
// The property bag a host hands a control to save and restore its settings.
// Keys keep the order the control writes them in.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xpPicture/platform/runtime/Object.h"

namespace xp::platform {

class PropertyBag : public rt::Object {
 public:
  static constexpr int32_t kDispIdReadProperty = 1;
  static constexpr int32_t kDispIdWriteProperty = 2;

  // The stored value, or `defaultValue` when the key is missing. Keys match
  // without regard to case.
  rt::Variant ReadProperty(std::string_view key, const rt::Variant& defaultValue = rt::Variant::Missing()) const;
  // Stores the value, or removes the key when the value equals the default.
  void WriteProperty(std::string_view key, const rt::Variant& value,
                     const rt::Variant& defaultValue = rt::Variant::Missing());

  using Entry = std::pair<std::string, rt::Variant>;
  const std::vector<Entry>& Entries() const noexcept { return entries_; }
  // For readers of saved settings: appends without comparing with a default.
  void Append(std::string key, rt::Variant value);
  bool Has(std::string_view key) const;

  std::string_view ClassName() const override { return "PropertyBag"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

 private:
  std::vector<Entry> entries_;
};
using PropertyBagRef = std::shared_ptr<PropertyBag>;

}  // namespace xp::platform
