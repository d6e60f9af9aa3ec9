#include <gtest/gtest.h>

#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/platform/runtime/Variant.h"

using namespace xp;
using namespace xp::rt;

namespace {
int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const RuntimeError& e) {
    return e.Number();
  }
  return 0;
}
}  // namespace

TEST(Checked, OverflowAndDivision) {
  EXPECT_EQ(Add<int16_t>(32766, 1), 32767);
  EXPECT_EQ(ErrorOf([] { Add<int16_t>(32767, 1); }), errOverflow);
  EXPECT_EQ(ErrorOf([] { Mul<int32_t>(65536, 65536); }), errOverflow);
  EXPECT_EQ(ErrorOf([] { Sub<int16_t>(-32768, 1); }), errOverflow);
  EXPECT_EQ(ErrorOf([] { IntDiv<int32_t>(1, 0); }), errDivisionByZero);
  EXPECT_EQ(IntDiv<int32_t>(7, 2), 3);
  EXPECT_EQ(ErrorOf([] { IntDiv<int16_t>(-32768, -1); }), errOverflow);
  EXPECT_EQ(ErrorOf([] { ToInt16(40000); }), errOverflow);
}

TEST(ByteArrayTest, BoundsAreChecked) {
  ByteArray a(4);
  a[3] = 7;
  EXPECT_EQ(a[3], 7);
  EXPECT_EQ(a.UBound(), 3);
  EXPECT_EQ(ErrorOf([&] { a[4]; }), errSubscript);
  EXPECT_EQ(ErrorOf([&] { a[-1]; }), errSubscript);
  EXPECT_EQ(ErrorOf([&] { a.Span(2, 3); }), errSubscript);
  EXPECT_EQ(ByteArray().UBound(), -1);
}

TEST(VariantTest, IntegerConversionsRoundHalfToEven) {
  struct Case {
    Variant in;
    int32_t want;  // 0 with err set means error
    int32_t err;
  };
  const Case cases[] = {
      {Variant(2.5), 2, 0},          {Variant(3.5), 4, 0},         {Variant(-2.5), -2, 0},
      {Variant(32767.4), 32767, 0},  {Variant(32767.5), 0, 6},     {Variant("12"), 12, 0},
      {Variant(" &HFF "), 255, 0},   {Variant("&HFFFF"), -1, 0},   {Variant("abc"), 0, 13},
      {Variant(), 0, 0},             {Variant::FromBoolean(True), -1, 0}, {Variant("True"), -1, 0},
      {Variant(Null{}), 0, 94},
  };
  for (const auto& c : cases) {
    int32_t got = 0;
    const int32_t err = ErrorOf([&] { got = c.in.ToInteger(); });
    EXPECT_EQ(err, c.err) << c.in.Type();
    if (!c.err) {
      EXPECT_EQ(got, c.want);
    }
  }
  EXPECT_EQ(Variant(2147483647.0).ToLong(), 2147483647);
  EXPECT_EQ(ErrorOf([] { Variant(2147483648.0).ToLong(); }), errOverflow);
  EXPECT_EQ(Variant("&H80000000").ToLong(), INT32_MIN);
}

TEST(VariantTest, StringsAndBooleans) {
  EXPECT_EQ(Variant(0.5).ToString(), "0.5");
  EXPECT_EQ(Variant(1e20).ToString(), "1E+20");
  EXPECT_EQ(Variant(int32_t{-7}).ToString(), "-7");
  EXPECT_EQ(Variant::FromBoolean(True).ToString(), "True");
  EXPECT_EQ(Variant("false").ToBoolean(), False);
  EXPECT_EQ(Variant("2").ToBoolean(), True);
  EXPECT_EQ(ErrorOf([] { Variant("yes").ToBoolean(); }), errTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(1.0).ToObject(); }), errTypeMismatch);
  EXPECT_TRUE(Variant(int16_t{5}).SameValue(Variant(int32_t{5})));
  EXPECT_FALSE(Variant("5").SameValue(Variant("05")));
}

namespace {
class Counter : public Object {
 public:
  int32_t value = 0;
  std::string_view ClassName() const override { return "Counter"; }
  std::span<const MemberInfo> Members() const override { return table().Members(); }
  Variant Invoke(int32_t id, uint16_t kind, Args args) override { return table().Invoke(*this, id, kind, args); }
  static const DispatchTable<Counter>& table() {
    static const DispatchTable<Counter> t({
        {{"Value", 0, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Long", ""},
         [](Counter& c, uint16_t kind, Args a) -> Variant {
           if (kind == DISPATCH_PROPERTYPUT) {
             c.value = a.back().ToLong();
             return {};
           }
           return Variant(c.value);
         }},
        {{"Twice", 1, DISPATCH_METHOD, "", ""},
         [](Counter&, uint16_t, Args a) -> Variant {
           CheckArgCount(a, 1, 1);
           a[0] = Variant(a[0].ToLong() * 2);  // by reference
           return {};
         }},
    });
    return t;
  }
};
}  // namespace

TEST(LateBinding, ByNameCaseInsensitiveAndByReference) {
  auto c = std::make_shared<Counter>();
  PutProperty(c, "VALUE", Variant(int32_t{21}));
  EXPECT_EQ(GetProperty(c, "value").ToLong(), 21);
  Variant arg[] = {Variant(int32_t{4})};
  CallMethod(c, "twice", arg);
  EXPECT_EQ(arg[0].ToLong(), 8);
  EXPECT_EQ(ErrorOf([&] { CallMethod(c, "Missing"); }), errNotSupported);
  EXPECT_EQ(ErrorOf([&] { CallMethod(c, "Value"); }), errNotSupported);
  EXPECT_EQ(ErrorOf([] { GetProperty(nullptr, "Value"); }), errObjectRequired);
  // the default member serves conversions
  EXPECT_EQ(Variant(ObjectRef(c)).ToLong(), 21);
}
