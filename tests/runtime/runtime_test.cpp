// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "tests/common/ErrorOf.h"
#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/platform/runtime/Variant.h"

using namespace xp;
using namespace xp::rt;

using xp::test::ErrorOf;

TEST(ByteArrayTest, BoundsAreChecked) {
  // Four elements have the indices 0 to 3, so UBound is 3, one less than the size. By the same
  // rule an empty array answers -1.
  ByteArray a(4);
  a[3] = 7;
  EXPECT_EQ(a[3], 7);
  EXPECT_EQ(a.UBound(), 3);
  EXPECT_EQ(ErrorOf([&] { a[4]; }), errSubscript);
  EXPECT_EQ(ErrorOf([&] { a[-1]; }), errSubscript);
  // Three bytes from index 2 would reach index 4, one past the end, so the whole request is
  // refused and not shortened.
  EXPECT_EQ(ErrorOf([&] { a.Span(2, 3); }), errSubscript);
  EXPECT_EQ(ByteArray().UBound(), -1);
}

TEST(VariantTest, StringsAndBooleans) {
  EXPECT_EQ(Variant(0.5).ToString(), "0.5");
  EXPECT_EQ(Variant(1e20).ToString(), "1E+20");
  EXPECT_EQ(Variant(int32_t{-7}).ToString(), "-7");
  EXPECT_EQ(Variant::FromBoolean(True).ToString(), "True");
  // Text converts to a Boolean either as the word, in any case, or as a number, where nonzero is
  // True. "yes" is neither.
  EXPECT_EQ(Variant("false").ToBoolean(), False);
  EXPECT_EQ(Variant("2").ToBoolean(), True);
  EXPECT_EQ(ErrorOf([] { Variant("yes").ToBoolean(); }), errTypeMismatch);
  EXPECT_EQ(ErrorOf([] { Variant(1.0).ToObject(); }), errTypeMismatch);
  // Integers of different widths compare by value, but strings compare as text: "5" and "05"
  // differ although both read as the number 5.
  EXPECT_TRUE(Variant(int16_t{5}).SameValue(Variant(int32_t{5})));
  EXPECT_FALSE(Variant("5").SameValue(Variant("05")));
}

namespace {
// A small class with a default member. Its Value has the id 0, which is what lets a Variant
// holding a Counter convert to a number.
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
           // Only a pure put writes; every other kind that the table lets through reads.
           if (kind == DISPATCH_PROPERTYPUT) {
             c.value = a.back().ToLong();
             return {};
           }
           return Variant(c.value);
         }},
        {{"Twice", 1, DISPATCH_METHOD, "", ""},
         [](Counter&, uint16_t, Args a) -> Variant {
           CheckArgCount(a, 1, 1);
           // The argument is both input and output: the caller's 4 is read and then overwritten
           // with 8.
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
  // Value exists, but only as a property, so calling it fails with the same error as a name that
  // is not there.
  EXPECT_EQ(ErrorOf([&] { CallMethod(c, "Value"); }), errNotSupported);
  EXPECT_EQ(ErrorOf([] { GetProperty(nullptr, "Value"); }), errObjectRequired);
  // the default member serves conversions
  EXPECT_EQ(Variant(ObjectRef(c)).ToLong(), 21);
}
