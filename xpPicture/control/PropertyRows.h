// SPDX-License-Identifier: MIT
#pragma once
// One row per member of _xpPicture, in the order of the interface: the
// member's name, id, kinds, type and help string, and for a property how its
// value crosses as a Variant and what the property bag stores by default.
// The member table, the dispatch and the persistence are all read from these
// rows, and so can a toolkit's property system.
#include <cstdint>
#include <span>
#include <string_view>

#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/platform/runtime/Variant.h"

namespace xp {

class xpPicture;

// How a property's value crosses as a Variant.
enum class PropertyKind : uint8_t {
  Method,   // not a property: dispatched by the control itself
  Boolean,  // Boolean (16-bit, True = -1)
  Integer,  // 16-bit
  Long,     // 32-bit: numbers, colours, enumerations
  String,
  Picture,  // a picture object or Nothing
  Object,   // any other object
};

struct PropertyRow {
  rt::MemberInfo member;
  PropertyKind kind;
  rt::Variant (*get)(xpPicture&);                  // null: none (methods)
  void (*put)(xpPicture&, const rt::Variant&);     // dispatch put or put-ref; null: read-only
  void (*read)(xpPicture&, const rt::Variant&);    // from a property bag value
  rt::Variant (*persistDefault)();                 // null: not persisted

  bool persisted() const noexcept { return persistDefault != nullptr; }
};

// Every member of _xpPicture in interface order.
std::span<const PropertyRow> xpPictureRows();
// The row of a member by name (case-insensitive) or dispatch id; null if none.
const PropertyRow* FindxpPictureRow(std::string_view name);
const PropertyRow* FindxpPictureRow(int32_t dispid);

}  // namespace xp
