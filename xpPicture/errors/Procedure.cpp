#include "xpPicture/errors/Procedure.h"

#include "xpPicture/errors/Error.h"
#include "xpPicture/errors/basError.h"

namespace xp {

bool Procedure::OnFailure(const rt::RuntimeError& e) noexcept {
  if (IsTrue(SilentSwitch())) return true;
  try {
    basError::ErrorHandler(e.Number(), e.Text(), name_, 0, kind_, module_);
  } catch (...) {
    // not even the texts of the report could be made
  }
  return false;
}

}  // namespace xp
