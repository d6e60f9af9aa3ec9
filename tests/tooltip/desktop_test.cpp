// The tooltip of a control on the headless desktop: shown on the virtual
// clock, drawn on top of everything, gone with its control.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestObjects.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/gdi/Font.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/platform/headless/Tooltips.h"
#include "xpPicture/tooltip/QI.h"

using namespace xp;
using namespace tiptest;
namespace hl = xp::platform::headless;
using platform::HWND;

namespace {

// A windowed control of the test's own: its window a child of the form's.
class TipControl : public TipTestControl {
 public:
  // The window is made first, while the base's arguments are evaluated, because its handle becomes
  // the surface's hWnd property.
  TipControl(const std::shared_ptr<platform::Form>& form, int32_t x, int32_t y, int32_t w, int32_t h)
      : TipTestControl(rt::Variant(rt::ObjectRef(form)),
                       static_cast<int32_t>(platform::CreateWindowExA(0, "OmbrixWindow", "",
                                                                      platform::WS_CHILD | platform::WS_VISIBLE, x, y,
                                                                      w, h, form->hWnd(), 0, platform::AppInstance(),
                                                                      nullptr))) {}
  // qi_ belongs to the base and would otherwise go only after this body, when the window is
  // already destroyed. hWnd() still works here because the base's surface_ is alive until the body
  // ends.
  ~TipControl() override {
    qi_.reset();  // the control's owned objects go first, then its window
    platform::DestroyWindow(static_cast<HWND>(hWnd()));
  }
};

// Gives each test a fresh desktop with one visible form. Time moves by Advance(), so delays can be
// checked to the millisecond without real waiting.
class DesktopTipTest : public ::testing::Test {
 protected:
  platform::MessageBoxCapture boxes;
  std::shared_ptr<platform::Form> form;

  void SetUp() override {
    SilentSwitch() = False;
    // The size matters: the test of overlong tips checks against a screen of 800 by 600.
    hl::ResetDesktop(800, 600);
    form = std::make_shared<platform::Form>("Form1");
    form->SetClientPixels(400, 300);
    form->Show();
  }
  void TearDown() override {
    // The form goes before the desktop is reset, so that its window is released on the desktop it
    // was made on.
    form.reset();
    hl::ResetDesktop();
  }
  // The pointer to a point of the form's client area.
  void PointTo(int32_t x, int32_t y) {
    platform::POINT p{x, y};
    platform::ClientToScreen(form->hWnd(), &p);
    hl::MovePointer(p.x, p.y);
  }
  // TipHwnd() gives 0 for a control without a tooltip, which counts as not shown.
  static bool Shown(HWND tip) { return tip != 0 && platform::IsWindowVisible(tip); }
  static platform::RECT Rect(HWND h) {
    platform::RECT r{};
    platform::GetWindowRect(h, &r);
    return r;
  }
};

// Setting the text is enough to create the window; no pointer movement is needed.
TEST_F(DesktopTipTest, TheTipOwnedByTheFormIsAHiddenPopupAtFirst) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("Tip");
  ASSERT_NE(c.TipHwnd(), 0u);
  EXPECT_EQ(platform::GetClassNameA(c.TipHwnd()), "tooltips_class32");
  EXPECT_EQ(platform::GetParent(c.TipHwnd()), form->hWnd());
  // Without WS_CHILD the window is a popup, and the form that GetParent returned is its owner.
  EXPECT_EQ(platform::GetWindowStyle(c.TipHwnd()) & platform::WS_CHILD, 0u);
  EXPECT_FALSE(Shown(c.TipHwnd()));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DesktopTipTest, RestingShowsTheTipAfterTheInitialDelayBelowThePointer) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("Hello");
  PointTo(20, 20);
  // One millisecond short of the initial delay of 500.
  hl::Advance(499);
  EXPECT_FALSE(Shown(c.TipHwnd()));
  hl::Advance(101);  // 600 ms in all
  ASSERT_TRUE(Shown(c.TipHwnd()));
  const platform::POINT at = hl::PointerPos();
  const platform::RECT r = Rect(c.TipHwnd());
  EXPECT_EQ(r.left, at.x);
  EXPECT_EQ(r.top, at.y + platform::TooltipWindow::kCursorOffset);
  auto font = platform::Font::Default();
  // The window is the text's size plus 6 pixels each way for the edges: one line high, and as wide
  // as the measured text.
  EXPECT_EQ(r.bottom - r.top, font->LineHeight() + 6);
  EXPECT_EQ(r.right - r.left, font->MeasureWidth("Hello") + 6);
}

TEST_F(DesktopTipTest, TwoLinesShowAsTwoLines) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("First line\r\nSecond line");
  PointTo(20, 20);
  hl::Advance(600);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  // The count is asserted first because the next checks index the lines.
  ASSERT_EQ(c.Tip()->ShownLines().size(), 2u);
  EXPECT_EQ(c.Tip()->ShownLines()[0], "First line");
  EXPECT_EQ(c.Tip()->ShownLines()[1], "Second line");
  const platform::RECT r = Rect(c.TipHwnd());
  EXPECT_EQ(r.bottom - r.top, 2 * platform::Font::Default()->LineHeight() + 6);
}

TEST_F(DesktopTipTest, ALongLineWrapsAt240Pixels) {
  TipControl c(form, 10, 10, 80, 30);
  const std::string text =
      "A tooltip with a single long line of text that goes on well past the width of two hundred and forty pixels";
  auto font = platform::Font::Default();
  // Makes sure that the text really has to wrap; otherwise the test would prove nothing.
  ASSERT_GT(font->MeasureWidth(text), 240);
  c.SetPlixToolTip(text);
  PointTo(20, 20);
  hl::Advance(600);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  const auto& lines = c.Tip()->ShownLines();
  ASSERT_GE(lines.size(), 2u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(font->MeasureWidth(l), 240) << l;
    // A break takes the place of one space, so joining the lines with single spaces must give back
    // the text, with no word lost or repeated.
    joined += (joined.empty() ? "" : " ") + l;
  }
  EXPECT_EQ(joined, text);
  const platform::RECT r = Rect(c.TipHwnd());
  EXPECT_LE(r.right - r.left, 240 + 6);
  EXPECT_EQ(r.bottom - r.top, static_cast<int32_t>(lines.size()) * font->LineHeight() + 6);
}

// The tip appears at 500 ms and stays 2000 from then: shown after 1999 more, hidden after one
// more.
TEST_F(DesktopTipTest, PlixToolTipDelayIsHowLongTheTipStays) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("Two seconds");
  c.SetPlixToolTipDelay(2000);
  PointTo(20, 20);
  hl::Advance(500);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  hl::Advance(1999);
  EXPECT_TRUE(Shown(c.TipHwnd()));
  hl::Advance(1);
  EXPECT_FALSE(Shown(c.TipHwnd()));
  // It does not come back while the pointer stays.
  PointTo(21, 21);
  hl::Advance(5000);
  EXPECT_FALSE(Shown(c.TipHwnd()));
}

TEST_F(DesktopTipTest, LeavingOrPressingHidesTheTip) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("Bye");
  PointTo(20, 20);
  hl::Advance(600);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  // The control covers x from 10 to 89 and y from 10 to 39, so this point is on the bare form.
  PointTo(200, 200);
  hl::Advance(100);
  EXPECT_FALSE(Shown(c.TipHwnd()));

  PointTo(20, 20);
  hl::Advance(600);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  hl::PressButton(hl::kLeft);
  EXPECT_FALSE(Shown(c.TipHwnd()));
  hl::ReleaseButton(hl::kLeft);
  // The pointer has not moved since the press, and resting on alone must not bring the tip back.
  hl::Advance(1000);
  EXPECT_FALSE(Shown(c.TipHwnd()));
}

TEST_F(DesktopTipTest, TheTipIsDrawnOnTopInScreenshots) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("On top");
  PointTo(20, 20);
  hl::Advance(600);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  // Another form shown later covers the place of the tip.
  auto other = std::make_shared<platform::Form>("Form2");
  other->SetClientPixels(400, 300);
  other->Show();
  const platform::RECT r = Rect(c.TipHwnd());
  // Window 0 stands for the whole screen. The tip is also captured alone, to be compared with its
  // place in the screen picture.
  platform::Surface screen = platform::CaptureWindow(0);
  const platform::Surface own = platform::CaptureWindow(c.TipHwnd());
  ASSERT_EQ(own.width, r.right - r.left);
  ASSERT_EQ(own.height, r.bottom - r.top);
  int differ = 0, inked = 0;
  for (int32_t y = 0; y < own.height; ++y)
    for (int32_t x = 0; x < own.width; ++x) {
      const uint32_t p = own.Row(y)[x];
      // The tip's pixel (x, y) lies at (r.left + x, r.top + y) on the screen. A single difference
      // would mean that Form2 covers it.
      if (screen.Row(r.top + y)[r.left + x] != p) ++differ;
      if (p != platform::PixelFromColorRef(platform::GetSysColor(platform::COLOR_INFOBK))) ++inked;
    }
  EXPECT_EQ(differ, 0);
  // The frame alone has 2 * (width + height) - 4 pixels, so passing this bound takes text pixels
  // as well. For a tip of 40 by 19 the frame has 114 and the bound is 118.
  EXPECT_GT(inked, 2 * (own.width + own.height));  // frame and text
  EXPECT_EQ(own.Row(0)[0], 0x000000u);
  // Column 1 is the padding just inside the left frame, so it is plain background at half height.
  EXPECT_EQ(own.Row(own.height / 2)[1], platform::PixelFromColorRef(platform::GetSysColor(platform::COLOR_INFOBK)));
}

TEST_F(DesktopTipTest, TwoControlsHaveTheirOwnTipWindows) {
  TipControl a(form, 10, 10, 80, 30);
  TipControl b(form, 10, 100, 80, 30);
  a.SetPlixToolTip("A");
  b.SetPlixToolTip("B");
  ASSERT_NE(a.TipHwnd(), b.TipHwnd());
  PointTo(20, 20);
  hl::Advance(600);
  EXPECT_TRUE(Shown(a.TipHwnd()));
  EXPECT_FALSE(Shown(b.TipHwnd()));
  PointTo(20, 110);
  hl::Advance(100);
  EXPECT_FALSE(Shown(a.TipHwnd()));
  // With the 100 ms before, this makes 500 since the pointer came to b: the second tip is up once
  // the full initial delay has passed.
  hl::Advance(400);
  EXPECT_TRUE(Shown(b.TipHwnd()));
  EXPECT_EQ(b.Tip()->ShownLines(), std::vector<std::string>{"B"});
}

TEST_F(DesktopTipTest, DestroyingTheControlDestroysItsTipWindow) {
  // The handles are copied out because the control that gives them is destroyed at the end of the
  // block.
  HWND tip = 0, control = 0;
  {
    TipControl c(form, 10, 10, 80, 30);
    c.SetPlixToolTip("Gone soon");
    PointTo(20, 20);
    hl::Advance(600);
    tip = c.TipHwnd();
    control = c.hWnd();
    ASSERT_TRUE(Shown(tip));
  }
  EXPECT_FALSE(platform::IsWindow(tip));
  EXPECT_FALSE(platform::IsWindow(control));
  EXPECT_EQ(hl::FindTooltipWindow(tip), nullptr);
  // Moves the pointer over the place where the control was and waits past the delay. A tool or
  // timer left behind would have its chance to act here.
  PointTo(25, 25);
  hl::Advance(1000);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(DesktopTipTest, ARemovedToolIsNoLongerWatched) {
  TipControl c(form, 10, 10, 80, 30);
  c.SetPlixToolTip("Tip");
  // Remove takes the surface object as its key. It empties the tool list but keeps the tip window,
  // which the next line still reads.
  c.cQI()->Remove(c.SurfaceObject());
  EXPECT_EQ(c.Tip()->Tools().size(), 0u);
  PointTo(20, 20);
  hl::Advance(1000);
  EXPECT_FALSE(Shown(c.TipHwnd()));
  // Registered again, it is watched again.
  c.SetPlixToolTip("Back");
  PointTo(21, 21);
  hl::Advance(600);
  EXPECT_TRUE(Shown(c.TipHwnd()));
}

TEST_F(DesktopTipTest, ThePointerOnTheTipMakesItGiveWay) {
  // The control is 60 high so that the tip opens over it. With the pointer at y 15 the tip starts
  // at y 35, and the control reaches down to 69.
  TipControl c(form, 10, 10, 80, 60);
  c.SetPlixToolTip("Tip");
  PointTo(20, 15);
  hl::Advance(600);
  ASSERT_TRUE(Shown(c.TipHwnd()));
  const platform::RECT r = Rect(c.TipHwnd());
  // This point is inside both the tip and the control, so the tip hides because the pointer is on
  // it, not because the pointer left the control.
  hl::MovePointer(r.left + 2, r.top + 2);
  EXPECT_FALSE(Shown(c.TipHwnd()));
}

TEST_F(DesktopTipTest, AControlOnSomethingThatIsNoFormHasNoTip) {
  TipControl c(form, 10, 10, 80, 30);
  struct OffForm : TipControl {
    using TipControl::TipControl;
    // The parent is an object without any properties, so there is no form window to own a tip. The
    // setter must then do without one and raise no message box.
    rt::Variant SurfaceParent() override { return rt::Variant(MakeObject("Frame", {})); }
  } off(form, 10, 100, 80, 30);
  off.SetPlixToolTip("none");
  EXPECT_EQ(off.TipHwnd(), 0u);
  PointTo(20, 110);
  hl::Advance(1000);
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace

// However long the text, the tip stays within the screen (800 x 600 here):
// the lines that fit there are shown, from the first; the tool keeps its
// whole text. A text of 50,000 lines once made a window 32767 pixels high
// (or none at all) and took gigabytes to draw.
TEST_F(DesktopTipTest, ATipLongerThanTheScreenShowsTheLinesThatFit) {
  struct Case {
    const char* what;
    std::string text;
    // Null where the first line depends on the font's widths, as for the single long word; it is
    // then not checked.
    const char* firstLine;
  };
  std::string manyLines;
  for (int i = 0; i < 50000; ++i) manyLines += "line " + std::to_string(i) + "\r\n";
  const Case cases[] = {
      {"50,000 lines", manyLines, "line 0"},
      {"one word of 400,000 letters", std::string(400000, 'w'), nullptr},
      {"200,000 empty lines", std::string(400000, '\n') + "last", ""},
  };
  const int32_t lineHeight = platform::Font::Default()->LineHeight();
  for (const Case& c : cases) {
    TipControl tc(form, 10, 10, 80, 30);
    tc.SetPlixToolTip(c.text);
    PointTo(20, 20);
    hl::Advance(600);
    ASSERT_TRUE(Shown(tc.TipHwnd())) << c.what;
    const platform::RECT r = Rect(tc.TipHwnd());
    // The room below the pointer (past the tip's offset of 20) or above it.
    platform::POINT at{};
    platform::GetCursorPos(&at);
    const size_t fit = static_cast<size_t>((std::max(600 - at.y - 20, at.y) - 6) / lineHeight);
    // The bottom of a RECT is exclusive, so a tip above the pointer may end exactly at at.y.
    EXPECT_TRUE(r.top > at.y || r.bottom <= at.y) << c.what << ": the tip covers the pointer";
    EXPECT_GE(r.left, 0) << c.what;
    EXPECT_GE(r.top, 0) << c.what;
    EXPECT_LE(r.right, 800) << c.what;
    EXPECT_LE(r.bottom, 600) << c.what;
    const auto& lines = tc.Tip()->ShownLines();
    EXPECT_EQ(lines.size(), fit) << c.what;
    EXPECT_EQ(r.bottom - r.top, static_cast<int32_t>(fit) * lineHeight + 6) << c.what;
    if (c.firstLine && !lines.empty()) EXPECT_EQ(lines[0], c.firstLine) << c.what;
    EXPECT_EQ(tc.Tip()->Tools().at(0).text, c.text) << c.what;  // kept in full
    // Takes the pointer off the control, so that the next case's control is entered afresh and its
    // delay starts from zero.
    PointTo(300, 250);
    hl::Advance(100);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}
