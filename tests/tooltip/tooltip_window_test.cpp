// SPDX-License-Identifier: MIT
// The tooltip window's behaviour on a clock and pointer of the test's own.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "xpPicture/platform/tooltips/TooltipWindow.h"

using namespace xp::platform;

namespace {

// Tests TooltipWindow by itself: settings go in through Message, mouse events through Relay, and
// the outcome comes back through the Host callbacks. FakeHost stands for clock, timers, pointer
// and screen, so a test moves the pointer, advances time by an exact number of milliseconds and
// reads whether, where and how large the tip is. TipTest joins the two and must set the host's tip
// pointer before time or pointer move, since both call back into the window. The tests run from
// stored settings and tools through timing to layout and painting.
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;

class FakeHost : public TooltipWindow::Host {
 public:
  // The due time is absolute on the fake clock. The interval is kept beside it because a timer
  // repeats until it is killed.
  struct TimerState {
    uint32_t interval;
    int64_t due;
  };
  int64_t now = 0;
  std::map<uint32_t, TimerState> timers;
  bool shown = false;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t cursorX = 100, cursorY = 100;
  // The window beneath the pointer, 0 for none. It is independent of cursorX and cursorY, which
  // decide where a tip is placed and which MoveTo leaves alone.
  HWND under = 0;
  int32_t screenW = 800, screenH = 600;
  TooltipWindow* tip = nullptr;

  void SetTimer(uint32_t id, uint32_t ms) override {
    // Windows raises shorter timers to 10 ms as well. Without this floor a timer of 0 would fall
    // due again at the same instant and Advance would not end. Setting an id that is already
    // running replaces it and so restarts its wait.
    const uint32_t interval = ms < 10 ? 10 : ms;
    timers[id] = {interval, now + interval};
  }
  void KillTimer(uint32_t id) override { timers.erase(id); }
  void ShowTip(int32_t x_, int32_t y_, int32_t w_, int32_t h_) override {
    shown = true;
    x = x_, y = y_, w = w_, h = h_;
  }
  void HideTip() override { shown = false; }
  // Nothing repaints here; the paint test calls Paint itself.
  void Invalidate() override {}
  void CursorPos(int32_t& cx, int32_t& cy) override { cx = cursorX, cy = cursorY; }
  void ScreenSize(int32_t& sw, int32_t& sh) override { sw = screenW, sh = screenH; }
  bool PointerOver(HWND window) override { return window == under; }

  // Runs the clock forward, firing timers in the order they fall due.
  void Advance(int64_t ms) {
    // The end is fixed before the loop, because now moves with each timer that fires.
    const int64_t end = now + ms;
    for (;;) {
      uint32_t next = 0;
      // One past the end, so a timer due exactly at the end still fires. At 499, Advance(1)
      // reaches a timer due at 500.
      int64_t due = end + 1;
      // The comparison is strict, so of two timers due together the one with the lower id fires
      // first.
      for (auto& [id, t] : timers)
        if (t.due < due) due = t.due, next = id;
      if (due > end) break;
      now = due;
      // Re-armed before the call, because Timer may kill or reset this very timer. Doing it
      // afterwards would bring a killed timer back through operator[].
      timers[next].due = now + timers[next].interval;
      tip->Timer(next);
    }
    now = end;
  }
  // The pointer arrives over a window (or 0: over none).
  void MoveTo(HWND window) {
    // Set before the message goes out, so that PointerOver already gives the new answer if the
    // window asks. A move to 0 sends nothing: the window has to find out by polling that the
    // pointer has gone. The point sent is the same each time and still counts as movement.
    under = window;
    if (window) tip->Relay(WM_MOUSEMOVE, window, 5, 5);
  }
};

class TipTest : public ::testing::Test {
 protected:
  FakeHost host;
  // Declared after host, because members are built in order and the window is given the host when
  // it is built.
  TooltipWindow tip{host, TTS_ALWAYSTIP};
  void SetUp() override { host.tip = &tip; }

  // Returns void because ASSERT_EQ needs it. A failure there leaves this helper but not the
  // calling test.
  void Add(HWND tool, const char* text) {
    TOOLINFOA ti{};
    ti.cbSize = 40;
    // With TTF_IDISHWND the uId is the tool's window handle. The two flags together make the 0x11
    // that is read back later.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = 7;
    ti.uId = tool;
    // The record's text field is a plain char pointer because the same record also receives text.
    ti.lpszText = const_cast<char*>(text);
    ASSERT_EQ(tip.Message(TTM_ADDTOOLA, 0, reinterpret_cast<intptr_t>(&ti)), 1);
  }
  intptr_t Send(uint32_t msg, uintptr_t w = 0, intptr_t l = 0) { return tip.Message(msg, w, l); }
  std::string TextOf(size_t index, uint32_t room = 256) {
    // Filled with a visible byte instead of zeros, so a missing terminator shows up in the
    // returned text.
    std::string buf(room, '\x7F');
    TOOLINFOA ti{};
    ti.cbSize = 40;
    ti.lpszText = buf.data();
    ti.cchTextMax = room;
    // A refused index gives a marker, which keeps a missing tool apart from a tool with empty
    // text.
    if (Send(TTM_ENUMTOOLSA, index, reinterpret_cast<intptr_t>(&ti)) == 0) return "<none>";
    return std::string(buf.c_str());
  }
};

TEST_F(TipTest, DefaultsAreThoseOfWindows) {
  EXPECT_EQ(Send(TTM_GETDELAYTIME, TTDT_INITIAL), 500);
  EXPECT_EQ(Send(TTM_GETDELAYTIME, TTDT_AUTOPOP), 5000);
  EXPECT_EQ(Send(TTM_GETDELAYTIME, TTDT_RESHOW), 100);
  EXPECT_EQ(Send(TTM_GETDELAYTIME, TTDT_AUTOMATIC), 500);
  // Windows colours hold red in the low byte, so this is red FF, green FF, blue E1: a pale yellow.
  EXPECT_EQ(Send(TTM_GETTIPBKCOLOR), 0xE1FFFF);
  EXPECT_EQ(Send(TTM_GETTIPTEXTCOLOR), 0);
  EXPECT_EQ(Send(TTM_GETMAXTIPWIDTH), -1);
  // Filled with nines, so that zeros afterwards prove the window wrote the record.
  RECT m{9, 9, 9, 9};
  Send(TTM_GETMARGIN, 0, reinterpret_cast<intptr_t>(&m));
  EXPECT_EQ(m.left | m.top | m.right | m.bottom, 0);
  EXPECT_EQ(Send(TTM_GETTOOLCOUNT), 0);
}

TEST_F(TipTest, DelayTypes) {
  // The automatic type sets the three times at once: initial as given, auto-pop ten times that,
  // reshow a fifth of it. 1000 gives 1000, 10000 and 200; 7 gives 7, 70 and, by whole-number
  // division, 1.
  struct Case {
    uint32_t type;
    intptr_t ms;
    int32_t initial, autoPop, reshow;
  } cases[] = {
      {TTDT_AUTOMATIC, 1000, 1000, 10000, 200},
      {TTDT_AUTOMATIC, 7, 7, 70, 1},
      {TTDT_INITIAL, 250, 250, 5000, 100},
      {TTDT_AUTOPOP, 2000, 500, 2000, 100},
      {TTDT_RESHOW, 40, 500, 5000, 40},
      {TTDT_AUTOPOP, 0, 500, 0, 100},
      {TTDT_AUTOPOP | 4, 3000, 500, 3000, 100},  // only the low two bits count
      {TTDT_AUTOPOP, 0x10000 + 1500, 500, 1500, 100},  // the low word is the time
      {TTDT_AUTOPOP, 0xFFFF, 500, 5000, 100},  // -1: the default again
  };
  for (const auto& c : cases) {
    // A new window for each case, so that one case's times do not leak into the next.
    TooltipWindow fresh(host, 0);
    fresh.Message(TTM_SETDELAYTIME, c.type, c.ms);
    EXPECT_EQ(fresh.Message(TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial) << c.type << " " << c.ms;
    EXPECT_EQ(fresh.Message(TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autoPop) << c.type << " " << c.ms;
    EXPECT_EQ(fresh.Message(TTM_GETDELAYTIME, TTDT_RESHOW, 0), c.reshow) << c.type << " " << c.ms;
  }
}

TEST_F(TipTest, ToolsKeepOneTextEach) {
  Add(11, "first");
  // A null text is accepted and kept as an empty one.
  Add(12, nullptr);
  EXPECT_EQ(Send(TTM_GETTOOLCOUNT), 2);
  EXPECT_EQ(TextOf(0), "first");
  EXPECT_EQ(TextOf(1), "");
  EXPECT_EQ(TextOf(2), "<none>");

  TOOLINFOA ti{};
  ti.cbSize = 40;
  // The owner is left at 0 although Add stored 7, so the tool is found here by its id.
  ti.uId = 12;
  ti.lpszText = const_cast<char*>("second");
  Send(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_EQ(TextOf(1), "second");
  EXPECT_EQ(TextOf(0), "first");

  // The record comes back filled in.
  TOOLINFOA out{};
  // No text buffer is given: the message still succeeds and fills in the other fields.
  out.cbSize = 40;
  ASSERT_EQ(Send(TTM_ENUMTOOLSA, 0, reinterpret_cast<intptr_t>(&out)), 1);
  EXPECT_EQ(out.uFlags, 0x11u);
  EXPECT_EQ(out.hwnd, 7u);
  EXPECT_EQ(out.uId, 11u);
  EXPECT_EQ(out.cbSize, 40u);

  ti.uId = 11;
  Send(TTM_DELTOOLA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_EQ(Send(TTM_GETTOOLCOUNT), 1);
  // The later tool has moved down, from index 1 to index 0.
  EXPECT_EQ(TextOf(0), "second");
  ti.uId = 99;  // no such tool
  Send(TTM_DELTOOLA, 0, reinterpret_cast<intptr_t>(&ti));
  Send(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_EQ(Send(TTM_GETTOOLCOUNT), 1);
  EXPECT_EQ(TextOf(0), "second");

  tip.Destroy();
  EXPECT_EQ(Send(TTM_GETTOOLCOUNT), 0);
}

TEST_F(TipTest, ReadBackNeverPassesTheReceiveSize) {
  Add(11, "abc\xC3\xA4z");  // the umlaut takes two bytes
  // Six bytes and the NUL just fit into 7. Room for 6 drops the z; room for 5 would split the
  // umlaut, so the text ends after three bytes.
  EXPECT_EQ(TextOf(0, 7), "abc\xC3\xA4z");
  EXPECT_EQ(TextOf(0, 6), "abc\xC3\xA4");
  EXPECT_EQ(TextOf(0, 5), "abc");  // never half a character
  EXPECT_EQ(TextOf(0, 1), "");
  // One byte larger than the size given below; the extra byte shows whether anything is written
  // past it.
  std::string buf(4, '\x7F');
  TOOLINFOA ti{};
  ti.lpszText = buf.data();
  ti.cchTextMax = 3;
  Send(TTM_ENUMTOOLSA, 0, reinterpret_cast<intptr_t>(&ti));
  // The length is passed because the literal holds a NUL and would otherwise end after two
  // characters.
  EXPECT_EQ(buf, std::string("ab\0\x7F", 4));
  ti.cchTextMax = 0;  // no room: nothing written
  buf.assign(4, '\x7F');
  Send(TTM_ENUMTOOLSA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_EQ(buf, std::string(4, '\x7F'));
}

TEST_F(TipTest, NullRecordsAreRefused) {
  EXPECT_EQ(Send(TTM_ADDTOOLA, 0, 0), 0);
  EXPECT_EQ(Send(TTM_ENUMTOOLSA, 0, 0), 0);
  Send(TTM_DELTOOLA, 0, 0);
  Send(TTM_UPDATETIPTEXTA, 0, 0);
  Send(TTM_GETMARGIN, 0, 0);
  Send(TTM_SETMARGIN, 0, 0);
  EXPECT_EQ(Send(TTM_GETTOOLCOUNT), 0);
}

TEST_F(TipTest, ColoursWidthAndMargins) {
  Send(TTM_SETTIPBKCOLOR, 0x123456);
  Send(TTM_SETTIPTEXTCOLOR, 0x654321);
  EXPECT_EQ(Send(TTM_GETTIPBKCOLOR), 0x123456);
  EXPECT_EQ(Send(TTM_GETTIPTEXTCOLOR), 0x654321);
  EXPECT_EQ(Send(TTM_SETMAXTIPWIDTH, 0, 240), -1);  // the old width
  // Unlike a delay, a width is not cut to its low word.
  EXPECT_EQ(Send(TTM_SETMAXTIPWIDTH, 0, 70000), 240);
  EXPECT_EQ(Send(TTM_GETMAXTIPWIDTH), 70000);
  // Four different values, so that swapped sides would be noticed.
  RECT m{1, 2, 3, 4};
  Send(TTM_SETMARGIN, 0, reinterpret_cast<intptr_t>(&m));
  RECT r{};
  Send(TTM_GETMARGIN, 0, reinterpret_cast<intptr_t>(&r));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.top, 2);
  EXPECT_EQ(r.right, 3);
  EXPECT_EQ(r.bottom, 4);
}

TEST_F(TipTest, ShowsAfterRestingForTheInitialDelayAndPopsAfterAutoPop) {
  Add(11, "Hello");
  host.MoveTo(11);
  // One millisecond short of the initial delay; the next step lands exactly on it.
  host.Advance(499);
  EXPECT_FALSE(host.shown);
  host.Advance(1);
  ASSERT_TRUE(host.shown);
  EXPECT_TRUE(tip.Visible());
  EXPECT_EQ(host.x, host.cursorX);
  EXPECT_EQ(host.y, host.cursorY + TooltipWindow::kCursorOffset);
  host.Advance(4999);
  EXPECT_TRUE(host.shown);
  host.Advance(1);
  EXPECT_FALSE(host.shown);
  // It stays away while the pointer stays, even when it moves.
  host.MoveTo(11);
  host.Advance(10000);
  EXPECT_FALSE(host.shown);
  // Leaving and coming back starts it again.
  host.MoveTo(0);
  // The window needs this time to notice the absence. Without it the return would look like more
  // movement over the same tool.
  host.Advance(100);
  host.MoveTo(11);
  host.Advance(500);
  EXPECT_TRUE(host.shown);
}

TEST_F(TipTest, MovingRestartsTheInitialWait) {
  Add(11, "Hello");
  host.MoveTo(11);
  host.Advance(400);
  host.MoveTo(11);
  // 800 ms have passed in all, but the second move at 400 put the showing off to 900.
  host.Advance(400);
  EXPECT_FALSE(host.shown);
  host.Advance(100);
  EXPECT_TRUE(host.shown);
}

TEST_F(TipTest, LeavingOrPressingHides) {
  Add(11, "Hello");
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_TRUE(host.shown);
  host.MoveTo(0);
  host.Advance(TooltipWindow::kLeavePollMs);
  EXPECT_FALSE(host.shown);

  host.MoveTo(11);
  host.Advance(500);
  ASSERT_TRUE(host.shown);
  // A press hides the tip at once, without the clock moving. Further movement over the same tool
  // does not bring it back.
  tip.Relay(WM_LBUTTONDOWN, 11, 5, 5);
  EXPECT_FALSE(host.shown);
  host.MoveTo(11);
  host.Advance(2000);
  EXPECT_FALSE(host.shown);

  // The pointer leaves before the tip shows: nothing appears.
  host.MoveTo(0);
  host.Advance(200);
  host.MoveTo(11);
  host.Advance(300);
  host.MoveTo(0);
  host.Advance(1000);
  EXPECT_FALSE(host.shown);
  // The polling must stop too, or a timer would run on with nothing to watch.
  EXPECT_TRUE(host.timers.empty());
}

TEST_F(TipTest, ReshowDelayBetweenTools) {
  Add(11, "one");
  Add(12, "two");
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_TRUE(host.shown);
  // Going straight to another tool hides the tip through the relayed move, with no poll needed.
  // The next tip then waits for the reshow time of 100 ms instead of the initial 500.
  host.MoveTo(12);
  EXPECT_FALSE(host.shown);
  host.Advance(99);
  EXPECT_FALSE(host.shown);
  host.Advance(1);
  ASSERT_TRUE(host.shown);
  ASSERT_EQ(tip.ShownLines().size(), 1u);
  EXPECT_EQ(tip.ShownLines()[0], "two");
}

TEST_F(TipTest, AmpersandsAndTabsAsInMenusUnlessNoPrefix) {
  // A doubled ampersand shows as one, a single one is dropped, and the text ends at a tab.
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {"Fish && Chips", "Fish & Chips"}, {"&Open", "Open"}, {"a&", "a"}, {"left\tright", "left"}, {"plain", "plain"},
  };
  TooltipWindow noPrefix(host, TTS_ALWAYSTIP | TTS_NOPREFIX);
  for (const auto& c : cases) {
    EXPECT_EQ(tip.DisplayText(c.text), c.shown) << c.text;
    EXPECT_EQ(noPrefix.DisplayText(c.text), c.text);
  }
  Add(11, "Fish && Chips");
  EXPECT_EQ(TextOf(0), "Fish && Chips");  // kept as given
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_EQ(tip.ShownLines().size(), 1u);
  EXPECT_EQ(tip.ShownLines()[0], "Fish & Chips");
}

TEST_F(TipTest, ATextOfAmpersandsOnlyShowsNothing) {
  // The stored text is not empty, but what remains for display is. The emptiness check therefore
  // has to look at the display text.
  Add(11, "&");
  host.MoveTo(11);
  host.Advance(2000);
  EXPECT_FALSE(host.shown);
}

TEST_F(TipTest, EmptyTextShowsNothing) {
  Add(11, "");
  host.MoveTo(11);
  host.Advance(2000);
  EXPECT_FALSE(host.shown);
}

TEST_F(TipTest, AutoPopOfZeroPopsAtTheNextTick) {
  Add(11, "x");
  Send(TTM_SETDELAYTIME, TTDT_AUTOPOP, 0);
  host.MoveTo(11);
  host.Advance(500);
  EXPECT_TRUE(host.shown);
  // The host turns the time of 0 into its 10 ms minimum, so the tip is visible from 500 to 510.
  host.Advance(10);
  EXPECT_FALSE(host.shown);
}

TEST_F(TipTest, UpdatingTheShownTextKeepsItsTime) {
  Add(11, "short");
  Send(TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
  host.MoveTo(11);
  host.Advance(500);
  const int32_t w0 = host.w;
  // The tip appeared at 500 and is due to go at 2500. The update comes at 1500; if it restarted
  // the time, the tip would still be there at the end.
  host.Advance(1000);
  TOOLINFOA ti{};
  ti.uId = 11;
  ti.lpszText = const_cast<char*>("a much longer text");
  Send(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_TRUE(host.shown);
  EXPECT_GT(host.w, w0);
  host.Advance(1000);
  EXPECT_FALSE(host.shown);
}

TEST_F(TipTest, RemovingTheShownToolHidesIt) {
  Add(11, "one");
  Add(12, "two");
  host.MoveTo(12);
  host.Advance(500);
  ASSERT_TRUE(host.shown);
  TOOLINFOA ti{};
  ti.uId = 11;  // a tool before it: the shown tip stays
  // The shown tool moves from index 1 to 0, and the window has to keep following it.
  Send(TTM_DELTOOLA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_TRUE(host.shown);
  ti.uId = 12;
  Send(TTM_DELTOOLA, 0, reinterpret_cast<intptr_t>(&ti));
  EXPECT_FALSE(host.shown);
  EXPECT_TRUE(host.timers.empty());
}

TEST_F(TipTest, LinesBreakOnlyWithAMaximumWidth) {
  Add(11, "first line\r\nsecond line");
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_EQ(tip.ShownLines().size(), 1u);  // no width: one line
  host.MoveTo(0);
  host.Advance(100);
  // The width has to be set while no tip is up, so that the next showing breaks the text anew.
  Send(TTM_SETMAXTIPWIDTH, 0, 240);
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_EQ(tip.ShownLines().size(), 2u);
  EXPECT_EQ(tip.ShownLines()[0], "first line");
  EXPECT_EQ(tip.ShownLines()[1], "second line");
  auto font = Font::Default();
  EXPECT_EQ(host.h, 2 * font->LineHeight() + 2 * (TooltipWindow::kTextPadding + TooltipWindow::kBorder));
  // The tip is as wide as its longer line, not as wide as the maximum.
  EXPECT_EQ(host.w, font->MeasureWidth("second line") + 2 * (TooltipWindow::kTextPadding + TooltipWindow::kBorder));
}

TEST_F(TipTest, LongLinesWrapAtTheMaximumWidthAndMarginsAddRoom) {
  const std::string text = "The quick brown fox jumps over the lazy dog and keeps running far beyond the fence";
  auto font = Font::Default();
  // A precondition: a font in which this text fitted into 240 would make the wrapping checks
  // meaningless.
  ASSERT_GT(font->MeasureWidth(text), 240);
  int32_t w = 0, h = 0;
  std::vector<std::string> lines;
  Send(TTM_SETMAXTIPWIDTH, 0, 240);
  tip.TipSize(text, w, h, &lines);
  ASSERT_GE(lines.size(), 2u);
  for (const auto& l : lines) EXPECT_LE(font->MeasureWidth(l), 240);
  // The maximum bounds the text alone; the 6 allows for padding and border on both sides.
  EXPECT_LE(w, 240 + 6);
  RECT m{4, 3, 2, 1};
  Send(TTM_SETMARGIN, 0, reinterpret_cast<intptr_t>(&m));
  int32_t w2 = 0, h2 = 0;
  tip.TipSize(text, w2, h2, nullptr);
  // Left 4 and right 2 add 6 to the width, top 3 and bottom 1 add 4 to the height. The text itself
  // is not wrapped differently.
  EXPECT_EQ(w2, w + 6);
  EXPECT_EQ(h2, h + 4);
}

TEST_F(TipTest, TipStaysOnTheScreen) {
  Add(11, "near the corner");
  host.cursorX = 790;
  host.cursorY = 590;
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_TRUE(host.shown);
  // With the pointer 10 pixels from the edge, the tip is pushed left until its right side meets
  // the edge.
  EXPECT_EQ(host.x + host.w, host.screenW);
  EXPECT_EQ(host.y + host.h, host.cursorY);  // above the pointer
}

TEST_F(TipTest, PaintUsesColoursAndMargins) {
  Add(11, "Hi");
  Send(TTM_SETMAXTIPWIDTH, 0, 240);
  // Messages take colours with red in the low byte, while surface pixels hold it in the high one.
  // The red sent as 0x0000FF is therefore looked for as 0xFF0000 below.
  Send(TTM_SETTIPBKCOLOR, 0x0000FF);    // red
  Send(TTM_SETTIPTEXTCOLOR, 0xFF0000);  // blue
  RECT m{10, 0, 0, 0};
  Send(TTM_SETMARGIN, 0, reinterpret_cast<intptr_t>(&m));
  host.MoveTo(11);
  host.Advance(500);
  ASSERT_TRUE(host.shown);
  Surface s(host.w, host.h);
  tip.Paint(s);
  EXPECT_EQ(s.Row(0)[0], 0x000000u);             // the frame
  EXPECT_EQ(s.Row(host.h / 2)[1], 0xFF0000u);    // background, as a pixel
  bool blue = false;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) {
      if (s.Row(y)[x] == 0x0000FF) blue = true;
      // One pixel of frame, 2 of padding and 10 of left margin: columns 1 to 12 must show plain
      // background, with no text in them.
      if (x < 1 + 2 + 10 && x > 0 && y > 0 && y < s.height - 1) {
        EXPECT_EQ(s.Row(y)[x], 0xFF0000u);
      }
    }
  EXPECT_TRUE(blue);
}

}  // namespace
