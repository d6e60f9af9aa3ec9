// SPDX-License-Identifier: MIT
#include "xpPicture/platform/runtime/Variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::rt {
namespace {

// Number and Boolean texts may have blanks around them.
std::string_view TrimBlanks(std::string_view s) { return Trim(s, " \t"); }

// The value behind an object's default member (dispatch id 0).
Variant DefaultValue(const ObjectRef& o) {
  // An empty reference is error 91, an object without a default member 438.
  if (!o) Raise(errObjectNotSet);
  if (!o->HasMember(kDispIdValue)) Raise(errNotSupported);
  return o->Invoke(kDispIdValue, DISPATCH_PROPERTYGET, {});
}

}  // namespace

namespace {

enum class Parsed { kNumber, kNoNumber, kOverflow };

Parsed ParseNumberText(std::string_view text, double& out) {
  std::string_view s = TrimBlanks(text);
  if (s.empty()) return Parsed::kNoNumber;
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    const int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    std::string_view digits = s.substr(2);
    // The suffix decides the sign of 16-bit values: "&H8000" gives -32768, "&H8000&" gives 32768.
    bool isLong = false;
    if (!digits.empty() && digits.back() == '&') {  // &H...& is a Long literal
      digits.remove_suffix(1);
      isLong = true;
    }
    if (digits.empty()) return Parsed::kNoNumber;
    uint64_t v = 0;
    for (char c : digits) {
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return Parsed::kNoNumber;
      if (d >= base) return Parsed::kNoNumber;
      v = v * base + static_cast<uint64_t>(d);
      // Checked after each digit, so v stays below 2^36 and cannot wrap in 64 bits.
      if (v > 0xFFFFFFFFu) return Parsed::kOverflow;
    }
    // A value of 16 bits is a 16-bit literal, so &HFFFF is -1, as in the language.
    if (!isLong && v <= 0xFFFFu) out = static_cast<int16_t>(static_cast<uint16_t>(v));
    else out = static_cast<int32_t>(static_cast<uint32_t>(v));
    return Parsed::kNumber;
  }
  std::string buf(s);
  // strtod alone would also take "inf", "nan" and "0x10", so other characters are refused first.
  for (char c : buf)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return Parsed::kNoNumber;
  char* end = nullptr;
  const double v = std::strtod(buf.c_str(), &end);
  // "1E" and "1-2" pass the character test, but strtod stops before their end.
  if (end != buf.c_str() + buf.size()) return Parsed::kNoNumber;
  if (!std::isfinite(v)) return Parsed::kOverflow;
  out = v;
  return Parsed::kNumber;
}

}  // namespace

bool ParseNumber(std::string_view text, double& out) { return ParseNumberText(text, out) == Parsed::kNumber; }

std::string FormatDouble(double v) {
  // Negative zero also lands here and loses its sign.
  if (v == 0) return "0";
  char buf[64];
  // Fifteen digits hide binary rounding: 0.1 + 0.2 gives "0.3".
  std::snprintf(buf, sizeof buf, "%.15G", v);
  std::string s(buf);
  // Drop trailing zeros of a fraction, and write exponents as E+20 / E-07.
  auto epos = s.find('E');
  std::string mant = epos == std::string::npos ? s : s.substr(0, epos);
  std::string exp = epos == std::string::npos ? "" : s.substr(epos);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0') mant.pop_back();
    if (!mant.empty() && mant.back() == '.') mant.pop_back();
  }
  if (!exp.empty()) {
    char sign = exp[1];
    std::string digits = exp.substr(2);
    while (digits.size() > 2 && digits[0] == '0') digits.erase(0, 1);
    if (digits.size() < 2) digits = "0" + digits;
    exp = std::string("E") + sign + digits;
  }
  return mant + exp;
}

// The cases follow the order of the alternatives in v_. A change of order there must be repeated
// here, or the std::get calls that rely on Type() throw.
VarType Variant::Type() const noexcept {
  switch (v_.index()) {
    case 0: return vbEmpty;
    case 1: return vbNull;
    case 2: return vbBoolean;
    case 3: return vbError;
    case 4: return vbInteger;
    case 5: return vbLong;
    case 6: return vbByte;
    case 7: return vbSingle;
    case 8: return vbDouble;
    case 9: return vbString;
    case 10: return vbObject;
    default: return vbByteArray;
  }
}

bool Variant::IsMissing() const noexcept {
  auto e = std::get_if<ErrorCode>(&v_);
  return e && e->scode == static_cast<int32_t>(0x80020004u);
}

bool Variant::IsNumeric() const noexcept {
  switch (Type()) {
    case vbInteger: case vbLong: case vbByte: case vbSingle: case vbDouble: case vbBoolean: case vbEmpty:
      return true;
    case vbString: {
      double d;
      return ParseNumber(std::get<std::string>(v_), d);
    }
    default:
      return false;
  }
}

double Variant::ToDouble() const {
  switch (Type()) {
    case vbEmpty: return 0;
    case vbNull: Raise(errInvalidUseOfNull);
    case vbBoolean: return std::get<Bool>(v_).value;
    case vbInteger: return std::get<int16_t>(v_);
    case vbLong: return std::get<int32_t>(v_);
    case vbByte: return std::get<uint8_t>(v_);
    case vbSingle: return std::get<float>(v_);
    case vbDouble: return std::get<double>(v_);
    case vbString: {
      const auto& s = std::get<std::string>(v_);
      double d;
      switch (ParseNumberText(s, d)) {
        case Parsed::kNumber: return d;
        // "1E400" raises 6 here, while "abc" goes on to 13.
        case Parsed::kOverflow: Raise(errOverflow);
        case Parsed::kNoNumber: break;
      }
      if (IEquals(TrimBlanks(s), "True")) return -1;
      if (IEquals(TrimBlanks(s), "False")) return 0;
      Raise(errTypeMismatch);
    }
    case vbObject: return DefaultValue(std::get<ObjectRef>(v_)).ToDouble();
    default: Raise(errTypeMismatch);
  }
}

int16_t Variant::ToInteger() const {
  if (auto i = Get<int16_t>()) return *i;
  if (auto b = Get<Bool>()) return b->value;
  // Rounding comes before the range check: 2.5 gives 2 and -32768.5 gives -32768, but 32767.5
  // becomes 32768 and raises 6.
  return RoundTo<int16_t>(ToDouble());
}

int32_t Variant::ToLong() const {
  if (auto l = Get<int32_t>()) return *l;
  if (auto i = Get<int16_t>()) return *i;
  if (auto b = Get<Bool>()) return b->value;
  return RoundTo<int32_t>(ToDouble());
}

uint8_t Variant::ToByte() const { return RoundTo<uint8_t>(ToDouble()); }

// The number is tested without rounding, so 0.4 is True although ToInteger makes it 0.
Boolean Variant::ToBoolean() const {
  if (auto b = Get<Bool>()) return b->value;
  // Texts: "True"/"False" in any case, else a number (ToDouble knows both).
  return xp::ToBoolean(ToDouble() != 0);
}

float Variant::ToSingle() const {
  const double d = ToDouble();
  // Tested before the cast, since converting a double beyond the range of float is undefined.
  if (std::fabs(d) > std::numeric_limits<float>::max()) Raise(errOverflow);
  return static_cast<float>(d);
}

std::string Variant::ToString() const {
  switch (Type()) {
    case vbEmpty: return "";
    case vbNull: Raise(errInvalidUseOfNull);
    case vbBoolean: return std::get<Bool>(v_).value ? "True" : "False";
    case vbInteger: return std::to_string(std::get<int16_t>(v_));
    case vbLong: return std::to_string(std::get<int32_t>(v_));
    case vbByte: return std::to_string(std::get<uint8_t>(v_));
    case vbSingle: {
      char buf[32];
      // Seven digits are what a float holds reliably. Widened directly, 0.1f would print as
      // 0.100000001490116; cut to "0.1" and read back, it prints as 0.1.
      std::snprintf(buf, sizeof buf, "%.7G", static_cast<double>(std::get<float>(v_)));
      double back = std::strtod(buf, nullptr);
      return FormatDouble(back);
    }
    case vbDouble: return FormatDouble(std::get<double>(v_));
    case vbString: return std::get<std::string>(v_);
    case vbObject: return DefaultValue(std::get<ObjectRef>(v_)).ToString();
    default: Raise(errTypeMismatch);
  }
}

ObjectRef Variant::ToObject() const {
  if (IsEmpty()) return nullptr;
  if (auto o = Get<ObjectRef>()) return *o;
  Raise(errTypeMismatch);
}

// The reference points into this Variant, so it is valid only until the Variant is changed or
// destroyed.
const ByteArray& Variant::ToByteArray() const {
  if (auto a = Get<ByteArray>()) return *a;
  Raise(errTypeMismatch);
}

bool Variant::SameValue(const Variant& other) const {
  // Objects compare by identity, and Empty equals an empty reference. Other values also become
  // null below, so the closing type tests are what keep an empty reference from equalling the
  // number 5.
  if (IsObject() || other.IsObject()) {
    const ObjectRef a = IsEmpty() ? nullptr : (IsObject() ? ToObject() : nullptr);
    const ObjectRef b = other.IsEmpty() ? nullptr : (other.IsObject() ? other.ToObject() : nullptr);
    return a == b && (IsObject() || IsEmpty()) && (other.IsObject() || other.IsEmpty());
  }
  if (IsString() || other.IsString()) {
    // Two texts must match exactly, so "1.0" differs from "1".
    if (IsString() && other.IsString()) return *Get<std::string>() == *other.Get<std::string>();
    // A text against another type compares as numbers: "10" equals 10. A failed conversion, as
    // with "abc" or Null, means unequal and is not passed on.
    try {
      return ToDouble() == other.ToDouble();
    } catch (const RuntimeError&) {
      return false;
    }
  }
  if (auto a = Get<ByteArray>()) {
    auto b = other.Get<ByteArray>();
    return b && *a == *b;
  }
  if (IsNull() || other.IsNull()) return IsNull() && other.IsNull();
  // Numeric types compare by value: Integer 1 equals Double 1, Empty equals 0 and True equals -1.
  return ToDouble() == other.ToDouble();
}

}  // namespace xp::rt
