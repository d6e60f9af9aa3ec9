// SPDX-License-Identifier: MIT
#pragma once
// The `Error` class: the library-wide silent switch.
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

// The switch itself, shared by every object of the library.
Boolean& SilentSwitch() noexcept;
// True once an Error object has initialised the switch.
Boolean& SilentSwitchInitialised() noexcept;

class Error : public rt::Object {
 public:
  static constexpr int32_t kDispIdSilentError = 0x68030000;

  // Class_Initialize: the first Error object of the library sets the switch False.
  Error();
  Boolean GetSilentError() const noexcept;
  void SetSilentError(Boolean New_SilentError) noexcept;

  std::string_view ClassName() const override { return "Error"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  // The application object: the instance a host uses without creating one.
  static std::shared_ptr<Error> App();
};

}  // namespace xp
