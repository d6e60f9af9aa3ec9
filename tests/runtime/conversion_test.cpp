// SPDX-License-Identifier: MIT
// The automation conversions and checked arithmetic, case by case.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "tests/common/ErrorOf.h"
#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/platform/runtime/Variant.h"

using namespace xp;
using namespace xp::rt;
using xp::test::ErrorOf;

namespace {

// A number or the error a conversion raises.
struct Want {
  // A double holds each Integer, Long, Byte and Single result exactly, so one field serves all the
  // tables and can be compared without a tolerance.
  double value;
  // Zero means success is expected and value counts; any other number means value is ignored.
  int32_t err = 0;
};
// The 0 only fills the value slot: the checks compare values only when err is zero.
Want E(int32_t err) { return {0, err}; }

std::string Label(const Variant& v) {
  return v.IsString() ? "'" + *v.Get<std::string>() + "'" : std::to_string(v.Type());
}

// One conversion: the error it raises, else its value (as a Single when asSingle).
template <class F>
void ExpectConversion(const Want& want, F&& convert, const std::string& label, bool asSingle = false) {
  // Stays 0 when convert raises, since the assignment inside the lambda is then never reached.
  double got = 0;
  // EXPECT does not stop the function, so an unexpected error is reported here and the value check
  // below still runs, against 0.
  EXPECT_EQ(ErrorOf([&] { got = convert(); }), want.err) << label;
  if (want.err) return;
  // Both sides are narrowed to float, so a wanted value given as 0.1 or as 0.1f compares alike,
  // although the two differ as doubles.
  if (asSingle) {
    EXPECT_EQ(static_cast<float>(got), static_cast<float>(want.value)) << label;
  } else {
    EXPECT_EQ(got, want.value) << label;
  }
}

// Stands for an object that converts through its default member: the tables expect 42 as a number
// and "42" as text from it.
class WithDefault : public Object {
 public:
  std::string_view ClassName() const override { return "WithDefault"; }
  std::span<const MemberInfo> Members() const override {
    // Static storage is needed because the returned span only points at the array and must outlive
    // the call. In automation, member id 0 marks the default member.
    static constexpr MemberInfo kMembers[] = {{"Value", 0, DISPATCH_PROPERTYGET, "Long", ""}};
    return kMembers;
  }
  // The id, flags and arguments are ignored, so 42 shows that the object was invoked, not which
  // member was asked for.
  Variant Invoke(int32_t, uint16_t, Args) override { return Variant(int32_t{42}); }
};

// Overrides nothing but the name, so it offers no value to convert; the table expects error 438,
// as distinct from 91 for an empty reference.
class NoDefault : public Object {
 public:
  std::string_view ClassName() const override { return "NoDefault"; }
};

}  // namespace

TEST(Conversions, ToIntegerLongByte) {
  struct Case {
    Variant in;
    // One wanted result per target type for the same input, since a value may fit one width and
    // overflow another: 70000 is a Long but raises 6 as Integer and Byte.
    Want i16, i32, u8;
  };
  // Halves round to the even neighbour, and the range is checked after rounding: 32767.5 becomes
  // 32768, which overflows an Integer but fits a Long, while -32768.5 becomes -32768 and fits
  // both. Hex text of up to four digits is read as a signed 16-bit number, so &H8000 is -32768; a
  // trailing & makes it a Long, 32768. Malformed text raises 13, well-formed text that is too
  // large raises 6.
  const Case cases[] = {
      {Variant(0.5), {0}, {0}, {0}},
      {Variant(1.5), {2}, {2}, {2}},
      {Variant(2.5), {2}, {2}, {2}},
      {Variant(-2.5), {-2}, {-2}, E(6)},
      {Variant(-3.5), {-4}, {-4}, E(6)},
      {Variant(-0.5), {0}, {0}, {0}},
      {Variant(254.5), {254}, {254}, {254}},
      {Variant(255.5), {256}, {256}, E(6)},
      {Variant(32767.5), E(6), {32768}, E(6)},
      {Variant(-32768.5), {-32768}, {-32768}, E(6)},
      {Variant(-32768.6), E(6), {-32769}, E(6)},
      {Variant(2147483647.4), E(6), {2147483647}, E(6)},
      {Variant(2147483647.5), E(6), E(6), E(6)},
      {Variant(-2147483648.5), E(6), {-2147483648.0}, E(6)},
      {Variant(std::nan("")), E(6), E(6), E(6)},
      {Variant(int32_t{70000}), E(6), {70000}, E(6)},
      {Variant(int16_t{-1}), {-1}, {-1}, E(6)},
      {Variant(uint8_t{200}), {200}, {200}, {200}},
      {Variant(2.5f), {2}, {2}, {2}},
      {Variant(), {0}, {0}, {0}},
      {Variant(true), {-1}, {-1}, E(6)},
      {Variant(false), {0}, {0}, {0}},
      {Variant("  12  "), {12}, {12}, {12}},
      {Variant("-7.5"), {-8}, {-8}, E(6)},
      {Variant("1e3"), {1000}, {1000}, E(6)},
      {Variant("+4"), {4}, {4}, {4}},
      {Variant("&H7FFF"), {32767}, {32767}, E(6)},
      {Variant("&H8000"), {-32768}, {-32768}, E(6)},
      {Variant("&hff"), {255}, {255}, {255}},
      {Variant("&H8000&"), E(6), {32768}, E(6)},
      {Variant("&HFFFFFFFF"), {-1}, {-1}, E(6)},
      {Variant("&H80000000"), E(6), {-2147483648.0}, E(6)},
      {Variant("&H100000000"), E(6), E(6), E(6)},
      {Variant("&O17"), {15}, {15}, {15}},
      {Variant("&O8"), E(13), E(13), E(13)},
      {Variant("&H"), E(13), E(13), E(13)},
      {Variant("True"), {-1}, {-1}, E(6)},
      {Variant(" false "), {0}, {0}, {0}},
      {Variant(""), E(13), E(13), E(13)},
      {Variant("   "), E(13), E(13), E(13)},
      {Variant("12abc"), E(13), E(13), E(13)},
      {Variant("1,5"), E(13), E(13), E(13)},
      {Variant("inf"), E(13), E(13), E(13)},
      {Variant("nan"), E(13), E(13), E(13)},
      {Variant("1e400"), E(6), E(6), E(6)},
      {Variant(Null{}), E(94), E(94), E(94)},
      {Variant(ByteArray(2)), E(13), E(13), E(13)},
      {Variant(Variant::Missing()), E(13), E(13), E(13)},
      {Variant(ObjectRef(std::make_shared<WithDefault>())), {42}, {42}, {42}},
      {Variant(ObjectRef(std::make_shared<NoDefault>())), E(438), E(438), E(438)},
      {Variant(ObjectRef()), E(91), E(91), E(91)},
  };
  for (const auto& c : cases) {
    // Built once, as the three checks of a row share their input.
    const std::string label = Label(c.in);
    ExpectConversion(c.i16, [&] { return c.in.ToInteger(); }, label);
    ExpectConversion(c.i32, [&] { return c.in.ToLong(); }, label);
    ExpectConversion(c.u8, [&] { return c.in.ToByte(); }, label);
  }
}

TEST(Conversions, ToBooleanSingleDouble) {
  struct Case {
    Variant in;
    // Wanted results as Boolean, Single and Double, in that order.
    Want b, f, d;
  };
  // A non-zero number becomes -1 as a Boolean. 1e39 lies beyond the Single range of about 3.4e38,
  // so only ToSingle raises 6. The text 1e400 exceeds even a Double and fails in all three,
  // ToBoolean included.
  const Case cases[] = {
      {Variant(0.0), {0}, {0}, {0}},
      {Variant(0.1), {-1}, {0.1f}, {0.1}},
      {Variant(int16_t{2}), {-1}, {2}, {2}},
      {Variant(Bool{1}), {1}, {1}, {1}},  // a non-zero Boolean keeps its bits
      {Variant(), {0}, {0}, {0}},
      {Variant("0"), {0}, {0}, {0}},
      {Variant(" TRUE "), {-1}, {-1}, {-1}},
      {Variant("False"), {0}, {0}, {0}},
      {Variant("-1.5e2"), {-1}, {-150}, {-150}},
      {Variant("yes"), E(13), E(13), E(13)},
      {Variant(""), E(13), E(13), E(13)},
      {Variant(1e39), {-1}, E(6), {1e39}},
      {Variant("1e39"), {-1}, E(6), {1e39}},
      {Variant("1e400"), E(6), E(6), E(6)},
      {Variant(Null{}), E(94), E(94), E(94)},
  };
  for (const auto& c : cases) {
    const std::string label = Label(c.in);
    ExpectConversion(c.b, [&] { return c.in.ToBoolean(); }, label);
    // 0.1 has no exact binary form, so this column is compared at float precision.
    ExpectConversion(c.f, [&] { return c.in.ToSingle(); }, label, /*asSingle=*/true);
    ExpectConversion(c.d, [&] { return c.in.ToDouble(); }, label);
  }
}

TEST(Conversions, ToString) {
  struct Case {
    Variant in;
    const char* want;  // nullptr: error 94/13
  };
  // A Double is written with at most 15 significant digits and a Single with 7, so 3.14159274f
  // gives 3.141593. 1e14 is still written out in full, while 1e15 switches to an exponent, which
  // has a sign and at least two digits, as in 1.5E-07.
  const Case cases[] = {
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(int16_t{-32768}), "-32768"},
      {Variant(int32_t{2147483647}), "2147483647"},
      {Variant(uint8_t{255}), "255"},
      {Variant(1.5), "1.5"},
      {Variant(-0.25), "-0.25"},
      {Variant(100.0), "100"},
      {Variant(1.0 / 3), "0.333333333333333"},
      {Variant(100000000000000.0), "100000000000000"},
      {Variant(1e15), "1E+15"},
      {Variant(1.5e-7), "1.5E-07"},
      {Variant(0.1f), "0.1"},
      {Variant(3.14159274f), "3.141593"},
      {Variant(), ""},
      {Variant("as is"), "as is"},
      {Variant(ObjectRef(std::make_shared<WithDefault>())), "42"},
      {Variant(Null{}), nullptr},
  };
  for (const auto& c : cases) {
    std::string got;
    // The error is caught first and the text kept in got, so both can be checked for the same
    // call.
    const int32_t err = ErrorOf([&] { got = c.in.ToString(); });
    if (c.want) {
      EXPECT_EQ(err, 0) << c.want;
      EXPECT_EQ(got, c.want);
    } else {
      // Any error satisfies a row without text; the exact number for Null, 94, is pinned by the
      // numeric tables.
      EXPECT_NE(err, 0);
    }
  }
}

// Guards the choice of constructor: C++ converts silently between bool, the integer widths and
// pointers, so a missing overload could still compile and yield another type.
TEST(Conversions, TypesOfConstructedVariants) {
  EXPECT_EQ(Variant(true).Type(), vbBoolean);  // not the number 1
  // True is -1 as a number, all bits set, not the 1 that C++ gives.
  EXPECT_EQ(Variant(true).ToLong(), -1);
  EXPECT_EQ(Variant(int16_t{1}).Type(), vbInteger);
  // A plain int literal is a Long; an Integer needs the explicit int16_t.
  EXPECT_EQ(Variant(1).Type(), vbLong);
  EXPECT_EQ(Variant(uint8_t{1}).Type(), vbByte);
  EXPECT_EQ(Variant(1.0f).Type(), vbSingle);
  EXPECT_EQ(Variant(1.0).Type(), vbDouble);
  // Without an overload for text, a string literal would decay to a pointer and convert to bool.
  EXPECT_EQ(Variant("x").Type(), vbString);
  EXPECT_EQ(Variant(ObjectRef()).Type(), vbObject);
  EXPECT_EQ(Variant(ByteArray(1)).Type(), vbByteArray);
  EXPECT_TRUE(Variant::Missing().IsMissing());
  // An empty Variant gives a null object without an error, whereas text raises a type mismatch.
  EXPECT_EQ(Variant().ToObject(), nullptr);
  EXPECT_EQ(ErrorOf([] { Variant("x").ToObject(); }), errTypeMismatch);
  // A number is not wrapped into an array of one byte.
  EXPECT_EQ(ErrorOf([] { Variant(1).ToByteArray(); }), errTypeMismatch);
  EXPECT_TRUE(Variant("12").IsNumeric());
  EXPECT_FALSE(Variant("12a").IsNumeric());
  EXPECT_TRUE(IsTrue(Variant(int16_t{5}).ToBoolean()));
}

TEST(Checked, ArithmeticTable) {
  struct Case {
    const char* what;
    // Returning int64_t lets the 16-bit, 32-bit and byte operations share one table, as each
    // result widens without loss.
    std::function<int64_t()> op;
    Want want;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  // Overflow is judged in the operand type: -1 * -32768 is 32768, one too many for 16 bits, while
  // -128 * 256 is exactly -32768 and fits. Integer division truncates toward zero, so -7 by 2
  // gives -3 with remainder -1. The lowest Long divided by -1 would be 2147483648 and raises 6.
  // Integer 0/0 raises 11, but floating 0/0 raises 6. Div(9, 2) * 2 reaches 9 only if the quotient
  // keeps its half.
  const Case cases[] = {
      {"16 add", [] { return Add<int16_t>(32766, 1); }, {32767}},
      {"16 add over", [] { return Add<int16_t>(32767, 1); }, E(6)},
      {"16 sub over", [] { return Sub<int16_t>(-32768, 1); }, E(6)},
      {"16 mul over", [] { return Mul<int16_t>(-1, -32768); }, E(6)},
      {"16 mul", [] { return Mul<int16_t>(-128, 256); }, {-32768}},
      {"32 add over", [=] { return Add<int32_t>(kMax, 1); }, E(6)},
      {"32 sub", [=] { return Sub<int32_t>(kMin + 1, 1); }, {kMin}},
      {"32 mul over", [] { return Mul<int32_t>(65536, 65536); }, E(6)},
      {"div", [] { return IntDiv<int32_t>(7, 2); }, {3}},
      {"div exact", [] { return IntDiv<int32_t>(8, 2); }, {4}},
      {"div zero", [] { return IntDiv<int16_t>(0, 0); }, E(11)},
      {"div negative", [] { return IntDiv<int32_t>(-7, 2); }, {-3}},
      {"div over", [=] { return IntDiv<int32_t>(kMin, -1); }, E(6)},
      {"mod", [] { return Mod<int32_t>(-7, 2); }, {-1}},
      {"mod zero", [] { return Mod<int32_t>(1, 0); }, E(11)},
      {"narrow 16", [] { return ToInt16(-32769); }, E(6)},
      {"narrow 32", [] { return ToInt32(int64_t{1} << 31); }, E(6)},
      {"narrow byte", [] { return ToByte(256); }, E(6)},
      {"round", [] { return RoundTo<int16_t>(-0.5); }, {0}},
      {"float div zero", [] { return static_cast<int64_t>(Div(1, 0)); }, E(11)},
      {"float 0/0", [] { return static_cast<int64_t>(Div(0, 0)); }, E(6)},
      {"float div", [] { return static_cast<int64_t>(Div(9, 2) * 2); }, {9}},
  };
  for (const auto& c : cases) {
    int64_t got = 0;
    EXPECT_EQ(ErrorOf([&] { got = c.op(); }), c.want.err) << c.what;
    // After an expected error got is still 0 and says nothing, so it is not compared.
    if (!c.want.err) {
      EXPECT_EQ(got, static_cast<int64_t>(c.want.value)) << c.what;
    }
  }
}

TEST(ByteArrayTest, ReDimAndSpans) {
  // The argument is the number of elements, not the upper bound; element 1 is never assigned and
  // must read as 0 below.
  ByteArray a(3);
  a[0] = 1;
  a[2] = 3;
  // Growing keeps the old contents and fills the two new elements with zero.
  a.ReDimPreserve(5);
  EXPECT_EQ(a.vec(), (std::vector<uint8_t>{1, 0, 3, 0, 0}));
  // Without Preserve the contents are dropped, so the leading 1 is gone even though its index
  // still exists.
  a.ReDim(2);
  EXPECT_EQ(a.vec(), (std::vector<uint8_t>{0, 0}));
  // Span takes a start and a count; 0 + 3 runs past the two elements. A negative start or count is
  // refused as well.
  EXPECT_EQ(ErrorOf([&] { a.Span(0, 3); }), errSubscript);
  EXPECT_EQ(ErrorOf([&] { a.Span(-1, 1); }), errSubscript);
  EXPECT_EQ(ErrorOf([&] { a.Span(1, -1); }), errSubscript);
  EXPECT_NE(a.Span(2, 0), nullptr);  // an empty span at the end is fine
  a.Erase();
  // An upper bound of -1 stands for no elements, so even index 0 raises below.
  EXPECT_EQ(a.UBound(), -1);
  EXPECT_EQ(ErrorOf([&] { a[0]; }), errSubscript);
  // The const reference selects the const operator[], which must check its index too.
  const ByteArray& c = a;
  // Volatile forces the index to be read at run time, so the compiler cannot evaluate the
  // out-of-range access in advance.
  volatile int64_t far = std::numeric_limits<int64_t>::max();
  EXPECT_EQ(ErrorOf([&] { (void)c[far]; }), errSubscript);
}

TEST(Errors, NumbersCarryTheirUsualDescriptions) {
  // The last two numbers have no description of their own and fall back to the general text; the
  // negative one shows that the lookup must also cope with values below zero.
  const std::pair<int32_t, const char*> cases[] = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {75, "Path/File access error"},
      {91, "Object variable or With block variable not set"},
      {380, "Invalid property value"},
      {424, "Object required"},
      {429, "ActiveX component can't create object"},
      {438, "Object doesn't support this property or method"},
      {450, "Wrong number of arguments or invalid property assignment"},
      {-1, "Application-defined or object-defined error"},
      {31337, "Application-defined or object-defined error"},
  };
  for (const auto& [n, text] : cases) {
    const RuntimeError e(n);
    EXPECT_EQ(e.Number(), n);
    EXPECT_EQ(e.Text(), text) << n;
    // Callers that catch it as a standard exception must see the same text through what().
    EXPECT_STREQ(e.what(), text);
  }
  // A text passed to the constructor takes precedence over the one looked up by number.
  const RuntimeError own(513, "Own text");
  EXPECT_EQ(own.Text(), "Own text");
}
