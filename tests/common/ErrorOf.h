// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

#include "xpPicture/platform/runtime/Errors.h"

namespace xp::test {

// The number of the run-time error that f raises; 0 when it raises none.
template <class F>
int32_t ErrorOf(F&& f) {
  try {
    f();
  } catch (const rt::RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace xp::test
