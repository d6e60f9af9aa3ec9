// SPDX-License-Identifier: MIT
// Late binding through member tables: names, dispatch ids and kinds.
#include <gtest/gtest.h>

#include <functional>

#include "tests/common/ErrorOf.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Object.h"

using namespace xp;
using namespace xp::rt;
using xp::test::ErrorOf;

namespace {

// A class with each kind of member: a value property, an object property
// set by reference, a read-only property and a method with a reference and
// an optional argument.
class Box : public Object {
 public:
  // Starts at 0, which the expected results of the Grow tests count from.
  int32_t width = 0;
  ObjectRef picture;
  std::string_view ClassName() const override { return "Box"; }
  // The member list and the dispatch come from the same table, so a name, its id and its allowed
  // kinds cannot drift apart from the handler that serves them.
  std::span<const MemberInfo> Members() const override { return Table().Members(); }
  Variant Invoke(int32_t id, uint16_t kind, Args args) override { return Table().Invoke(*this, id, kind, args); }

 private:
  // A function-local static, built on first use and shared by every Box. The handlers capture
  // nothing and get the object as a parameter, so one table serves all instances.
  static const DispatchTable<Box>& Table() {
    static const DispatchTable<Box> t({
        {{"Width", 0x68030001, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Long", "bestimmt die Breite"},
         [](Box& b, uint16_t kind, Args a) -> Variant {
           // A bit test, not an equality: a combined kind such as DISPATCH_METHOD |
           // DISPATCH_PROPERTYGET has no put bit and falls through to the read below.
           if (kind & DISPATCH_PROPERTYPUT) {
             CheckArgCount(a, 1, 1);
             // The new value is the last argument. ToLong raises before the assignment, so a put
             // of "wide" or 3e9 leaves the old width in place.
             b.width = a.back().ToLong();
             return {};
           }
           CheckArgCount(a, 0, 0);
           return Variant(b.width);
         }},
        {{"Picture", 0x68030002, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUTREF, "Picture", ""},
         [](Box& b, uint16_t kind, Args a) -> Variant {
           // Only a put by reference is declared for this member. A plain let is refused with
           // errNotSupported, so this handler needs no branch for it.
           if (kind & DISPATCH_PROPERTYPUTREF) {
             CheckArgCount(a, 1, 1);
             // A number has no object to give: ToObject raises errTypeMismatch and the old picture
             // stays.
             b.picture = a.back().ToObject();
             return {};
           }
           return Variant(b.picture);
         }},
        {{"hWnd", 0x68030003, DISPATCH_PROPERTYGET, "Long", ""},
         [](Box&, uint16_t, Args) -> Variant { return Variant(int32_t{1234}); }},
        {{"Grow", 0x60030000, DISPATCH_METHOD, "", "vergrößert"},
         [](Box& b, uint16_t, Args a) -> Variant {
           CheckArgCount(a, 1, 2);
           // Without a second argument, or with one marked Missing, the step is 1. The value that
           // comes in as a[0] is never read; it is purely an output.
           const int32_t by = OptionalArg(a, 1) ? a[1].ToLong() : 1;
           // Add raises errOverflow before either write happens, so width and the caller's a[0]
           // change together or not at all.
           b.width = Add(b.width, by);
           a[0] = Variant(b.width);  // by reference: the caller sees the new width
           return Variant(true);
         }},
    });
    return t;
  }
};

}  // namespace

TEST(LateBinding, MemberTable) {
  Box b;
  const auto members = b.Members();
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].name, "Width");
  EXPECT_EQ(members[0].help, "bestimmt die Breite");
  EXPECT_EQ(b.GetIDOfName("WIDTH"), 0x68030001);
  EXPECT_EQ(b.GetIDOfName("hwnd"), 0x68030003);
  // A prefix of a real name must not match; only case may differ.
  EXPECT_EQ(b.GetIDOfName("Widt"), kDispIdUnknown);
  EXPECT_EQ(b.GetIDOfName(""), kDispIdUnknown);
  // An ASSERT, since the next line dereferences the result.
  ASSERT_NE(b.FindMember(0x60030000), nullptr);
  EXPECT_EQ(b.FindMember(0x60030000)->name, "Grow");
  EXPECT_EQ(b.FindMember(0x12345), nullptr);
}

TEST(LateBinding, CallsAndTheirFailures) {
  auto box = std::make_shared<Box>();
  // Both pointers hold the same object: the calls go through obj as late-bound ones, and box shows
  // the effect on the fields.
  ObjectRef obj = box;
  auto picture = std::make_shared<Box>();
  struct Case {
    const char* what;
    std::function<void()> call;
    int32_t err;
  };
  // The rows run in order on one box, so their effects add up: the first sets width to 40, the
  // second to 41, and every later put to Width fails. An err of 0 means the call raised nothing.
  const Case cases[] = {
      {"put", [&] { PutProperty(obj, "width", Variant("40")); }, 0},
      {"put by id", [&] {
         // Goes straight to Invoke with the id, skipping the name lookup, and passes a 16-bit
         // value that the handler widens.
         Variant v[] = {Variant(int16_t{41})};
         obj->Invoke(0x68030001, DISPATCH_PROPERTYPUT, v);
       }, 0},
      {"put wrong type", [&] { PutProperty(obj, "Width", Variant("wide")); }, errTypeMismatch},
      {"put overflow", [&] { PutProperty(obj, "Width", Variant(3e9)); }, errOverflow},
      {"put-ref", [&] { PutPropertyRef(obj, "Picture", Variant(ObjectRef(picture))); }, 0},
      {"let on an object property", [&] { PutProperty(obj, "Picture", Variant(ObjectRef(picture))); }, errNotSupported},
      {"put-ref of a number", [&] { PutPropertyRef(obj, "Picture", Variant(1)); }, errTypeMismatch},
      {"put read-only", [&] { PutProperty(obj, "hWnd", Variant(1)); }, errNotSupported},
      {"call a property", [&] { CallMethod(obj, "Width"); }, errNotSupported},
      {"get a method", [&] { GetProperty(obj, "Grow"); }, errNotSupported},
      {"missing member", [&] { GetProperty(obj, "Height"); }, errNotSupported},
      {"unknown id", [&] { obj->Invoke(0x7777, DISPATCH_PROPERTYGET, {}); }, errNotSupported},
      {"too few", [&] { CallMethod(obj, "Grow"); }, errWrongArgCount},
      {"too many", [&] {
         // Grow takes one or two arguments; the third alone makes this fail, even though the first
         // is an empty placeholder.
         Variant v[] = {Variant(), Variant(1), Variant(2)};
         CallMethod(obj, "Grow", v);
       }, errWrongArgCount},
      {"get with an argument", [&] {
         Variant v[] = {Variant(1)};
         GetProperty(obj, "Width", v);
       }, errWrongArgCount},
      {"no object", [&] { GetProperty(nullptr, "Width"); }, errObjectRequired},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.err) << c.what;
  // Still the 41 of the second row, which proves that none of the failing rows wrote to width.
  EXPECT_EQ(box->width, 41);
  EXPECT_EQ(box->picture, picture);
  EXPECT_EQ(GetProperty(obj, "PICTURE").ToObject(), picture);
  // a get that is also a call, as a host writes `x = obj.Width`
  EXPECT_EQ(CallByName(obj, "Width", DISPATCH_METHOD | DISPATCH_PROPERTYGET).ToLong(), 41);
}

TEST(LateBinding, ReferenceAndOptionalArguments) {
  auto box = std::make_shared<Box>();
  ObjectRef obj = box;
  // Missing stands for the omitted step, so width goes from 0 to 0 + 1 = 1.
  Variant args[] = {Variant(), Variant::Missing()};
  EXPECT_EQ(CallMethod(obj, "grow", args).ToBoolean(), True);
  EXPECT_EQ(args[0].ToLong(), 1);  // written back
  // The same box again: 1 + 9 = 10.
  Variant two[] = {Variant(), Variant(int16_t{9})};
  CallMethod(obj, "Grow", two);
  EXPECT_EQ(two[0].ToLong(), 10);
  EXPECT_EQ(box->width, 10);
  // a failing call leaves the state as it was
  box->width = 2147483647;
  // The 5 is not the step but the output slot. The step defaults to 1, and 2147483647 + 1
  // overflows; the 5 must survive.
  Variant one[] = {Variant(int32_t{5})};
  EXPECT_EQ(ErrorOf([&] { CallMethod(obj, "Grow", one); }), errOverflow);
  EXPECT_EQ(one[0].ToLong(), 5);
  EXPECT_EQ(box->width, 2147483647);
}
