// SPDX-License-Identifier: MIT
#include "xpPicture/errors/Procedure.h"

#include <atomic>

#include "xpPicture/errors/Error.h"
#include "xpPicture/errors/basError.h"

namespace xp {
namespace {

std::atomic<uint32_t> g_failures{0};

}  // namespace

uint32_t FailureCount() noexcept { return g_failures.load(std::memory_order_relaxed); }

bool Procedure::OnFailure(const rt::RuntimeError& e) noexcept {
  g_failures.fetch_add(1, std::memory_order_relaxed);
  if (IsTrue(SilentSwitch())) return true;
  try {
    basError::ErrorHandler(e.Number(), e.Text(), name_, 0, kind_, module_);
  } catch (...) {
    // not even the texts of the report could be made
  }
  return false;
}

}  // namespace xp
