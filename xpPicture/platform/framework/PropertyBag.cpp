#include "xpPicture/platform/framework/PropertyBag.h"

#include <algorithm>

#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::platform {
namespace {
// Objects equal a default only when both are the same reference (none equals none).
bool EqualsDefault(const rt::Variant& value, const rt::Variant& def) {
  // A missing default equals nothing, so a value written without a default is stored whatever it
  // is.
  if (def.IsMissing()) return false;
  if (value.IsObject() || def.IsObject()) {
    const rt::ObjectRef a = value.IsObject() ? *value.Get<rt::ObjectRef>() : nullptr;
    const rt::ObjectRef b = def.IsObject() ? *def.Get<rt::ObjectRef>() : nullptr;
    // Empty stands for "no object" here. A number against a null object default must come out
    // unequal even though a and b are both null, hence the type tests before the comparison.
    return (value.IsObject() || value.IsEmpty()) && (def.IsObject() || def.IsEmpty()) && a == b;
  }
  return value.SameValue(def);
}
}  // namespace

rt::Variant PropertyBag::ReadProperty(std::string_view key, const rt::Variant& defaultValue) const {
  for (const auto& [k, v] : entries_)
    if (rt::IEquals(k, key)) return v;
  // The missing marker stays inside the bag; the caller gets Empty instead.
  return defaultValue.IsMissing() ? rt::Variant() : defaultValue;
}

void PropertyBag::WriteProperty(std::string_view key, const rt::Variant& value, const rt::Variant& defaultValue) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return rt::IEquals(e.first, key); });
  if (EqualsDefault(value, defaultValue)) {
    // An earlier write may have stored another value, and ReadProperty would keep returning it if
    // the entry stayed.
    if (it != entries_.end()) entries_.erase(it);
    return;
  }
  if (it != entries_.end())
    it->second = value;
  else
    entries_.emplace_back(std::string(key), value);
}

// No search for an existing key: of two entries with the same key, ReadProperty finds the first
// and WriteProperty changes only that one.
void PropertyBag::Append(std::string key, rt::Variant value) { entries_.emplace_back(std::move(key), std::move(value)); }

bool PropertyBag::Has(std::string_view key) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return rt::IEquals(e.first, key); });
}

std::span<const rt::MemberInfo> PropertyBag::Members() const {
  static constexpr rt::MemberInfo k[] = {
      {"ReadProperty", kDispIdReadProperty, rt::DISPATCH_METHOD, "Variant", ""},
      {"WriteProperty", kDispIdWriteProperty, rt::DISPATCH_METHOD, "", ""},
  };
  return k;
}

rt::Variant PropertyBag::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  // The kind is a bit mask, so a call flagged as both method and property get passes.
  if ((kind & rt::DISPATCH_METHOD) == 0) rt::Raise(rt::errNotSupported);
  switch (dispid) {
    case kDispIdReadProperty: {
      rt::CheckArgCount(args, 1, 2);
      const rt::Variant* def = rt::OptionalArg(args, 1);
      return ReadProperty(args[0].ToString(), def ? *def : rt::Variant::Missing());
    }
    case kDispIdWriteProperty: {
      rt::CheckArgCount(args, 2, 3);
      const rt::Variant* def = rt::OptionalArg(args, 2);
      WriteProperty(args[0].ToString(), args[1], def ? *def : rt::Variant::Missing());
      return {};
    }
  }
  rt::Raise(rt::errNotSupported);
}

// ---- DataObject ------------------------------------------------------------------

rt::Variant DataObject::GetData(int16_t format) const {
  auto it = data_.find(format);
  if (it == data_.end()) rt::Raise(461, "Specified format doesn't match format of data");
  return it->second;
}

// A second value for the same format replaces the first.
void DataObject::SetData(const rt::Variant& value, int16_t format) { data_[format] = value; }

std::span<const rt::MemberInfo> DataObject::Members() const {
  static constexpr rt::MemberInfo k[] = {
      {"Clear", kDispIdClear, rt::DISPATCH_METHOD, "", ""},
      {"GetData", kDispIdGetData, rt::DISPATCH_METHOD, "Variant", ""},
      {"GetFormat", kDispIdGetFormat, rt::DISPATCH_METHOD, "Boolean", ""},
      {"SetData", kDispIdSetData, rt::DISPATCH_METHOD, "", ""},
  };
  return k;
}

rt::Variant DataObject::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  if ((kind & rt::DISPATCH_METHOD) == 0) rt::Raise(rt::errNotSupported);
  switch (dispid) {
    case kDispIdClear: Clear(); return {};
    case kDispIdGetData: rt::CheckArgCount(args, 1, 1); return GetData(args[0].ToInteger());
    case kDispIdGetFormat: rt::CheckArgCount(args, 1, 1); return rt::Variant::FromBoolean(ToBoolean(GetFormat(args[0].ToInteger())));
    case kDispIdSetData: {
      rt::CheckArgCount(args, 1, 2);
      const rt::Variant* f = rt::OptionalArg(args, 1);
      // Without a format the value is filed under vbCFText, whatever type it has.
      SetData(args[0], f ? f->ToInteger() : vbCFText);
      return {};
    }
  }
  rt::Raise(rt::errNotSupported);
}

}  // namespace xp::platform
