// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace xp {

// The automation flag: 16 bits, True is all bits set.
using Boolean = int16_t;
inline constexpr Boolean True = -1;
inline constexpr Boolean False = 0;

constexpr Boolean ToBoolean(bool b) noexcept { return b ? True : False; }
// Any non-zero value counts as True unless a caller compares with True itself.
constexpr bool IsTrue(Boolean b) noexcept { return b != 0; }

}  // namespace xp
