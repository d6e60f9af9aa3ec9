// SPDX-License-Identifier: MIT
#pragma once
/// @file
/// The Error class: the library-wide silent switch.
#include "xpPicture/platform/runtime/Export.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

/// The switch itself, shared by every object of the library (Error::GetSilentError reads it).
Boolean& SilentSwitch() noexcept;
/// True once an Error object has initialised the switch.
Boolean& SilentSwitchInitialised() noexcept;

/// The Error class (_Error): the library-wide switch SilentError, which turns
/// every error message of the library off. An application object: a host
/// uses Error::App() (in a script plainly `Error`) without creating one;
/// "OmbrixPicture.Error" creates further instances, which share the switch.
/// While the switch is on, a failing statement of the library is skipped and
/// its procedure goes on; while it is off, the failure is reported (message
/// box, error log) and the procedure returns.
class OMBRIX_API Error : public rt::Object {
 public:
  /// The dispatch id of SilentError, for late-bound calls.
  static constexpr int32_t kDispIdSilentError = 0x68030000;

  /// The first Error object of the library sets the switch False; later ones leave it.
  Error();
  /// SilentError: True while the library's error messages are off.
  Boolean GetSilentError() const noexcept;
  /// Sets SilentError for the whole library (every object, every control).
  void SetSilentError(Boolean New_SilentError) noexcept;

  /// "Error", the class name late binding knows.
  std::string_view ClassName() const override { return "Error"; }
  /// The member table of _Error (SilentError).
  std::span<const rt::MemberInfo> Members() const override;
  /// Late-bound access to SilentError by dispatch id.
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  /// The application object: the instance a host uses without creating one.
  static std::shared_ptr<Error> App();
};

}  // namespace xp
