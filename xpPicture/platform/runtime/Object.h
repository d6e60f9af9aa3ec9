// SPDX-License-Identifier: MIT
#pragma once
// Late binding: objects whose members are reached by name or dispatch id.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xpPicture/platform/runtime/Variant.h"

namespace xp::rt {

// Invocation kinds, combinable in a member's entry.
enum InvokeKind : uint16_t {
  DISPATCH_METHOD = 1,
  DISPATCH_PROPERTYGET = 2,
  DISPATCH_PROPERTYPUT = 4,
  DISPATCH_PROPERTYPUTREF = 8,
};
inline constexpr int32_t kDispIdValue = 0;
inline constexpr int32_t kDispIdUnknown = -1;

// One row of a class's member table, which is also its type library entry.
struct MemberInfo {
  std::string_view name;
  int32_t dispid;
  uint16_t kinds;          // InvokeKind bits
  std::string_view type;   // value type as the interface declares it ("Boolean", "OLE_COLOR", "" for none)
  std::string_view help;   // help string, empty where the interface has none
};

// Arguments of a call, in declaration order; for put and put-ref the new
// value comes last. By reference, so that a member that takes a
// reference writes its result back into the caller's Variant.
using Args = std::span<Variant>;

class Object : public std::enable_shared_from_this<Object> {
 public:
  virtual ~Object() = default;
  virtual std::string_view ClassName() const = 0;
  // The member table (empty when the class exposes nothing by name).
  virtual std::span<const MemberInfo> Members() const { return {}; }
  // Calls a member. Unknown ids and kinds raise 438.
  virtual Variant Invoke(int32_t dispid, uint16_t kind, Args args);

  // Case-insensitive lookup; kDispIdUnknown when there is no such member.
  int32_t GetIDOfName(std::string_view name) const;
  const MemberInfo* FindMember(int32_t dispid) const;
  bool HasMember(int32_t dispid) const { return FindMember(dispid) != nullptr; }
};

// Late-bound calls by name: 424 for no object, 438 for a missing member.
Variant CallByName(const ObjectRef& obj, std::string_view name, uint16_t kind, Args args = {});
Variant GetProperty(const ObjectRef& obj, std::string_view name, Args args = {});
void PutProperty(const ObjectRef& obj, std::string_view name, Variant value);
void PutPropertyRef(const ObjectRef& obj, std::string_view name, Variant value);
Variant CallMethod(const ObjectRef& obj, std::string_view name, Args args = {});

// Raises 450 unless the call has between min and max arguments.
void CheckArgCount(Args args, size_t min, size_t max);

// An argument that may be missing: the default when absent or Missing.
inline const Variant* OptionalArg(Args args, size_t i) {
  return (i < args.size() && !args[i].IsMissing()) ? &args[i] : nullptr;
}

// A member table with handlers, for classes that dispatch through a table.
// Each entry handles every kind its MemberInfo lists.
template <class T>
struct DispatchEntry {
  MemberInfo info;
  std::function<Variant(T& self, uint16_t kind, Args args)> call;
};

template <class T>
class DispatchTable {
 public:
  explicit DispatchTable(std::vector<DispatchEntry<T>> entries) : entries_(std::move(entries)) {
    for (const auto& e : entries_) infos_.push_back(e.info);
  }
  std::span<const MemberInfo> Members() const { return infos_; }
  Variant Invoke(T& self, int32_t dispid, uint16_t kind, Args args) const {
    for (const auto& e : entries_)
      if (e.info.dispid == dispid) {
        if ((e.info.kinds & kind) == 0) Raise(errNotSupported);
        return e.call(self, kind, args);
      }
    Raise(errNotSupported);
  }

 private:
  std::vector<DispatchEntry<T>> entries_;
  std::vector<MemberInfo> infos_;
};

}  // namespace xp::rt
