#pragma once
// The desktop core's own state, shared by its parts (Core.cpp: the backends'
// side and composition; Window.cpp, Timer.cpp, Desktop.cpp: the functions of
// Window.h, Timer.h and Desktop.h). Nothing outside desktop/ includes this.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/desktop/DesktopCore.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/desktop/Window.h"

#pragma GCC visibility push(hidden)

namespace xp::platform::desktop::internal {

// Where the children of a window with many of them lie: a grid over their
// rectangles, so that finding the one under a point looks at the few in its
// cell instead of every child. Made again after any change of the layout.
struct ChildIndex {
  uint64_t layout = UINT64_MAX;
  int32_t cell = 1, cols = 0, rows = 0;
  RECT area{0, 0, 0, 0};                     // in the parent's client area
  std::vector<std::vector<uint32_t>> cells;  // places in `children`, top-most first
};

struct Win {
  HWND handle = 0;
  std::string className;
  std::string text;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  HWND parent = 0;  // child: parent; otherwise owner
  bool child = false;
  RECT rect{0, 0, 0, 0};  // in the parent's client area, or on the screen
  bool visible = false;
  bool enabled = true;
  bool invalid = true;
  WNDPROC proc;
  std::vector<HWND> children;  // top-most first
  std::set<HWND> owned;        // the popups it owns, oldest first
  std::map<uintptr_t, MessageWatcher> watchers;
  SurfaceRef surface;
  WindowRegionRef region;
  std::vector<RECT> dirty;  // top-level: what a presenter repaints, in its pixels
  std::unique_ptr<ChildIndex> index;
  uint64_t paintedAt = UINT64_MAX;  // top-level: `invalidations` at its last painting pass
};

using TimerKey = std::pair<HWND, uintptr_t>;

struct TimerEntry {
  HWND hwnd;
  uintptr_t id;
  uint32_t interval;
  TIMERPROC proc;
  uint64_t due;
  uint64_t seq;
  bool watchesPointer = false;
  bool parked = false;         // waits for something to move instead of ticking
  uint64_t seen = UINT64_MAX;  // the moves its last tick saw
};

struct Msg {
  HWND hwnd;
  uint32_t msg;
  WPARAM wParam;
  LPARAM lParam;
};

struct State {
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  std::map<HWND, Win> windows;
  std::vector<HWND> topLevel;  // top-most first
  HWND nextHandle = 0x10010;
  HWND capture = 0;
  HWND focus = 0;
  POINT pointer{0, 0};
  bool keyDown[256] = {};  // for the key bits of messages; Input.h keeps the asynchronous state
  std::deque<Msg> queue;
  // by window and id, so that setting, killing and a window's end find
  // their timers at once among many
  std::map<TimerKey, TimerEntry> timers;
  // The armed timers in the order they tick: by due time, then by when
  // they were set. A run takes the first, never looks at the others.
  std::set<std::tuple<uint64_t, uint64_t, TimerKey>> dueOrder;
  std::set<TimerKey> parked;
  uint64_t timerSeq = 0;
  // Counters of change: `moves` counts whatever a tick that watches the
  // pointer may look at (the pointer, the windows, their pixels), `layout`
  // whatever hit-testing looks at.
  uint64_t moves = 0;
  uint64_t layout = 0;
  uint64_t invalidations = 0;  // windows made invalid (and what may hide one that is)
  std::vector<HWND> shownTops;  // the visible ones of topLevel, as of `shownTopsLayout`
  uint64_t shownTopsLayout = UINT64_MAX;
  uintptr_t nextTimerId = 0x7E00;
  std::map<std::string, WNDPROC> classes;
  Backend* backend = nullptr;
  Backend* defaultBackend = nullptr;  // the headless one, set when the library loads
  int16_t pointerShape = 0;
  PictureRef pointerIcon;
};

State& S();
Win* Find(HWND h);
Backend& B();
uint64_t Clock();
void Wake();
// Timers into and out of the due order (or the parked ones).
void Arm(TimerEntry& t, uint64_t due);
void Disarm(TimerEntry& t);
// Something that a pointer-watching tick looks at changed: the timers that
// wait tick again, on their own beat.
void Moved();
// Windows came, went, moved, changed their order, shape or state.
void LayoutChanged();
std::vector<HWND>& Siblings(const Win& w);
void InsertTop(std::vector<HWND>& list, HWND h, bool topmost);
RECT ScreenRect(const Win& w);
// What a window covers changed on the screen: its top-level window repaints
// that area when a presenter shows it.
void MarkDirty(HWND h);
void EnsureSurface(Win& w);
void DropSurface(Win& w);
LPARAM PackPoint(int32_t x, int32_t y);
LRESULT Dispatch(HWND h, uint32_t msg, WPARAM wp, LPARAM lp);
// The window that takes the pointer at a screen point. For input a disabled
// top-level window refuses the point instead of passing it on.
HWND HitTest(POINT pt, bool forInput);
void Post(HWND h, uint32_t msg, WPARAM wp, LPARAM lp);
void DestroyTree(HWND h);
// Sends WM_PAINT to an invalid window; false when the window went.
bool PaintIfInvalid(HWND h);

}  // namespace xp::platform::desktop::internal

#pragma GCC visibility pop
