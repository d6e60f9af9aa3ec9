// SPDX-License-Identifier: MIT
#include "xpPicture/platform/runtime/Object.h"

#include "xpPicture/platform/runtime/Text.h"

namespace xp::rt {

Variant Object::Invoke(int32_t, uint16_t, Args) { Raise(errNotSupported); }

int32_t Object::GetIDOfName(std::string_view name) const {
  for (const auto& m : Members())
    if (IEquals(m.name, name)) return m.dispid;
  return kDispIdUnknown;
}

// The pointer leads into the table behind Members(), so it lasts only as long as that table.
const MemberInfo* Object::FindMember(int32_t dispid) const {
  for (const auto& m : Members())
    if (m.dispid == dispid) return &m;
  return nullptr;
}

Variant CallByName(const ObjectRef& obj, std::string_view name, uint16_t kind, Args args) {
  if (!obj) Raise(errObjectRequired);
  const int32_t id = obj->GetIDOfName(name);
  if (id == kDispIdUnknown) Raise(errNotSupported);
  return obj->Invoke(id, kind, args);
}

Variant GetProperty(const ObjectRef& obj, std::string_view name, Args args) {
  return CallByName(obj, name, DISPATCH_PROPERTYGET, args);
}

void PutProperty(const ObjectRef& obj, std::string_view name, Variant value) {
  // Args is a view, so the value needs storage that lives until the call returns.
  Variant args[] = {std::move(value)};
  CallByName(obj, name, DISPATCH_PROPERTYPUT, args);
}

void PutPropertyRef(const ObjectRef& obj, std::string_view name, Variant value) {
  Variant args[] = {std::move(value)};
  CallByName(obj, name, DISPATCH_PROPERTYPUTREF, args);
}

Variant CallMethod(const ObjectRef& obj, std::string_view name, Args args) {
  return CallByName(obj, name, DISPATCH_METHOD, args);
}

void CheckArgCount(Args args, size_t min, size_t max) {
  if (args.size() < min || args.size() > max) Raise(errWrongArgCount);
}

}  // namespace xp::rt
