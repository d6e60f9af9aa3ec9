// SPDX-License-Identifier: MIT
#include "xpPicture/errors/Error.h"

#include <array>

namespace xp {
namespace {
Boolean g_silent = False;
Boolean g_initialised = False;
}  // namespace

// Hands out the switch itself, not a copy. Procedure::OnFailure reads it at each failure, so a
// change takes effect from the next failing step.
Boolean& SilentSwitch() noexcept { return g_silent; }
Boolean& SilentSwitchInitialised() noexcept { return g_initialised; }

Error::Error() {
  if (!IsTrue(g_initialised)) {
    g_initialised = True;
    g_silent = False;
  }
}

Boolean Error::GetSilentError() const noexcept { return g_silent; }
void Error::SetSilentError(Boolean New_SilentError) noexcept { g_silent = New_SilentError; }

std::span<const rt::MemberInfo> Error::Members() const {
  static constexpr std::array<rt::MemberInfo, 1> kMembers{{
      {"SilentError", kDispIdSilentError, rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT, "Boolean", ""},
  }};
  return kMembers;
}

rt::Variant Error::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  if (dispid != kDispIdSilentError) rt::Raise(rt::errNotSupported);
  // kind is a bit mask and the read is tested first, so a call that carries both bits returns the
  // value and must come without arguments.
  if (kind & rt::DISPATCH_PROPERTYGET) {
    rt::CheckArgCount(args, 0, 0);
    return rt::Variant::FromBoolean(GetSilentError());
  }
  if (kind & rt::DISPATCH_PROPERTYPUT) {
    rt::CheckArgCount(args, 1, 1);
    SetSilentError(args[0].ToBoolean());
    return {};
  }
  rt::Raise(rt::errNotSupported);
}

std::shared_ptr<Error> Error::App() {
  // Built on the first call, which also runs the constructor's initialisation; the static pointer
  // keeps the instance alive after callers drop theirs.
  static std::shared_ptr<Error> app = std::make_shared<Error>();
  return app;
}

}  // namespace xp
