// QI and CheckForPlixToolTip, with a small control of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "TestObjects.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/platform/headless/Tooltips.h"
#include "xpPicture/tooltip/QI.h"

using namespace xp;
using namespace tiptest;
using platform::TooltipWindow;

namespace {

// Exercises QI first through its own Create and Remove, then through a control whose text and
// delay setters lead to it. The early tests read the result through ToolTip(); the later ones ask
// the tooltip window on the headless desktop by message and tool list. The fixture resets the
// desktop before each test and captures message boxes, so an empty box list means that nothing was
// reported. This counter is not reset between tests, so controls made through TestControl do not
// share a handle.
int32_t g_nextHandle = 0x9000;

rt::Variant NewForm() { return rt::Variant(rt::ObjectRef(std::make_shared<platform::Form>("Form1"))); }

// A control on `form` with a window handle of its own.
struct TestControl : TipTestControl {
  // The handle is taken before the counter moves on: the first control gets 0x9000, the next
  // 0x9001. It later serves as the tool's id.
  explicit TestControl(rt::Variant form) : TipTestControl(std::move(form), g_nextHandle++) {}
};

class QITest : public ::testing::Test {
 protected:
  platform::MessageBoxCapture boxes;
  void SetUp() override {
    // The switch is reached by reference and outlives the fixture, so a value left by another test
    // would carry over.
    SilentSwitch() = False;
    platform::headless::ResetDesktop();
  }
};

TEST_F(QITest, CreateAppliesWidthDelayAndText) {
  QI qi;
  rt::Variant form = NewForm();
  TestControl c(form);
  std::string text = "Tip";
  int16_t ms = 2000, width = 240;
  qi.Create(form, c.SurfaceObject(), text, ms, width);
  ASSERT_TRUE(qi.ToolTip());
  auto& t = *qi.ToolTip();
  // Asserted, because without a window the readings below would say nothing about what Create
  // applied.
  ASSERT_NE(t.GethWnd(), 0);
  // 2 and 3 are the Windows delay types TTDT_AUTOPOP and TTDT_INITIAL.
  int32_t autoPop = 2, initial = 3;
  EXPECT_EQ(t.GetMaxTipWidth(), 240);
  EXPECT_EQ(t.GetDelayTime(autoPop), 2000);
  EXPECT_EQ(t.GetDelayTime(initial), 500);  // the library leaves it alone
  EXPECT_EQ(t.GetToolCount(), 1);
  rt::Variant s = c.SurfaceObject();
  EXPECT_EQ(t.GetToolText(s), "Tip");

  // Again with new values: the same window and tool, everything re-applied.
  const int32_t h = t.GethWnd();
  std::string text2 = "New tip";
  int16_t ms2 = 0, width2 = 0;
  // A different form is passed on purpose: the window already exists, so its handle must survive
  // the change.
  qi.Create(NewForm(), c.SurfaceObject(), text2, ms2, width2);
  EXPECT_EQ(t.GethWnd(), h);
  EXPECT_EQ(t.GetToolCount(), 1);
  EXPECT_EQ(t.GetToolText(s), "New tip");
  EXPECT_EQ(t.GetDelayTime(autoPop), 0);
  // A width of 0 reaches the window as -1, which means no maximum.
  EXPECT_EQ(t.GetMaxTipWidth(), -1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(QITest, DefaultsAreNoWidthAndZeroTime) {
  QI qi;
  rt::Variant form = NewForm();
  TestControl c(form);
  std::string text = "Tip";
  qi.Create(form, c.SurfaceObject(), text);
  int32_t autoPop = 2;
  EXPECT_EQ(qi.ToolTip()->GetMaxTipWidth(), -1);
  // Zero rather than the window's own default of 5000, so the omitted time is sent on as a real
  // value.
  EXPECT_EQ(qi.ToolTip()->GetDelayTime(autoPop), 0);
}

TEST_F(QITest, OnSomethingThatIsNoFormNothingHappens) {
  QI qi;
  rt::Variant form = NewForm();
  TestControl c(form);
  std::string text = "Tip";
  int16_t ms = 100, width = 240;
  // The frame does have a window handle, so what stops Create here is its not being a form.
  rt::Variant frame(MakeObject("Frame", {{"hWnd", rt::Variant(int32_t{0x8888})}}));
  qi.Create(frame, c.SurfaceObject(), text, ms, width);
  ASSERT_TRUE(qi.ToolTip());
  EXPECT_EQ(qi.ToolTip()->GethWnd(), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(QITest, RemoveWorksWithAndWithoutWindow) {
  QI qi;
  rt::Variant form = NewForm();
  TestControl c(form);
  // Remove before Create must pass quietly and must not make a window.
  qi.Remove(c.SurfaceObject());
  ASSERT_TRUE(qi.ToolTip());
  EXPECT_EQ(qi.ToolTip()->GethWnd(), 0);
  std::string text = "Tip";
  qi.Create(form, c.SurfaceObject(), text);
  EXPECT_EQ(qi.ToolTip()->GetToolCount(), 1);
  qi.Remove(c.SurfaceObject());
  EXPECT_EQ(qi.ToolTip()->GetToolCount(), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(QITest, CheckForPlixToolTipAttachesOnceAndReplacesTheText) {
  rt::Variant form = NewForm();
  TestControl c(form);
  c.SetPlixToolTip("first\r\nsecond");
  ASSERT_NE(c.TipHwnd(), 0u);
  TooltipWindow* tip = c.Tip();
  ASSERT_NE(tip, nullptr);
  ASSERT_EQ(tip->Tools().size(), 1u);
  EXPECT_EQ(static_cast<int32_t>(tip->Tools()[0].id), c.hWnd());
  EXPECT_EQ(tip->Tools()[0].text, "first\r\nsecond");
  // 240 differs from a new window's -1, so it was sent; 5000 equals the window's default and
  // proves less.
  EXPECT_EQ(tip->Message(platform::TTM_GETMAXTIPWIDTH, 0, 0), 240);
  EXPECT_EQ(tip->Message(platform::TTM_GETDELAYTIME, platform::TTDT_AUTOPOP, 0), 5000);

  const platform::HWND h = c.TipHwnd();
  c.SetPlixToolTip("changed");
  c.SetPlixToolTipDelay(2000);
  EXPECT_EQ(c.TipHwnd(), h);
  ASSERT_EQ(tip->Tools().size(), 1u);
  EXPECT_EQ(tip->Tools()[0].text, "changed");
  EXPECT_EQ(tip->Message(platform::TTM_GETDELAYTIME, platform::TTDT_AUTOPOP, 0), 2000);
  EXPECT_EQ(tip->Message(platform::TTM_GETDELAYTIME, platform::TTDT_INITIAL, 0), 500);
  EXPECT_EQ(tip->Message(platform::TTM_GETMAXTIPWIDTH, 0, 0), 240);

  c.SetPlixToolTipDelay(0);
  EXPECT_EQ(tip->Message(platform::TTM_GETDELAYTIME, platform::TTDT_AUTOPOP, 0), 0);
  c.SetPlixToolTip("");
  ASSERT_EQ(tip->Tools().size(), 1u);  // an empty text keeps the tool
  EXPECT_EQ(tip->Tools()[0].text, "");
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(QITest, CheckForPlixToolTipIgnoresItsFailures) {
  rt::Variant form = NewForm();
  TestControl c(form);
  c.parentFails = true;
  c.SetPlixToolTip("Tip");
  EXPECT_TRUE(boxes.Boxes().empty());
  // The QI object exists although its window could not be made.
  ASSERT_TRUE(c.cQI());
  EXPECT_EQ(c.TipHwnd(), 0u);  // no form: no tooltip
  c.parentFails = false;
  // The same text is set again: a failed attempt must not block the next one.
  c.SetPlixToolTip("Tip");
  EXPECT_NE(c.TipHwnd(), 0u);
}

TEST_F(QITest, EachControlHasItsOwnWindowAndTakesItAlong) {
  rt::Variant form = NewForm();
  auto a = std::make_unique<TestControl>(form);
  auto b = std::make_unique<TestControl>(form);
  a->SetPlixToolTip("a");
  b->SetPlixToolTip("b");
  // The handles are copied now, because the controls that know them are destroyed below.
  const platform::HWND ha = a->TipHwnd(), hb = b->TipHwnd();
  ASSERT_NE(ha, 0u);
  ASSERT_NE(hb, 0u);
  EXPECT_NE(ha, hb);
  EXPECT_EQ(a->Tip()->Tools().size(), 1u);
  EXPECT_EQ(b->Tip()->Tools().size(), 1u);
  a.reset();
  EXPECT_FALSE(platform::IsWindow(ha));
  EXPECT_TRUE(platform::IsWindow(hb));
  b.reset();
  EXPECT_FALSE(platform::IsWindow(hb));
}

}  // namespace
