// xpToolTip against the desktop's tooltip window.
#include <gtest/gtest.h>

#include <string>

#include "TestObjects.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/platform/headless/Tooltips.h"
#include "xpPicture/tooltip/xpToolTip.h"

using namespace xp;
using namespace tiptest;
using platform::TooltipWindow;

namespace {

// Calls xpToolTip as a program would and checks the outcome twice: through the object's own
// readers and in the window behind it, found by handle or asked by raw message. Create has to
// succeed before the other window-bound calls have an effect, so nearly all tests begin with it.
// Controls are plain objects that carry just the properties a test wants read. Failures surface as
// captured message boxes, which Report turns into a short text and clears, so a test can tell a
// quiet refusal from a reported error.
class XpToolTipTest : public ::testing::Test {
 protected:
  platform::MessageBoxCapture boxes;
  // Starts anew with each test, as the fixture does. The range keeps clear of the handles that
  // tests write out by hand, such as 0x6001 or 0x100000.
  int32_t nextHandle = 0x7000;

  void SetUp() override {
    SilentSwitch() = False;
    platform::headless::ResetDesktop();
  }
  // The switch outlives the fixture and one test turns it on, so it is put back even when that
  // test fails.
  void TearDown() override { SilentSwitch() = False; }

  rt::Variant NewForm() { return rt::Variant(rt::ObjectRef(std::make_shared<platform::Form>("Form1"))); }
  rt::Variant NewControl(const rt::Variant& container) {
    // hWnd becomes the tool's id, and the hWnd of Container becomes its owner.
    return rt::Variant(MakeObject("Control", {{"hWnd", rt::Variant(nextHandle++)}, {"Container", container}}));
  }
  static int32_t HwndOf(const rt::Variant& v) { return rt::GetProperty(v.ToObject(), "hWnd").ToLong(); }

  TooltipWindow& Window(xpToolTip& t) {
    // Call this after a successful Create: EXPECT_NE records a missing window but does not leave
    // the function, and the pointer is dereferenced next.
    TooltipWindow* w = platform::headless::FindTooltipWindow(static_cast<platform::HWND>(t.GethWnd()));
    EXPECT_NE(w, nullptr);
    return *w;
  }
  // Goes past the object straight to the window, to check or change what the object does not know
  // of.
  platform::LRESULT Send(xpToolTip& t, uint32_t msg, platform::WPARAM w = 0, platform::LPARAM l = 0) {
    return platform::SendMessageA(static_cast<platform::HWND>(t.GethWnd()), msg, w, l);
  }
  // The one report shown since the last call, as "procedure|error number".
  std::string Report() {
    // With none or several boxes the count itself is returned, so a failed comparison says how
    // many there were.
    if (boxes.Boxes().size() != 1) return "reports: " + std::to_string(boxes.Boxes().size());
    const std::string& text = boxes.Boxes()[0].text;
    std::string out;
    if (text.find("Module: Klassenmodul xpToolTip") != std::string::npos) out = "xpToolTip.";
    if (text.find("Module: Klassenmodul QI") != std::string::npos) out = "QI.";
    const auto at = text.find("Line/Procedure: 0/");
    // The label is 18 characters long, and the procedure name runs from there to the carriage
    // return. "Line/Procedure: 0/AddTool" yields "AddTool", and with the module in front
    // "xpToolTip.AddTool".
    if (at != std::string::npos) out += text.substr(at + 18, text.find('\r', at) - at - 18);
    // Cleared last, because text refers into the box list.
    boxes.Clear();
    return out;
  }
  std::string Text(xpToolTip& t, const rt::Variant& ctrl) {
    // GetToolText is handed a named copy, so that this helper can take a const control.
    rt::Variant c = ctrl;
    return t.GetToolText(c);
  }
};

TEST_F(XpToolTipTest, NothingHappensBeforeCreate) {
  xpToolTip t;
  rt::Variant form = NewForm();
  rt::Variant ctrl = NewControl(form);
  std::string text = "never";
  // Values unlike a new window's defaults, so that any trace of them after Create would be seen.
  int32_t type = 2, ms = 1234, clr = 0xFF, side = 0, px = 9;
  EXPECT_EQ(t.AddTool(ctrl, text), False);
  EXPECT_EQ(t.AddTool(ctrl), False);
  EXPECT_EQ(t.RemoveTool(ctrl), False);
  t.SetToolText(ctrl, text);
  EXPECT_EQ(t.GetToolText(ctrl), "");
  EXPECT_EQ(t.GetToolCount(), 0);
  t.SetBackColor(clr);
  t.SetForeColor(clr);
  // 0 here means that there is no window; a real one answers 0xE1FFFF, as below.
  EXPECT_EQ(t.GetBackColor(), 0);
  EXPECT_EQ(t.GetForeColor(), 0);
  t.SetDelayTime(type, ms);
  EXPECT_EQ(t.GetDelayTime(type), 0);
  t.SetMargin(side, px);
  EXPECT_EQ(t.GetMargin(side), 0);
  t.SetMaxTipWidth(100);
  EXPECT_EQ(t.GetMaxTipWidth(), 0);
  EXPECT_EQ(t.GethWnd(), 0);
  EXPECT_EQ(t.MaxLen(), 0);
  EXPECT_TRUE(boxes.Boxes().empty());

  // The window made afterwards has seen none of it.
  ASSERT_EQ(t.Create(form), True);
  EXPECT_EQ(t.GetToolCount(), 0);
  // Had the earlier calls been stored and applied late, this would read 1234.
  EXPECT_EQ(t.GetDelayTime(type), 5000);
  EXPECT_EQ(t.GetBackColor(), 0xE1FFFF);
  EXPECT_EQ(t.GetMaxTipWidth(), -1);
  EXPECT_EQ(t.GetMargin(side), 0);
}

TEST_F(XpToolTipTest, CreateNeedsAForm) {
  // Empty, a number, a string, and an object that has a window handle but is not a form: each is
  // refused without a report.
  rt::Variant notForms[] = {
      rt::Variant(),
      rt::Variant(int32_t{42}),
      rt::Variant("Form"),
      rt::Variant(MakeObject("PictureBox", {{"hWnd", rt::Variant(int32_t{0x6001})}})),
  };
  for (auto& v : notForms) {
    xpToolTip t;
    EXPECT_EQ(t.Create(v), False);
    EXPECT_EQ(t.GethWnd(), 0);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(XpToolTipTest, CreateMakesOneAlwaysTipWindow) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  const int32_t h = t.GethWnd();
  ASSERT_NE(h, 0);
  EXPECT_EQ(Window(t).Style(), platform::TTS_ALWAYSTIP);
  EXPECT_EQ(platform::GetClassNameA(static_cast<platform::HWND>(h)), "tooltips_class32");
  EXPECT_EQ(static_cast<int32_t>(platform::GetParent(static_cast<platform::HWND>(h))), HwndOf(form));
  EXPECT_FALSE(platform::IsWindowVisible(static_cast<platform::HWND>(h)));
  rt::Variant other = NewForm();
  // Success here means that a window exists, not that the new form was taken: handle and parent
  // stay those of the first call.
  EXPECT_EQ(t.Create(other), True);
  EXPECT_EQ(t.GethWnd(), h);
  EXPECT_EQ(static_cast<int32_t>(platform::GetParent(static_cast<platform::HWND>(h))), HwndOf(form));
  rt::Variant none;
  EXPECT_EQ(t.Create(none), False);  // no form: False, and the window stays
  EXPECT_EQ(t.GethWnd(), h);
}

TEST_F(XpToolTipTest, AddToolWritesTheToolRecord) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant ctrl = NewControl(form);
  std::string text = "Hello";
  EXPECT_EQ(t.AddTool(ctrl, text), True);
  ASSERT_EQ(Window(t).Tools().size(), 1u);
  const auto& tool = Window(t).Tools()[0];
  EXPECT_EQ(tool.flags, 0x11u);
  // The owner is the container's window, while the id is the control's own.
  EXPECT_EQ(static_cast<int32_t>(tool.hwnd), HwndOf(form));
  EXPECT_EQ(static_cast<int32_t>(tool.id), HwndOf(ctrl));
  // The or of the four sides is 0 only if each of them is. The area stays empty because the tool
  // is a whole window.
  EXPECT_EQ(tool.rect.left | tool.rect.top | tool.rect.right | tool.rect.bottom, 0);
  EXPECT_EQ(tool.hinst, 0u);
  EXPECT_EQ(tool.text, "Hello");
  EXPECT_EQ(t.GetToolCount(), 1);
  EXPECT_EQ(Text(t, ctrl), "Hello");
  // Five characters and the terminating NUL.
  EXPECT_EQ(t.MaxLen(), 6);
}

TEST_F(XpToolTipTest, AnExistingToolKeepsItsTextUntilToolTextChangesIt) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant ctrl = NewControl(form);
  std::string first = "first", second = "second text";
  ASSERT_EQ(t.AddTool(ctrl, first), True);
  // A second add is a refusal, not an update, and so leaves both text and count alone.
  EXPECT_EQ(t.AddTool(ctrl, second), False);
  EXPECT_EQ(t.GetToolCount(), 1);
  EXPECT_EQ(Text(t, ctrl), "first");
  EXPECT_EQ(t.MaxLen(), 6);  // the refused text is not counted
  t.SetToolText(ctrl, second);
  EXPECT_EQ(Text(t, ctrl), "second text");
  // Eleven characters and the NUL.
  EXPECT_EQ(t.MaxLen(), 12);
  std::string shorter = "s";
  t.SetToolText(ctrl, shorter);
  EXPECT_EQ(Text(t, ctrl), "s");
  // MaxLen decides how much room a read gets, and another tool may still hold the longer text.
  EXPECT_EQ(t.MaxLen(), 12);  // only grows
}

TEST_F(XpToolTipTest, MissingOrEmptyTextAddsAnEmptyTool) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant a = NewControl(form), b = NewControl(form);
  std::string empty;
  EXPECT_EQ(t.AddTool(a), True);
  EXPECT_EQ(t.AddTool(b, empty), True);
  EXPECT_EQ(t.GetToolCount(), 2);
  EXPECT_EQ(Text(t, a), "");
  EXPECT_EQ(Text(t, b), "");
  // An empty text still counts its NUL, so MaxLen is 1.
  EXPECT_EQ(t.MaxLen(), 1);
}

TEST_F(XpToolTipTest, TextsReadBackWholeWithManyBytesPerCharacter) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant ctrl = NewControl(form);
  std::string text = "\xC3\xA4\xC3\xB6\xC3\xBC \xE2\x82\xAC \xF0\x9F\x98\x80";  // äöü € and an emoji
  ASSERT_EQ(t.AddTool(ctrl, text), True);
  // The length counts characters, not bytes: the text takes 15 bytes and a NUL. Reading allows 4
  // bytes per character, so 8 gives 32 bytes, enough even for the emoji.
  EXPECT_EQ(t.MaxLen(), 8);  // seven characters and the NUL
  EXPECT_EQ(Text(t, ctrl), text);
  std::string lines = "one\r\ntwo";
  t.SetToolText(ctrl, lines);
  EXPECT_EQ(Text(t, ctrl), lines);
}

TEST_F(XpToolTipTest, ReadBackIsBoundedByTheLongestTextGiven) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant ctrl = NewControl(form);
  std::string text = "ab";
  ASSERT_EQ(t.AddTool(ctrl, text), True);
  // A longer text given to the window behind the object's back.
  const std::string longer(40, 'x');
  platform::TOOLINFOA ti{};
  ti.uId = static_cast<uint32_t>(HwndOf(ctrl));
  ti.lpszText = const_cast<char*>(longer.c_str());
  // Sent directly, so MaxLen stays at 3 and the read buffer does not grow with the text.
  Send(t, platform::TTM_UPDATETIPTEXTA, 0, reinterpret_cast<platform::LPARAM>(&ti));
  EXPECT_EQ(Text(t, ctrl), std::string(11, 'x'));  // 3 characters of room, 4 bytes each, less the NUL
}

TEST_F(XpToolTipTest, ControlsWithoutWindowOrContainer) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  // No container: the tool has no owner.
  rt::Variant loose(MakeObject("Control", {{"hWnd", rt::Variant(int32_t{0x6100})}}));
  std::string text = "loose";
  EXPECT_EQ(t.AddTool(loose, text), True);
  EXPECT_EQ(Window(t).Tools().back().hwnd, 0u);
  EXPECT_TRUE(boxes.Boxes().empty());
  // A container without a window handle: the same.
  rt::Variant odd(MakeObject("Control", {{"hWnd", rt::Variant(int32_t{0x6101})},
                                         {"Container", rt::Variant(MakeObject("Frame", {}))}}));
  // A failed read of the container's handle is swallowed, whereas the control's own handle is
  // required: without it the call reports, as the cases below show.
  EXPECT_EQ(t.AddTool(odd, text), True);
  EXPECT_EQ(Window(t).Tools().back().hwnd, 0u);
  EXPECT_TRUE(boxes.Boxes().empty());

  // No hWnd at all: the read fails and is reported.
  rt::Variant noWindow(MakeObject("Thing", {}));
  EXPECT_EQ(t.AddTool(noWindow, text), False);
  EXPECT_EQ(Report(), "xpToolTip.AddTool");
  EXPECT_EQ(t.RemoveTool(noWindow), False);
  EXPECT_EQ(Report(), "xpToolTip.RemoveTool");
  EXPECT_EQ(t.GetToolText(noWindow), "");
  EXPECT_EQ(Report(), "xpToolTip.ToolText");
  t.SetToolText(noWindow, text);
  // Reading and writing the text report under the same procedure name.
  EXPECT_EQ(Report(), "xpToolTip.ToolText");
  rt::Variant number(int32_t{5});
  EXPECT_EQ(t.AddTool(number, text), False);
  EXPECT_EQ(Report(), "xpToolTip.AddTool");
  // The loose and the odd control; the failed calls added nothing.
  EXPECT_EQ(t.GetToolCount(), 2);
}

TEST_F(XpToolTipTest, UnknownControlsAreLeftAlone) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant tool = NewControl(form), stranger = NewControl(form);
  std::string text = "mine", other = "other";
  ASSERT_EQ(t.AddTool(tool, text), True);
  // The stranger has a valid handle, so the search runs and simply finds no match. That is a quiet
  // False, unlike a control whose handle cannot be read.
  EXPECT_EQ(t.RemoveTool(stranger), False);
  EXPECT_EQ(t.GetToolText(stranger), "");
  // Setting a text does not add a missing tool.
  t.SetToolText(stranger, other);
  EXPECT_EQ(t.GetToolCount(), 1);
  EXPECT_EQ(Text(t, tool), "mine");
  EXPECT_EQ(t.RemoveTool(tool), True);
  EXPECT_EQ(t.GetToolCount(), 0);
  EXPECT_EQ(t.RemoveTool(tool), False);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(XpToolTipTest, Colours) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  // The bytes differ within and between the two colours, so a swapped channel or a mix-up of text
  // and background would show.
  int32_t back = 0x00336699, fore = 0x00102030;
  t.SetBackColor(back);
  t.SetForeColor(fore);
  EXPECT_EQ(t.GetBackColor(), 0x00336699);
  EXPECT_EQ(t.GetForeColor(), 0x00102030);
  // Reading the text colour leaves it as it is.
  EXPECT_EQ(t.GetForeColor(), 0x00102030);
  EXPECT_EQ(Send(t, platform::TTM_GETTIPTEXTCOLOR), 0x00102030);
  EXPECT_EQ(Send(t, platform::TTM_GETTIPBKCOLOR), 0x00336699);
}

TEST_F(XpToolTipTest, DelayTypesAreMaskedWithThree) {
  // The expected columns stand in the order of the type numbers 1, 2 and 3. Type 0 derives them
  // all: 700 gives a reshow time of 140, an auto-pop of 7000 and an initial of 700.
  struct Case {
    int32_t setType, ms;
    int32_t reshow, autoPop, initial;
  } cases[] = {
      {2, 2000, 100, 2000, 500},
      {6, 3000, 100, 3000, 500},  // 6 AND 3 = 2
      {3, 250, 100, 5000, 250},
      {1, 40, 40, 5000, 500},
      {0, 1000, 200, 10000, 1000},
      {4, 700, 140, 7000, 700},   // 4 AND 3 = 0: automatic
      {-1, 60, 100, 5000, 60},    // -1 AND 3 = 3
      {2, 0, 100, 0, 500},
  };
  for (const auto& c : cases) {
    xpToolTip t;
    rt::Variant form = NewForm();
    ASSERT_EQ(t.Create(form), True);
    int32_t type = c.setType, ms = c.ms;
    t.SetDelayTime(type, ms);
    // Reading masks the type as well: 6 reads as 2, and 7 as 3.
    int32_t r = 1, a = 2, i = 3, a6 = 6, i7 = 7;
    EXPECT_EQ(t.GetDelayTime(r), c.reshow) << c.setType << " " << c.ms;
    EXPECT_EQ(t.GetDelayTime(a), c.autoPop) << c.setType << " " << c.ms;
    EXPECT_EQ(t.GetDelayTime(i), c.initial) << c.setType << " " << c.ms;
    EXPECT_EQ(t.GetDelayTime(a6), c.autoPop);
    EXPECT_EQ(t.GetDelayTime(i7), c.initial);
  }
}

TEST_F(XpToolTipTest, MarginsBySide) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  for (int32_t side = 0; side < 4; ++side) {
    int32_t s = side, px = 10 + side;
    // The window takes the four margins together, so each call has to carry the other three along.
    // The values of earlier rounds must still be there after the loop.
    t.SetMargin(s, px);
  }
  platform::RECT r{};
  Send(t, platform::TTM_GETMARGIN, 0, reinterpret_cast<platform::LPARAM>(&r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 11);
  EXPECT_EQ(r.right, 12);
  EXPECT_EQ(r.bottom, 13);
  for (int32_t side = 0; side < 4; ++side) {
    int32_t s = side;
    EXPECT_EQ(t.GetMargin(s), 10 + side);
  }
  // Type 4: reads 0, and a set sends the margins back unchanged.
  int32_t four = 4, px = 99, minus = -1;
  EXPECT_EQ(t.GetMargin(four), 0);
  EXPECT_EQ(t.GetMargin(minus), 0);
  t.SetMargin(four, px);
  t.SetMargin(minus, px);
  platform::RECT after{};
  Send(t, platform::TTM_GETMARGIN, 0, reinterpret_cast<platform::LPARAM>(&after));
  EXPECT_EQ(after.left, 10);
  EXPECT_EQ(after.top, 11);
  EXPECT_EQ(after.right, 12);
  EXPECT_EQ(after.bottom, 13);
}

TEST_F(XpToolTipTest, MaxTipWidth) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  // Zero and negative widths are sent as -1, no maximum.
  struct Case {
    int16_t set;
    intptr_t sent;
    int16_t read;
  } cases[] = {
      {240, 240, 240}, {1, 1, 1}, {0, -1, -1}, {-5, -1, -1}, {-32768, -1, -1}, {32767, 32767, 32767},
  };
  for (const auto& c : cases) {
    t.SetMaxTipWidth(c.set);
    EXPECT_EQ(Send(t, platform::TTM_GETMAXTIPWIDTH), c.sent) << c.set;
    EXPECT_EQ(t.GetMaxTipWidth(), c.read) << c.set;
  }
  // A width beyond 16 bits, given to the window directly, reads back through its low word.
  struct Wide {
    // The low word is read as a signed number: 70000 less 65536 is 4464, 0x18000 leaves 0x8000,
    // which is -32768, and -70000 leaves -4464. None of these counts as an overflow to report.
    intptr_t window;
    int16_t read;
  } wides[] = {{70000, 4464}, {0x18000, -32768}, {0x1FFFF, -1}, {-70000, -4464}};
  for (const auto& w : wides) {
    Send(t, platform::TTM_SETMAXTIPWIDTH, 0, w.window);
    EXPECT_EQ(t.GetMaxTipWidth(), w.read) << w.window;
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(XpToolTipTest, ToolCountBeyondSixteenBitsOverflows) {
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  platform::TOOLINFOA ti{};
  ti.cbSize = 40;
  ti.uFlags = 0x11;
  // One more than 32767, the largest signed 16-bit number, and so the smallest count that
  // overflows.
  for (uint32_t i = 0; i < 32768; ++i) {
    ti.uId = 0x100000 + i;
    Send(t, platform::TTM_ADDTOOLA, 0, reinterpret_cast<platform::LPARAM>(&ti));
  }
  EXPECT_EQ(t.GetToolCount(), 0);
  EXPECT_EQ(Report(), "xpToolTip.ToolCount");
  // A tool among the first 32768 is still found; beyond them the counter overflows.
  rt::Variant early(MakeObject("Control", {{"hWnd", rt::Variant(int32_t{0x100000 + 5})}}));
  // Found at index 5, long before the counter reaches its limit. Its removal leaves 32767 tools.
  EXPECT_EQ(t.RemoveTool(early), True);
  EXPECT_TRUE(boxes.Boxes().empty());
  // These land at indices 32767 and 32768. The second is out of reach for a 16-bit counter, so the
  // search for it ends in an overflow.
  for (uint32_t i = 0; i < 2; ++i) {
    ti.uId = 0x200000 + i;
    Send(t, platform::TTM_ADDTOOLA, 0, reinterpret_cast<platform::LPARAM>(&ti));
  }
  rt::Variant late(MakeObject("Control", {{"hWnd", rt::Variant(int32_t{0x200001})}}));
  EXPECT_EQ(t.RemoveTool(late), False);
  // The report names the search that overflowed, not RemoveTool, which called for it.
  EXPECT_EQ(Report(), "xpToolTip.GetToolInfo");
}

TEST_F(XpToolTipTest, SilentSwitchSkipsTheFailingRead) {
  SilentSwitch() = True;
  xpToolTip t;
  rt::Variant form = NewForm();
  ASSERT_EQ(t.Create(form), True);
  rt::Variant noWindow(MakeObject("Thing", {}));
  // With the switch off the same call ends in a report; here just the empty result is left.
  EXPECT_EQ(t.GetToolText(noWindow), "");
  EXPECT_EQ(t.RemoveTool(noWindow), False);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(XpToolTipTest, IsWindowReadsTheHandle) {
  // Create is not called: this check needs no tooltip window.
  xpToolTip t;
  rt::Variant withWindow(MakeObject("Control", {{"hWnd", rt::Variant(int32_t{0x6200})}}));
  rt::Variant zero(MakeObject("Control", {{"hWnd", rt::Variant(int32_t{0})}}));
  rt::Variant none(MakeObject("Thing", {}));
  rt::Variant notObject(int32_t{3});
  // No window is made for 0x6200 in this test, so a handle other than 0 is enough for True.
  EXPECT_EQ(t.IsWindow(withWindow), True);
  EXPECT_EQ(t.IsWindow(zero), False);
  EXPECT_EQ(t.IsWindow(none), False);
  EXPECT_EQ(t.IsWindow(notObject), False);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(XpToolTipTest, ReleasingTheObjectDestroysTheWindowAndItsTools) {
  // Kept outside the block, because the object that knows the handle is gone when it is checked.
  platform::HWND h = 0;
  {
    xpToolTip t;
    rt::Variant form = NewForm();
    ASSERT_EQ(t.Create(form), True);
    rt::Variant ctrl = NewControl(form);
    std::string text = "bye";
    ASSERT_EQ(t.AddTool(ctrl, text), True);
    h = static_cast<platform::HWND>(t.GethWnd());
    ASSERT_TRUE(platform::IsWindow(h));
  }
  EXPECT_FALSE(platform::IsWindow(h));
  EXPECT_EQ(platform::headless::FindTooltipWindow(h), nullptr);
  // A message to the destroyed window is answered with 0.
  EXPECT_EQ(platform::SendMessageA(h, platform::TTM_GETTOOLCOUNT, 0, 0), 0);
}

}  // namespace
