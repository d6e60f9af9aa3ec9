// SPDX-License-Identifier: MIT
// Windows, hit tests, the pointer and timers of the headless desktop.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
namespace hl = xp::platform::headless;

namespace {
// WM_USER in Win32, where the messages an application defines for itself begin. The posting test
// also uses kTestMsg + 1, and neither value can be taken for WM_TIMER or WM_MOUSEMOVE.
constexpr uint32_t kTestMsg = 0x0400;

class WindowTest : public ::testing::Test {
 protected:
  // Windows, timers, the pointer and the virtual clock live in one desktop shared by the whole
  // process. The tests compare absolute times such as 60 or 310, which hold only if the clock
  // starts at 0 for each of them.
  void SetUp() override { hl::ResetDesktop(); }
  void TearDown() override { hl::ResetDesktop(); }

  // Makes a visible window without a parent, so x and y are screen coordinates. Each new one goes
  // in front of the earlier ones of its kind, which the hit tests rely on.
  static HWND Top(int x, int y, int w, int h, uint32_t ex = 0) {
    return CreateWindowExA(ex, "OmbrixWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, 0, 0, 0, nullptr);
  }
  // Here x and y count from the parent's top left corner, not from the screen's.
  static HWND Child(HWND parent, int x, int y, int w, int h) {
    return CreateWindowExA(0, "OmbrixWindow", "", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, 0, 0, nullptr);
  }
};

TEST_F(WindowTest, HandlesAreNonZeroAndNestedRectanglesAddUp) {
  const HWND form = Top(100, 50, 300, 200);
  const HWND child = Child(form, 10, 20, 100, 80);
  const HWND grand = Child(child, 5, 6, 30, 40);
  EXPECT_NE(form, 0u);
  EXPECT_NE(child, form);
  RECT r{};
  // The offsets of all ancestors add up: left is 100 + 10 + 5 = 115 and top is 50 + 20 + 6 = 76.
  // Right and bottom lie one past the last pixel, 115 + 30 = 145 and 76 + 40 = 116.
  ASSERT_TRUE(GetWindowRect(grand, &r));
  EXPECT_EQ(r.left, 115);
  EXPECT_EQ(r.top, 76);
  EXPECT_EQ(r.right, 145);
  EXPECT_EQ(r.bottom, 116);
  EXPECT_EQ(GetParent(grand), child);
  EXPECT_EQ(GetRootWindow(grand), form);
  EXPECT_FALSE(GetWindowRect(0, &r));
  // Creation reports failure by returning handle 0, both for a class nobody registered and for a
  // child whose parent handle names no window.
  EXPECT_EQ(CreateWindowExA(0, "NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
  EXPECT_EQ(CreateWindowExA(0, "OmbrixWindow", "", WS_CHILD, 0, 0, 1, 1, 0xDEAD, 0, 0, nullptr), 0u);
  // Destroying a window takes its descendants along, here down to the second level.
  DestroyWindow(form);
  EXPECT_FALSE(IsWindow(grand));
}

TEST_F(WindowTest, WindowFromPointHonoursZOrderVisibilityEnabledAndRegions) {
  const HWND back = Top(0, 0, 200, 200);
  const HWND front = Top(50, 50, 100, 100);
  const HWND c1 = Child(back, 10, 10, 50, 50);
  const HWND c2 = Child(front, 0, 0, 40, 40);

  struct Case {
    int x, y;
    HWND expected;
  };
  // The point (55, 55) decides the order: it lies in c1, which covers 10 to 59, and in c2, which
  // covers 50 to 89. The later top-level window wins, and then its child. (100, 100) is past c2
  // but still inside front.
  for (const Case& c : std::vector<Case>{{5, 5, back}, {15, 15, c1}, {55, 55, c2}, {100, 100, front}, {300, 300, 0}})
    EXPECT_EQ(WindowFromPoint({c.x, c.y}), c.expected) << c.x << "," << c.y;

  // Moving the back window to the top brings its child in front.
  SetWindowPos(back, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint({55, 55}), c1);

  // A hidden child is passed over; a disabled child leaves the point to its parent.
  ShowWindow(c1, SW_HIDE);
  EXPECT_EQ(WindowFromPoint({55, 55}), back);
  ShowWindow(c1, SW_SHOW);
  EnableWindow(c1, false);
  EXPECT_EQ(WindowFromPoint({55, 55}), back);

  // A disabled top-level window is passed over entirely.
  EnableWindow(back, false);
  // c1 is still disabled here too, but that plays no part: once back is refused, its children are
  // not asked, and the search goes on with front and finds c2.
  EXPECT_EQ(WindowFromPoint({55, 55}), c2);
  EnableWindow(back, true);

  // A see-through part lets the point through to what lies below.
  EnableWindow(c1, true);
  auto region = std::make_shared<WindowRegion>();
  region->width = 50;
  region->height = 50;
  // One byte per pixel, row after row, with non-zero for solid. Positions count from the window's
  // own corner, so screen point (55, 55) in c1 at (10, 10) is column 45 of row 45.
  region->solid.assign(50 * 50, 1);
  region->solid[45 * 50 + 45] = 0;  // the point (55, 55) in c1
  SetWindowRgn(c1, region, true);
  EXPECT_EQ(WindowFromPoint({55, 55}), back);
  // The neighbouring pixel still belongs to c1, so the region cuts out a single point and not the
  // window as a whole.
  EXPECT_EQ(WindowFromPoint({56, 55}), c1);

  // WS_EX_TRANSPARENT windows (tooltips) never take the point.
  const HWND tip = Top(0, 0, 300, 300, WS_EX_TOPMOST | WS_EX_TRANSPARENT);
  // Without this check a failed creation would let the next expectation pass for the wrong reason.
  EXPECT_NE(tip, 0u);
  EXPECT_EQ(WindowFromPoint({56, 55}), c1);
}

TEST_F(WindowTest, TopmostWindowsStayAboveNewOnes) {
  const HWND tip = Top(0, 0, 50, 50, WS_EX_TOPMOST);
  const HWND form = Top(0, 0, 100, 100);
  EXPECT_EQ(WindowFromPoint({10, 10}), tip);
  // HWND_TOP raises a window only to the front of the ordinary ones. The topmost group stays ahead
  // of them, in hit tests as well as in the list of top-level windows.
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint({10, 10}), tip);
  EXPECT_EQ(GetTopLevelWindows().front(), tip);
}

TEST_F(WindowTest, CursorPosAndAsyncButtonState) {
  hl::MovePointer(12, 34);
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 34);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);
  hl::PressButton(hl::kLeft);
  // The mask leaves out bit 0, which tells of a press since the last query. Reading the state
  // clears that bit, so the order and number of the queries in this test matter.
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON) & 0x8000, 0x8000);
  hl::ReleaseButton(hl::kLeft);
  EXPECT_EQ(GetAsyncKeyState(VK_LBUTTON), 0);  // the "pressed since" bit was read above
  hl::ClickButton(hl::kMiddle);
  EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON), 1);  // up now, but pressed since the last query
  EXPECT_EQ(GetAsyncKeyState(VK_MBUTTON), 0);
}

TEST_F(WindowTest, MessagesArriveOneAtATimeAndPostedOnesWait) {
  std::vector<uint32_t> seen;
  const HWND w = Top(0, 0, 10, 10);
  SetWindowProc(w, [&](HWND h, uint32_t msg, WPARAM, LPARAM) -> LRESULT {
    seen.push_back(msg);
    // Posting from inside the procedure only queues the message. DoEvents keeps going until the
    // queue is empty, so one call delivers this second message as well.
    if (msg == kTestMsg) PostMessageA(h, kTestMsg + 1, 0, 0);
    return 0;
  });
  PostMessageA(w, kTestMsg, 0, 0);
  // The post has not called the procedure yet: the message is counted as pending and `seen` stays
  // empty until DoEvents runs.
  EXPECT_EQ(hl::PendingMessages(), 1u);
  EXPECT_TRUE(seen.empty());
  DoEvents();
  EXPECT_EQ(seen, (std::vector<uint32_t>{kTestMsg, kTestMsg + 1}));
}

// ---- timers --------------------------------------------------------------------

TEST_F(WindowTest, TimersFireAtTheirVirtualTimesInOrder) {
  std::vector<std::string> log;
  const HWND w = Top(0, 0, 10, 10);
  auto record = [&](const char* name) {
    return [&log, name](HWND, uint32_t msg, uintptr_t, uint32_t time) {
      EXPECT_EQ(msg, WM_TIMER);
      log.push_back(std::string(name) + "@" + std::to_string(time));
    };
  };
  SetTimer(w, 1, 30, record("a"));
  SetTimer(w, 2, 1, record("b"));  // below the shortest interval: every 10 ms
  // A timer without a window. The expected log shows that it shares one timeline with the timers
  // of w.
  SetTimer(0, 0, 25, record("c"));
  // At 30 both a and b are due and a comes first, as it was set first; at 50 b precedes c for the
  // same reason. Time passes only through Advance, so the result does not depend on the speed of
  // the machine.
  hl::Advance(60);
  // Ticks due at the same time come in the order their timers were set.
  EXPECT_EQ(log, (std::vector<std::string>{"b@10", "b@20", "c@25", "a@30", "b@30", "b@40", "b@50", "c@50", "a@60",
                                           "b@60"}));
  EXPECT_EQ(GetTickCount(), 60u);
}

TEST_F(WindowTest, SetTimerAgainReplacesAndKillTimerStops) {
  int ticks = 0;
  const HWND w = Top(0, 0, 10, 10);
  EXPECT_EQ(SetTimer(w, 7, 100, [&](HWND, uint32_t, uintptr_t id, uint32_t) {
              EXPECT_EQ(id, 7u);
              ++ticks;
            }),
            7u);
  hl::Advance(50);
  // The same window and id replace both the callback and the deadline. The next tick is due at 50
  // + 100 = 150, not at 100, so the clock at 149 has seen none and one more millisecond brings the
  // new callback's 10.
  SetTimer(w, 7, 100, [&](HWND, uint32_t, uintptr_t, uint32_t) { ticks += 10; });  // restarts at 50
  hl::Advance(99);
  EXPECT_EQ(ticks, 0);
  hl::Advance(1);
  EXPECT_EQ(ticks, 10);
  EXPECT_TRUE(KillTimer(w, 7));
  // The second call finds nothing left to stop and says so.
  EXPECT_FALSE(KillTimer(w, 7));
  hl::Advance(1000);
  EXPECT_EQ(ticks, 10);
  // A timer for a handle that names no window is refused with 0.
  EXPECT_EQ(SetTimer(0xBAD, 1, 10, nullptr), 0u);
}

TEST_F(WindowTest, TimerWithoutCallbackSendsWmTimerAndDiesWithItsWindow) {
  std::vector<WPARAM> ids;
  const HWND w = Top(0, 0, 10, 10);
  SetWindowProc(w, [&](HWND, uint32_t msg, WPARAM wp, LPARAM) -> LRESULT {
    // With no callback the tick arrives as a message, and its WPARAM carries the timer's id.
    if (msg == WM_TIMER) ids.push_back(wp);
    return 0;
  });
  SetTimer(w, 42, 10, nullptr);
  hl::Advance(20);
  EXPECT_EQ(ids, (std::vector<WPARAM>{42, 42}));
  // The window takes its timers with it, so the 100 ms that follow add no third id.
  DestroyWindow(w);
  hl::Advance(100);
  EXPECT_EQ(ids.size(), 2u);
}

TEST_F(WindowTest, OneShotTimerKilledInItsOwnTick) {
  // The frame timer pattern: each tick kills itself and arms the next with a new delay.
  std::vector<uint32_t> times;
  const HWND w = Top(0, 0, 10, 10);
  // Delays before the first, second and third tick. The last one is raised to the shortest
  // interval of 10 ms, which gives the times 100, 100 + 200 = 300 and 300 + 10 = 310.
  const uint32_t delays[] = {100, 200, 0};
  size_t frame = 0;
  // Declared before it is assigned, because the lambda captures the variable itself by reference
  // in order to arm the timer again with the same callback.
  TIMERPROC proc;
  proc = [&](HWND h, uint32_t, uintptr_t id, uint32_t time) {
    // The callback goes on using its captures after this call, so killing a timer in its own tick
    // must not destroy the callback that is running. Setting the same id again further down must
    // work as well.
    KillTimer(h, id);
    times.push_back(time);
    if (++frame < 3) SetTimer(h, id, delays[frame], proc);
  };
  SetTimer(w, 0x1234, delays[0], proc);
  hl::Advance(1000);
  EXPECT_EQ(times, (std::vector<uint32_t>{100, 300, 310}));
}

TEST_F(WindowTest, ATickInsideANotificationRunsToItsEndInsideIt) {
  std::vector<std::string> log;
  const HWND w = Top(0, 0, 10, 10);
  // While the box is open this timer goes on ticking, at 30 and 40, although the slow tick that
  // opened it has not returned.
  SetTimer(w, 1, 10, [&](HWND, uint32_t, uintptr_t, uint32_t t) { log.push_back("fast@" + std::to_string(t)); });
  SetTimer(w, 2, 25, [&](HWND, uint32_t, uintptr_t, uint32_t t) {
    log.push_back("slow@" + std::to_string(t) + "{");
    // A modal message box whose loop lets ticks run.
    MessageBoxA(w, "text", "caption", MB_OK);
    log.push_back("}");
  });
  // The handler stands in for the modal loop by moving the clock itself. It is installed for the
  // whole process, so the previous one is kept and put back after the run.
  auto previous = SetMessageBoxHandler([&](const MessageBoxRecord&) {
    hl::Advance(20);
    return IDOK;
  });
  hl::Advance(30);
  SetMessageBoxHandler(previous);
  EXPECT_EQ(log, (std::vector<std::string>{"fast@10", "fast@20", "slow@25{", "fast@30", "fast@40", "}"}));
  // The outer call aimed at 30, but the nested one started at 25 and went 20 further. The clock
  // keeps the later time, 45, and is not set back.
  EXPECT_EQ(hl::Now(), 45u);
}

}  // namespace

namespace {

TEST_F(WindowTest, WatchersSeeMessagesBeforeTheProcedureAndCaptureChangesAreTold) {
  std::vector<std::string> seen;
  const HWND w = Top(0, 0, 50, 50);
  const HWND other = Top(100, 0, 50, 50);
  SetWindowProc(w, [&](HWND, uint32_t msg, WPARAM, LPARAM lp) -> LRESULT {
    // The low word of LPARAM holds the x coordinate inside the window. As w sits at (0, 0), it
    // equals the pointer's own x.
    if (msg == WM_MOUSEMOVE) seen.push_back("proc " + std::to_string(lp & 0xFFFF));
    // WM_CAPTURECHANGED goes to the window that loses the capture and names the new owner in
    // LPARAM, so a match is logged as "lost to 1".
    if (msg == WM_CAPTURECHANGED) seen.push_back("lost to " + std::to_string(lp == static_cast<LPARAM>(other)));
    return 0;
  });
  WatchWindowMessages(w, 1, [&](HWND, uint32_t msg, WPARAM, LPARAM lp) {
    if (msg == WM_MOUSEMOVE) seen.push_back("watch " + std::to_string(lp & 0xFFFF));
  });
  hl::MovePointer(7, 7);
  // A null watcher under the same id takes the earlier one away. The next move therefore reaches
  // the procedure alone.
  WatchWindowMessages(w, 1, nullptr);
  hl::MovePointer(8, 8);
  SetCapture(w);
  SetCapture(other);
  EXPECT_EQ(seen, (std::vector<std::string>{"watch 7", "proc 7", "proc 8", "lost to 1"}));
}

TEST_F(WindowTest, KeyNames) {
  struct Case {
    const char* name;
    int32_t vk;
  };
  // Names are matched without regard to case. A single letter or digit stands for its own
  // character code, so "F" is a letter, while F1 to F24 run on from 0x70 to 0x87. A name that is
  // not known gives 0.
  for (const Case& c : std::vector<Case>{{"a", 'A'}, {"7", '7'}, {"F1", VK_F1}, {"f12", 0x7B}, {"Enter", 13},
                                         {"shift", VK_SHIFT}, {"F13", 0x7C}, {"F24", 0x87}, {"F25", 0}, {"Delete", 0x2E},
                                         {"F", 'F'}, {"nope", 0}, {"", 0}})
    EXPECT_EQ(hl::KeyCodeFromName(c.name), c.vk) << c.name;
}

}  // namespace

// ---- hit-testing among many windows -------------------------------------------

namespace {

// The rule of WindowFromPoint, looked up window by window through the
// public calls: the oracle for the desktop's own lookup.
HWND NaiveWindowFromPoint(POINT pt) {
  // Visible, not transparent to the pointer, inside the rectangle and on a solid pixel of the
  // region, if there is one. Being enabled is left out on purpose, since a disabled window means
  // different things at the top level and among children.
  const auto takes = [&](HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    if (!(GetWindowStyle(h) & WS_VISIBLE) || (GetWindowExStyle(h) & WS_EX_TRANSPARENT)) return false;
    // The right and bottom edges are exclusive, so two windows side by side do not both claim the
    // shared edge.
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) return false;
    const WindowRegionRef region = GetWindowRgn(h);
    return !region || region->Solid(pt.x - r.left, pt.y - r.top);
  };
  for (HWND top : GetTopLevelWindows()) {
    // A disabled top-level window is skipped and the one behind it gets its turn.
    if (!takes(top) || !IsWindowEnabled(top)) continue;
    HWND found = top;
    // Goes down one level per round, starting each time from the child just found. It ends when no
    // child takes the point or when the first one that does is disabled.
    for (bool deeper = true; deeper;) {
      deeper = false;
      for (HWND c : GetChildWindows(found)) {
        if (!takes(c)) continue;
        if (IsWindowEnabled(c)) {
          found = c;
          deeper = true;
        }
        // The frontmost child that takes the point settles this level. If it is disabled, the
        // point stays with the parent and the siblings behind it are not asked.
        break;
      }
    }
    return found;
  }
  return 0;
}

}  // namespace

TEST_F(WindowTest, WindowFromPointAmongHundredsOfChildrenAgreesWithALookAtEach) {
  const HWND form = Top(20, 10, 640, 480);
  std::vector<HWND> kids;
  // A fixed start value keeps the pseudo-random layout repeatable, so a failure can be studied
  // again.
  uint32_t seed = 12345;
  const auto next = [&seed](uint32_t n) {
    // A linear congruential generator that relies on unsigned wrap-around. Its lowest bits repeat
    // after short periods, so the shift drops eight of them before the remainder gives 0 to n - 1.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  auto checker = std::make_shared<WindowRegion>();
  checker->width = checker->height = 8;
  // The index i has the parity of its column, so adding the row i / 8 gives a checkerboard: index
  // 0 is see-through, 1 is solid, and 8, the start of the next row, is solid.
  for (int i = 0; i < 64; ++i) checker->solid.push_back(static_cast<uint8_t>(((i / 8) + i) & 1));
  for (int i = 0; i < 300; ++i) {
    const int w = 1 + static_cast<int>(next(90)), h = 1 + static_cast<int>(next(70));
    // Positions run from -10 to 649 and from -10 to 489, so some children hang over the edges of
    // the 640 by 480 form.
    const HWND c = Child(form, static_cast<int>(next(660)) - 10, static_cast<int>(next(500)) - 10, w, h);
    // The different divisors let the states overlap: child 38, for instance, is both hidden and
    // disabled.
    if (i % 7 == 3) ShowWindow(c, SW_HIDE);
    if (i % 11 == 5) EnableWindow(c, false);
    if (i % 13 == 2) SetWindowRgn(c, checker, false);
    kids.push_back(c);
  }
  // One child with many children of its own, and one that covers the form.
  const HWND box = Child(form, 300, 200, 200, 150);
  for (int i = 0; i < 50; ++i) Child(box, static_cast<int>(next(220)) - 10, static_cast<int>(next(170)) - 10, 12, 9);
  const HWND cover = Child(form, -5, -5, 700, 600);
  // New children start in front. Sent to the bottom, this one gets the points that its siblings
  // leave free.
  SetWindowPos(cover, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const HWND popup = Top(100, 100, 50, 50);
  auto agreeEverywhere = [&](const char* stage) {
    // Mismatches are counted and reported once per stage, since the grid has about 39,000 points.
    // It starts and ends outside the form, so misses are compared too.
    int differ = 0;
    for (int y = 0; y < 520; y += 3)
      for (int x = 10; x < 680; x += 3) differ += WindowFromPoint({x, y}) != NaiveWindowFromPoint({x, y});
    EXPECT_EQ(differ, 0) << stage;
  };
  agreeEverywhere("as made");
  // Moved, sized, raised, hidden, shown, destroyed: the lookup follows.
  for (int i = 0; i < 300; i += 5) {
    // i grows by 5, so i % 4 runs through 0, 1, 2, 3 and each kind of change hits 15 of the 60
    // children visited.
    switch (i % 4) {
      case 0: SetWindowPos(kids[i], 0, static_cast<int>(next(600)), static_cast<int>(next(400)), 30, 30, SWP_NOZORDER); break;
      case 1: SetWindowPos(kids[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); break;
      case 2: ShowWindow(kids[i], (GetWindowStyle(kids[i]) & WS_VISIBLE) ? SW_HIDE : SW_SHOW); break;
      // The dead handle stays in `kids`, but each index is visited once, so it is not used again.
      default: DestroyWindow(kids[i]); break;
    }
  }
  // The 50 children of box move with it, so anything the lookup remembers about their screen
  // positions has to follow.
  SetWindowPos(box, 0, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EnableWindow(popup, false);
  agreeEverywhere("after changes");
}

// ---- timers that watch the pointer ---------------------------------------------

// A tick that looks only at the pointer and the windows waits while neither
// moves, and ticks again, on its beat, after anything it could see changed.
TEST_F(WindowTest, APointerWatchingTimerWaitsUntilSomethingMoves) {
  struct Case {
    // `act` is done once the watching timer has gone to rest; `wakes` says whether that must bring
    // one more tick.
    const char* what;
    std::function<void(HWND form, HWND child)> act;
    bool wakes;
  };
  const std::vector<Case> cases = {
      {"nothing", [](HWND, HWND) {}, false},
      {"a key", [](HWND, HWND) { hl::PressKey('A'); }, false},
      {"another timer's tick", [](HWND, HWND) { SetTimer(0, 0, 10, nullptr); }, false},
      {"a pointer move", [](HWND, HWND) { hl::MovePointer(31, 30); }, true},
      {"a move to the same place", [](HWND, HWND) { hl::MovePointer(30, 30); }, true},
      {"a button", [](HWND, HWND) { hl::PressButton(VK_LBUTTON); }, true},
      {"a window moved", [](HWND, HWND c) { SetWindowPos(c, 0, 1, 1, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, true},
      {"a window sized", [](HWND, HWND c) { SetWindowPos(c, 0, 0, 0, 9, 9, SWP_NOMOVE | SWP_NOZORDER); }, true},
      {"a window hidden", [](HWND, HWND c) { ShowWindow(c, SW_HIDE); }, true},
      {"a window disabled", [](HWND, HWND c) { EnableWindow(c, false); }, true},
      {"a window made", [](HWND f, HWND) { Child(f, 0, 0, 5, 5); }, true},
      {"a window destroyed", [](HWND, HWND c) { DestroyWindow(c); }, true},
      {"no region again", [](HWND f, HWND) { SetWindowRgn(f, nullptr, true); }, false},
      {"a region", [](HWND f, HWND) {
         auto r = std::make_shared<WindowRegion>();
         r->width = r->height = 100;
         r->solid.assign(100 * 100, 1);
         SetWindowRgn(f, r, true);
       }, true},
      {"pixels redrawn", [](HWND f, HWND) { InvalidateRect(f, nullptr, true); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case expects ticks at 1 and 51, so the clock and all windows have to start afresh each
    // time.
    hl::ResetDesktop();
    const HWND form = Top(0, 0, 100, 100);
    const HWND child = Child(form, 50, 50, 20, 20);
    // The pointer is placed before the timers exist, so this move cannot count as a change. It
    // rests outside the child, which covers 50 to 69: changes to the child wake the timer even
    // when they are not under the pointer.
    hl::MovePointer(30, 30);
    std::vector<uint32_t> watching, plain;
    // The second argument marks the timer as one that watches the pointer. The returned id belongs
    // to no window, which is why KillTimer gets 0 as its window below.
    const uintptr_t w = SetComponentTimer(1, true, [&](HWND, uint32_t, uintptr_t, uint32_t t) { watching.push_back(t); });
    const uintptr_t p = SetComponentTimer(2, false, [&](HWND, uint32_t, uintptr_t, uint32_t t) { plain.push_back(t); });
    hl::Advance(50);
    // The first tick looks; the next could not differ, so it waits.
    EXPECT_EQ(watching, (std::vector<uint32_t>{1}));
    EXPECT_EQ(plain.size(), 25u);  // a timer that does not watch ticks on
    c.act(form, child);
    hl::Advance(50);
    // The change happens at 50 and the interval is 1 ms, so the woken timer ticks at 51 and then
    // rests again. The plain one, at 2 ms, reaches 25 ticks per 50 ms whatever was done.
    const std::vector<uint32_t> expected = c.wakes ? std::vector<uint32_t>{1, 51} : std::vector<uint32_t>{1};
    EXPECT_EQ(watching, expected);
    EXPECT_EQ(plain.size(), 50u);
    KillTimer(0, w);
    KillTimer(0, p);
  }
}

// A component timer ticks every millisecond; SetTimer keeps its shortest interval.
TEST_F(WindowTest, ComponentTimersTickAtOneMillisecondAndSetTimerAtTen) {
  std::vector<std::string> log;
  const auto record = [&log](const char* name) {
    return [&log, name](HWND, uint32_t, uintptr_t, uint32_t t) { log.push_back(name + std::string("@") + std::to_string(t)); };
  };
  const HWND w = Top(0, 0, 10, 10);
  // An interval of 0 is raised to 1 ms here, while the same 0 given to SetTimer becomes 10 ms.
  const uintptr_t component = SetComponentTimer(0, false, record("c"));
  SetTimer(0, 0, 0, record("s"));
  // A window's timer that watches the pointer: SetTimer's interval, and it waits once it has looked.
  SetPointerTimer(w, 5, 0, record("p"));
  hl::Advance(10);
  EXPECT_EQ(log, (std::vector<std::string>{"c@1", "c@2", "c@3", "c@4", "c@5", "c@6", "c@7", "c@8", "c@9", "c@10", "s@10",
                                           "p@10"}));
  EXPECT_TRUE(KillTimer(0, component));
  log.clear();
  // From 10 to 40 nothing moves, so p stays silent while s goes on.
  hl::Advance(30);
  EXPECT_EQ(log, (std::vector<std::string>{"s@20", "s@30", "s@40"}));
  hl::MovePointer(3, 3);
  hl::Advance(10);
  // The move came at 40 and the timer keeps its beat of 10 ms, so it looks again at 50. It follows
  // s at that time because it was set later.
  EXPECT_EQ(log.back(), "p@50");
  // A resting timer still exists and can be killed like any other.
  EXPECT_TRUE(KillTimer(w, 5));
}
