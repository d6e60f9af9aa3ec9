// SPDX-License-Identifier: MIT
#pragma once
// Checked whole-number arithmetic: every result outside the target type is
// error 6, a zero divisor error 11.
#include <cmath>
#include <cstdint>
#include <limits>

#include "xpPicture/platform/runtime/Errors.h"

namespace xp::rt {

template <class T>
constexpr T Narrow(int64_t v) {
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) Raise(errOverflow);
  return static_cast<T>(v);
}

constexpr int16_t ToInt16(int64_t v) { return Narrow<int16_t>(v); }
constexpr int32_t ToInt32(int64_t v) { return Narrow<int32_t>(v); }
constexpr uint8_t ToByte(int64_t v) { return Narrow<uint8_t>(v); }

// Sums, differences and products of 16- and 32-bit values, exact in 64 bits.
template <class T>
constexpr T Add(T a, T b) {
  static_assert(sizeof(T) <= 4);
  return Narrow<T>(int64_t{a} + int64_t{b});
}
template <class T>
constexpr T Sub(T a, T b) {
  static_assert(sizeof(T) <= 4);
  return Narrow<T>(int64_t{a} - int64_t{b});
}
template <class T>
constexpr T Mul(T a, T b) {
  static_assert(sizeof(T) <= 4);
  return Narrow<T>(int64_t{a} * int64_t{b});
}

// Whole-number division `\`: truncates toward zero (rounds down for
// non-negative operands).
template <class T>
constexpr T IntDiv(T a, T b) {
  if (b == 0) Raise(errDivisionByZero);
  if (b == -1 && a == std::numeric_limits<T>::min()) Raise(errOverflow);
  return Narrow<T>(int64_t{a} / int64_t{b});
}
template <class T>
constexpr T Mod(T a, T b) {
  if (b == 0) Raise(errDivisionByZero);
  if (b == -1) return T{0};
  return Narrow<T>(int64_t{a} % int64_t{b});
}

// Floating division `/`.
inline double Div(double a, double b) {
  if (b == 0) Raise(a == 0 ? errOverflow : errDivisionByZero);
  return a / b;
}

// Rounding of the automation conversions: halves go to the even neighbour.
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// A whole number already made from a double, in T or error 6.
template <class T>
T WholeTo(double r) {
  if (std::isnan(r) || r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r > static_cast<double>(std::numeric_limits<T>::max()))
    Raise(errOverflow);
  return static_cast<T>(r);
}

template <class T>
T RoundTo(double v) {
  return WholeTo<T>(RoundHalfEven(v));
}

// The whole number at or below v (a position's pixel), in T or error 6.
template <class T>
T FloorTo(double v) {
  return WholeTo<T>(std::floor(v));
}

}  // namespace xp::rt
