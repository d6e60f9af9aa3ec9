// SPDX-License-Identifier: MIT
#pragma once
// The procedure error convention. A procedure runs its steps through one
// Procedure object; a step that raises is skipped when the silent switch is
// on, and otherwise reported to ErrorHandler, after which the procedure
// returns. A step that does not raise costs nothing beyond the call.
#include <cstdint>
#include <utility>

#include "xpPicture/platform/runtime/Errors.h"

namespace xp {

inline constexpr const char* kKindControl = "Benutzersteuerelement";
inline constexpr const char* kKindClass = "Klassenmodul";
inline constexpr const char* kKindModule = "Modul";

class Procedure {
 public:
  constexpr Procedure(const char* name, const char* kind, const char* module) noexcept
      : name_(name), kind_(kind), module_(module) {}

  // Runs one step. True: go on with the next step. False: the failure has
  // been reported and the procedure must return now.
  template <class F>
  bool Step(F&& step) noexcept {
    try {
      std::forward<F>(step)();
      return true;
    } catch (...) {
      return OnFailure(rt::CurrentError());
    }
  }

  // Reports a failure that the procedure caught itself (same rules as Step).
  bool OnFailure(const rt::RuntimeError& e) noexcept;

  const char* Name() const noexcept { return name_; }

 private:
  const char* name_;
  const char* kind_;
  const char* module_;
};

// The failures that procedures of this process have met so far, reported
// or (while silent) skipped; a caller such as the tool compares two counts
// to learn whether an operation failed anywhere on its way.
uint32_t FailureCount() noexcept;

// For the few procedures that ignore their own failures: runs one
// statement and drops whatever run-time error it raises. False when it failed.
template <class F>
bool ResumeNext(F&& statement) noexcept {
  try {
    std::forward<F>(statement)();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace xp

// One step of a procedure: `XP_STEP(p, statement);` in a procedure without
// a result, `XP_STEP_R(p, result, statement);` in one that returns `result`.
// A step's names live only inside the step; declare shared variables before.
#define XP_STEP(proc, ...)                                \
  do {                                                    \
    if (!(proc).Step([&]() { __VA_ARGS__; })) return;     \
  } while (0)
#define XP_STEP_R(proc, result, ...)                      \
  do {                                                    \
    if (!(proc).Step([&]() { __VA_ARGS__; })) return (result); \
  } while (0)
