// SPDX-License-Identifier: MIT
#pragma once
// The automation Variant with the usual conversions.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/ByteArray.h"

namespace xp::rt {

class Object;
using ObjectRef = std::shared_ptr<Object>;

// Variant type codes as VarType reports them.
enum VarType : uint16_t {
  vbEmpty = 0,
  vbNull = 1,
  vbInteger = 2,
  vbLong = 3,
  vbSingle = 4,
  vbDouble = 5,
  vbString = 8,
  vbObject = 9,
  vbError = 10,
  vbBoolean = 11,
  vbByte = 17,
  vbByteArray = 0x2000 | 17,
};

struct Empty {
  bool operator==(const Empty&) const = default;
};
struct Null {
  bool operator==(const Null&) const = default;
};
// A bool wrapper, so that a Boolean is not mistaken for an Integer.
struct Bool {
  Boolean value;
  bool operator==(const Bool&) const = default;
};
// vbError: a missing optional argument is error 0x80020004.
struct ErrorCode {
  int32_t scode;
  bool operator==(const ErrorCode&) const = default;
};

class Variant {
 public:
  Variant() = default;
  Variant(Empty) {}
  Variant(Null n) : v_(n) {}
  Variant(Bool b) : v_(b) {}
  // A C++ bool is the automation Boolean (True = -1), not the number 1.
  Variant(bool b) : v_(Bool{b ? True : False}) {}
  Variant(ErrorCode e) : v_(e) {}
  Variant(int16_t i) : v_(i) {}
  Variant(int32_t l) : v_(l) {}
  Variant(uint8_t b) : v_(b) {}
  Variant(float f) : v_(f) {}
  Variant(double d) : v_(d) {}
  Variant(std::string s) : v_(std::move(s)) {}
  Variant(std::string_view s) : v_(std::string(s)) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(ObjectRef o) : v_(std::move(o)) {}
  Variant(ByteArray a) : v_(std::move(a)) {}
  template <class T>
  Variant(std::shared_ptr<T> o) : v_(ObjectRef(std::move(o))) {}
  // No raw pointers: they would quietly turn into a Boolean.
  template <class T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>)
  Variant(T*) = delete;

  static Variant FromBoolean(Boolean b) { return Variant(Bool{b}); }
  static Variant Missing() { return Variant(ErrorCode{static_cast<int32_t>(0x80020004u)}); }

  VarType Type() const noexcept;
  bool IsEmpty() const noexcept { return std::holds_alternative<Empty>(v_); }
  bool IsNull() const noexcept { return std::holds_alternative<Null>(v_); }
  bool IsMissing() const noexcept;
  bool IsObject() const noexcept { return std::holds_alternative<ObjectRef>(v_); }
  bool IsString() const noexcept { return std::holds_alternative<std::string>(v_); }
  bool IsNumeric() const noexcept;

  // Conversions as CInt, CLng, CByte, CBool, CSng, CDbl and CStr do them:
  // halves to even, 6 on overflow, 13 where there is no conversion.
  int16_t ToInteger() const;
  int32_t ToLong() const;
  uint8_t ToByte() const;
  Boolean ToBoolean() const;
  float ToSingle() const;
  double ToDouble() const;
  std::string ToString() const;
  // An object reference (none for Empty or an empty reference); 13 otherwise.
  ObjectRef ToObject() const;
  const ByteArray& ToByteArray() const;

  // Equality as the property bag compares a value with its default.
  bool SameValue(const Variant& other) const;

  template <class T>
  const T* Get() const noexcept { return std::get_if<T>(&v_); }

 private:
  std::variant<Empty, Null, Bool, ErrorCode, int16_t, int32_t, uint8_t, float, double, std::string, ObjectRef,
               ByteArray>
      v_;
};

// Number parsing of the automation conversions: decimal with optional sign,
// fraction and exponent, &H hexadecimal and &O octal (16-bit when the value
// fits in 16 bits, as the language's literals are, unless it ends in "&");
// surrounding blanks allowed. Returns false where the text is no number or
// lies outside the range of a double.
bool ParseNumber(std::string_view text, double& out);
// Text of a double as CStr writes it (up to 15 significant digits).
std::string FormatDouble(double v);

}  // namespace xp::rt
