// The desktop core: windows, input routing, timers and the message loop in
// memory, the same for every backend. The backend gives the clock, shows the
// windows (or not) and feeds input in through DesktopCore.h.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "xpPicture/platform/desktop/CoreState.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::platform {
namespace desktop {
using namespace internal;
#pragma GCC visibility push(hidden)
namespace internal {

State& S() {
  static State s = [] {
    State st;
    st.classes["OmbrixWindow"] = DefWindowProcA;
    return st;
  }();
  return s;
}

// GetDC of a window draws into the window's own pixels.
[[maybe_unused]] const bool g_resolverSet = [] {
  SetWindowSurfaceResolver([](HWND h) { return GetWindowSurface(h); });
  return true;
}();

Win* Find(HWND h) {
  if (h == 0) return nullptr;
  auto it = S().windows.find(h);
  return it == S().windows.end() ? nullptr : &it->second;
}

Backend& B() { return S().backend ? *S().backend : *S().defaultBackend; }
uint64_t Clock() { return B().Now(); }
void Wake() { B().Wake(); }

void Arm(TimerEntry& t, uint64_t due) {
  t.due = due;
  S().dueOrder.emplace(due, t.seq, TimerKey{t.hwnd, t.id});
}

void Disarm(TimerEntry& t) {
  State& s = S();
  if (t.parked) {
    s.parked.erase({t.hwnd, t.id});
    t.parked = false;
  } else {
    s.dueOrder.erase({t.due, t.seq, TimerKey{t.hwnd, t.id}});
  }
}

// Something that a pointer-watching tick looks at changed: the timers that
// wait tick again, on their own beat.
void Moved() {
  State& s = S();
  ++s.moves;
  if (s.parked.empty()) return;
  const uint64_t now = Clock();
  for (const TimerKey& key : s.parked) {
    TimerEntry& t = s.timers.at(key);
    t.parked = false;
    uint64_t due = t.due;
    if (due <= now) due += ((now - due) / t.interval + 1) * t.interval;
    Arm(t, due);
  }
  s.parked.clear();
  Wake();
}

// Windows came, went, moved, changed their order, shape or state.
void LayoutChanged() {
  ++S().layout;
  ++S().invalidations;  // a window shown or made may want painting
  Moved();
}

std::vector<HWND>& Siblings(const Win& w) {
  if (w.child) return Find(w.parent)->children;
  return S().topLevel;
}

void InsertTop(std::vector<HWND>& list, HWND h, bool topmost) {
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
  auto pos = list.begin();
  if (!topmost)
    while (pos != list.end() && Find(*pos) && (Find(*pos)->exStyle & WS_EX_TOPMOST)) ++pos;
  list.insert(pos, h);
}

bool Contains(const RECT& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

RECT ScreenRect(const Win& w) {
  RECT r = w.rect;
  if (w.child) {
    const Win* p = Find(w.parent);
    if (p) {
      const RECT pr = ScreenRect(*p);
      r.left += pr.left;
      r.right += pr.left;
      r.top += pr.top;
      r.bottom += pr.top;
    }
  }
  return r;
}

// What a window covers changed on the screen: its top-level window repaints
// that area when a presenter shows it.
void MarkDirty(HWND h) {
  if (!B().Presents()) return;
  Win* w = Find(h);
  if (!w) return;
  HWND root = h;
  Win* top = w;
  while (top && top->child) {
    root = top->parent;
    top = Find(root);
  }
  if (!top) return;
  const RECT wr = ScreenRect(*w), tr = ScreenRect(*top);
  const RECT r{wr.left - tr.left, wr.top - tr.top, wr.right - tr.left, wr.bottom - tr.top};
  if (r.right <= r.left || r.bottom <= r.top) return;
  auto& d = top->dirty;
  for (const RECT& o : d)
    if (o.left <= r.left && o.top <= r.top && o.right >= r.right && o.bottom >= r.bottom) return;
  // A few rectangles, then one around them all.
  if (d.size() >= 16) {
    RECT& u = d.front();
    for (const RECT& o : d) u = {std::min(u.left, o.left), std::min(u.top, o.top), std::max(u.right, o.right),
                                 std::max(u.bottom, o.bottom)};
    d.resize(1);
    u = {std::min(u.left, r.left), std::min(u.top, r.top), std::max(u.right, r.right), std::max(u.bottom, r.bottom)};
  } else {
    d.push_back(r);
  }
  Wake();
}

// A window's pixels are made when first drawn or asked for, not when the
// window is made or sized: an off-screen window of a large picture box that
// nobody composes costs no memory.
void EnsureSurface(Win& w) {
  const int32_t width = std::max(0, w.rect.right - w.rect.left);
  const int32_t height = std::max(0, w.rect.bottom - w.rect.top);
  if (!w.surface || w.surface->width != width || w.surface->height != height) {
    w.surface = std::make_shared<Surface>(width, height, 0x00FFFFFF);
    w.invalid = true;
    ++S().invalidations;
  }
}

// The pixels of the old size are of no more use; the next use makes new ones.
void DropSurface(Win& w) {
  w.surface.reset();
  w.invalid = true;
  ++S().invalidations;
}

LPARAM PackPoint(int32_t x, int32_t y) {
  return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                             (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

}  // namespace internal
#pragma GCC visibility pop

WPARAM ModifierBits() {
  State& s = S();
  WPARAM bits = 0;
  if (s.keyDown[VK_LBUTTON]) bits |= MK_LBUTTON;
  if (s.keyDown[VK_RBUTTON]) bits |= MK_RBUTTON;
  if (s.keyDown[VK_MBUTTON]) bits |= MK_MBUTTON;
  if (s.keyDown[VK_SHIFT]) bits |= MK_SHIFT;
  if (s.keyDown[VK_CONTROL]) bits |= MK_CONTROL;
  return bits;
}

#pragma GCC visibility push(hidden)
namespace internal {

LRESULT Dispatch(HWND h, uint32_t msg, WPARAM wp, LPARAM lp) {
  Win* w = Find(h);
  if (!w) return 0;
  if (!w->watchers.empty()) {
    // Copies: a watcher may remove itself or the window.
    std::vector<MessageWatcher> watchers;
    for (auto& [id, fn] : w->watchers) watchers.push_back(fn);
    for (auto& fn : watchers) fn(h, msg, wp, lp);
    w = Find(h);
    if (!w) return 0;
  }
  WNDPROC proc = w->proc;
  return proc ? proc(h, msg, wp, lp) : DefWindowProcA(h, msg, wp, lp);
}

}  // namespace internal
#pragma GCC visibility pop

void Pump() {
  State& s = S();
  while (!s.queue.empty()) {
    const Msg m = s.queue.front();
    s.queue.pop_front();
    Dispatch(m.hwnd, m.msg, m.wParam, m.lParam);
  }
}

#pragma GCC visibility push(hidden)
namespace internal {

}  // namespace internal

namespace {

constexpr size_t kIndexFrom = 32;  // children; below that a look at each is cheaper
constexpr int32_t kIndexCells = 64;  // per side, at most

void BuildIndex(Win& parent) {
  auto& index = parent.index;
  if (!index) index = std::make_unique<ChildIndex>();
  ChildIndex& ix = *index;
  ix.layout = S().layout;
  ix.cells.clear();
  bool any = false;
  RECT area{0, 0, 0, 0};
  for (HWND c : parent.children) {
    const Win* cw = Find(c);
    if (!cw || cw->rect.right <= cw->rect.left || cw->rect.bottom <= cw->rect.top) continue;
    area = any ? RECT{std::min(area.left, cw->rect.left), std::min(area.top, cw->rect.top),
                      std::max(area.right, cw->rect.right), std::max(area.bottom, cw->rect.bottom)}
               : cw->rect;
    any = true;
  }
  ix.area = area;
  const int64_t span = std::max<int64_t>(int64_t{area.right} - area.left, int64_t{area.bottom} - area.top);
  ix.cell = static_cast<int32_t>(std::max<int64_t>(16, (span + kIndexCells - 1) / kIndexCells));
  ix.cols = any ? static_cast<int32_t>((int64_t{area.right} - area.left + ix.cell - 1) / ix.cell) : 0;
  ix.rows = any ? static_cast<int32_t>((int64_t{area.bottom} - area.top + ix.cell - 1) / ix.cell) : 0;
  ix.cells.resize(static_cast<size_t>(ix.cols) * static_cast<size_t>(ix.rows));
  for (uint32_t i = 0; i < parent.children.size(); ++i) {
    const Win* cw = Find(parent.children[i]);
    if (!cw || cw->rect.right <= cw->rect.left || cw->rect.bottom <= cw->rect.top) continue;
    const RECT& r = cw->rect;
    const int32_t x0 = static_cast<int32_t>((int64_t{r.left} - area.left) / ix.cell);
    const int32_t x1 = static_cast<int32_t>((int64_t{r.right} - 1 - area.left) / ix.cell);
    const int32_t y0 = static_cast<int32_t>((int64_t{r.top} - area.top) / ix.cell);
    const int32_t y1 = static_cast<int32_t>((int64_t{r.bottom} - 1 - area.top) / ix.cell);
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) ix.cells[static_cast<size_t>(y) * ix.cols + x].push_back(i);
  }
}

// The children that may lie under a point of the parent's client area,
// top-most first, each given to `each` until it says false: all of them
// for a parent of a few, else those of the point's cell.
template <class F>
void ForChildrenAt(Win& parent, int32_t x, int32_t y, F&& each) {
  if (parent.children.size() < kIndexFrom) {
    for (HWND c : parent.children)
      if (!each(c)) return;
    return;
  }
  if (!parent.index || parent.index->layout != S().layout) BuildIndex(parent);
  const ChildIndex& ix = *parent.index;
  if (x < ix.area.left || y < ix.area.top || x >= ix.area.right || y >= ix.area.bottom) return;
  const size_t cell = static_cast<size_t>((int64_t{y} - ix.area.top) / ix.cell) * ix.cols +
                      static_cast<size_t>((int64_t{x} - ix.area.left) / ix.cell);
  for (uint32_t i : ix.cells[cell])
    if (!each(parent.children[i])) return;
}

}  // namespace

namespace internal {

HWND HitTest(POINT pt, bool forInput) {
  State& s = S();
  // The hidden popups (a tooltip window per control) are passed over once
  // per change of the layout, not at every look.
  if (s.shownTopsLayout != s.layout) {
    s.shownTops.clear();
    for (HWND top : s.topLevel)
      if (const Win* w = Find(top); w && w->visible) s.shownTops.push_back(top);
    s.shownTopsLayout = s.layout;
  }
  for (HWND top : s.shownTops) {
    const Win* w = Find(top);
    if (!w || !w->visible || (w->exStyle & WS_EX_TRANSPARENT)) continue;
    const RECT r = ScreenRect(*w);
    if (!Contains(r, pt.x, pt.y)) continue;
    if (w->region && !w->region->Solid(pt.x - r.left, pt.y - r.top)) continue;
    if (!w->enabled) {
      if (forInput) return 0;
      continue;
    }
    HWND found = top;
    RECT at = r;  // the found window's rectangle on the screen
    bool descend = true;
    while (descend) {
      descend = false;
      Win* parent = Find(found);
      const RECT pr = at;
      ForChildrenAt(*parent, pt.x - pr.left, pt.y - pr.top, [&](HWND c) {
        const Win* cw = Find(c);
        if (!cw || !cw->visible || (cw->exStyle & WS_EX_TRANSPARENT)) return true;
        const RECT cr{pr.left + cw->rect.left, pr.top + cw->rect.top, pr.left + cw->rect.right,
                      pr.top + cw->rect.bottom};
        if (!Contains(cr, pt.x, pt.y)) return true;
        if (cw->region && !cw->region->Solid(pt.x - cr.left, pt.y - cr.top)) return true;
        if (!cw->enabled) return false;  // a disabled child leaves the point to its parent
        found = c;
        at = cr;
        descend = true;
        return false;
      });
    }
    return found;

  }
  return 0;
}

void Post(HWND h, uint32_t msg, WPARAM wp, LPARAM lp) {
  S().queue.push_back({h, msg, wp, lp});
  Wake();
}

void SendPointer(uint32_t msg) {
  State& s = S();
  const HWND target = s.capture ? s.capture : HitTest(s.pointer, true);
  if (!target) return;
  const RECT r = ScreenRect(*Find(target));
  const LPARAM at = PackPoint(s.pointer.x - r.left, s.pointer.y - r.top);
  // The window under the pointer sets its shape (not while one holds the capture).
  if (msg == WM_MOUSEMOVE && !s.capture && Dispatch(target, WM_SETCURSOR, target, at) == 0) SetPointerShape(0, nullptr);
  if (!Find(target)) return;
  Post(target, msg, ModifierBits(), at);
  Pump();
}

void DestroyTree(HWND h) {
  Win* w = Find(h);
  if (!w) return;
  Dispatch(h, WM_DESTROY, 0, 0);
  w = Find(h);
  if (!w) return;
  const std::vector<HWND> kids = w->children;
  for (HWND c : kids) DestroyTree(c);
  // Owned popups go with their owner, oldest first.
  w = Find(h);
  const std::vector<HWND> owned = w ? std::vector<HWND>(w->owned.begin(), w->owned.end()) : std::vector<HWND>();
  for (HWND o : owned) DestroyTree(o);
  Dispatch(h, WM_NCDESTROY, 0, 0);
  w = Find(h);
  if (!w) return;
  State& s = S();
  auto& sib = Siblings(*w);
  // children go first to last, so each is found at once
  if (auto at = std::find(sib.begin(), sib.end(), h); at != sib.end()) sib.erase(at);
  if (Win* owner = w->child ? nullptr : Find(w->parent)) owner->owned.erase(h);
  for (auto t = s.timers.lower_bound({h, 0}), end = s.timers.upper_bound({h, UINTPTR_MAX}); t != end;) {
    Disarm(t->second);
    t = s.timers.erase(t);
  }
  s.queue.erase(std::remove_if(s.queue.begin(), s.queue.end(), [h](const Msg& m) { return m.hwnd == h; }),
                s.queue.end());
  if (s.capture == h) s.capture = 0;
  if (s.focus == h) s.focus = 0;
  s.windows.erase(h);
  LayoutChanged();
}

void DrawWindow(HWND h, Surface& screen, RECT clip, int32_t originX, int32_t originY);

}  // namespace internal
#pragma GCC visibility pop

// ---- the backends' side -----------------------------------------------------

void SetDefaultBackend(Backend* backend) { S().defaultBackend = backend; }
Backend* SetBackend(Backend* backend) { return std::exchange(S().backend, backend); }
Backend& CurrentBackend() { return B(); }

void Reset(int32_t width, int32_t height) {
  // A reset drops everything without messages: the objects that owned the
  // windows may be gone already.
  State& s = S();
  s.windows.clear();
  s.topLevel.clear();
  s.queue.clear();
  s.timers.clear();
  s.dueOrder.clear();
  s.parked.clear();
  ++s.layout;
  ++s.moves;
  s.pointer = {0, 0};
  s.capture = s.focus = 0;
  s.pointerShape = 0;
  s.pointerIcon.reset();
  std::memset(s.keyDown, 0, sizeof s.keyDown);
  ResetKeyState();
  SetScreen(width, height, TwipsPerPixelX());
}

void SetScreen(int32_t width, int32_t height, int32_t twipsPerPixel) {
  State& s = S();
  s.screenWidth = width;
  s.screenHeight = height;
  SetScreenTwipsPerPixel(twipsPerPixel);
  SetScreenSize(width, height);
}

bool RunTimers(uint64_t until, const std::function<void(uint64_t)>& reach, const std::function<bool()>& yield) {
  State& s = S();
  for (;;) {
    Pump();
    if (s.dueOrder.empty()) break;
    const auto first = s.dueOrder.begin();
    const auto [due, seq, key] = *first;
    if (due > until) break;
    if (yield && yield()) {
      Pump();
      return true;
    }
    s.dueOrder.erase(first);
    TimerEntry& next = s.timers.at(key);
    // Nothing that the tick looks at has moved since its last one, and the
    // pointer cannot move unseen: it waits for a move instead of ticking.
    if (next.watchesPointer && next.seen == s.moves && B().PointerKnown()) {
      next.parked = true;
      s.parked.insert(key);
      continue;
    }
    if (reach) reach(due);
    const uint64_t now = Clock();
    // A clock that ran past several ticks gives one, as the system's timers do.
    Arm(next, due + next.interval > now ? due + next.interval : now + next.interval);
    next.seen = s.moves;
    const HWND hwnd = next.hwnd;
    const uintptr_t id = next.id;
    const TIMERPROC proc = next.proc;
    if (proc)
      proc(hwnd, WM_TIMER, id, static_cast<uint32_t>(now));
    else
      Dispatch(hwnd, WM_TIMER, id, 0);
  }
  Pump();
  return false;
}

bool NextTimerDue(uint64_t* due) {
  const State& s = S();
  if (s.dueOrder.empty()) return false;
  if (due) *due = std::get<0>(*s.dueOrder.begin());
  return true;
}

void PointerMayHaveMoved() { Moved(); }

void PointerTo(int32_t x, int32_t y) {
  S().pointer = {x, y};
  Moved();
  SendPointer(WM_MOUSEMOVE);
}

#pragma GCC visibility push(hidden)
namespace internal {
uint32_t DownMessage(int32_t button) {
  return button == VK_RBUTTON ? WM_RBUTTONDOWN : button == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
}
uint32_t UpMessage(int32_t button) {
  return button == VK_RBUTTON ? WM_RBUTTONUP : button == VK_MBUTTON ? WM_MBUTTONUP : WM_LBUTTONUP;
}
bool IsButton(int32_t b) { return b == VK_LBUTTON || b == VK_RBUTTON || b == VK_MBUTTON; }
}  // namespace internal
#pragma GCC visibility pop

void SetButton(int32_t button, bool down) {
  if (!IsButton(button)) return;
  S().keyDown[button] = down;
  NotifyKeyState(button, down);
  Moved();
  SendPointer(down ? DownMessage(button) : UpMessage(button));
}

void DoubleClick() {
  S().keyDown[VK_LBUTTON] = true;
  Moved();
  NotifyKeyState(VK_LBUTTON, true);
  SendPointer(WM_LBUTTONDBLCLK);
}

// A key goes down or up: the key state, then the focus window hears of it.
void SetKey(int32_t vkey, bool down) {
  State& s = S();
  const int k = vkey & 0xFF;
  s.keyDown[k] = down;
  NotifyKeyState(k, down);
  if (s.focus) {
    Post(s.focus, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(k), 1);
    Pump();
  }
}

void TypeChar(int32_t ch) {
  State& s = S();
  if (ch >= 0 && s.focus) {
    Post(s.focus, WM_CHAR, static_cast<WPARAM>(ch), 1);
    Pump();
  }
}

POINT Pointer() { return S().pointer; }
bool IsKeyDown(int32_t vkey) { return S().keyDown[vkey & 0xFF]; }

int32_t VirtualKeyFromName(std::string_view name) {
  const std::string n = rt::Upper(name);
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) return n[0];
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F') {
    int k = 0;
    for (size_t i = 1; i < n.size(); ++i) {
      if (n[i] < '0' || n[i] > '9') return 0;
      k = k * 10 + (n[i] - '0');
    }
    return (k >= 1 && k <= 24) ? 0x6F + k : 0;
  }
  static const std::pair<const char*, int32_t> kNames[] = {
      {"ENTER", 13}, {"RETURN", 13}, {"ESCAPE", 27}, {"ESC", 27},   {"SPACE", 32}, {"TAB", 9},
      {"BACKSPACE", 8}, {"BACK", 8}, {"DELETE", 0x2E}, {"DEL", 0x2E}, {"SHIFT", VK_SHIFT}, {"CTRL", VK_CONTROL}, {"CONTROL", VK_CONTROL}, {"ALT", VK_MENU},
      {"LEFT", 0x25}, {"UP", 0x26},   {"RIGHT", 0x27}, {"DOWN", 0x28}};
  for (const auto& [text, code] : kNames)
    if (n == text) return code;
  return 0;
}

bool DeliverOle(OleEvent event, int32_t x, int32_t y, std::vector<rt::Variant>& args, HWND window) {
  const HWND target = window ? window : HitTest({x, y}, true);
  Win* w = Find(target);
  if (!w) return false;
  const RECT r = ScreenRect(*w);
  OleNotification n{event, std::move(args), x - r.left, y - r.top};
  Pump();
  const LRESULT taken = Dispatch(target, WM_OLENOTIFY, 0, reinterpret_cast<LPARAM>(&n));
  args = std::move(n.args);
  return taken != 0;
}

bool TakesDrops(int32_t x, int32_t y) {
  const HWND target = HitTest({x, y}, true);
  const Win* w = Find(target);
  if (!w) return false;
  const RECT r = ScreenRect(*w);
  return Dispatch(target, WM_OLEDROPMODE, 0, PackPoint(x - r.left, y - r.top)) == 1;
}

int16_t PointerShape() { return S().pointerShape; }
PictureRef PointerIcon() { return S().pointerIcon; }

size_t PendingMessages() { return S().queue.size(); }

// ---- composition -----------------------------------------------------------

#pragma GCC visibility push(hidden)
namespace internal {

RECT Intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Sends WM_PAINT to an invalid window; false when the window went.
bool PaintIfInvalid(HWND h) {
  Win* w = Find(h);
  if (!w) return false;
  EnsureSurface(*w);
  if (w->invalid) {
    w->invalid = false;
    MarkDirty(h);
    Dispatch(h, WM_PAINT, 0, 0);
    if (Win* after = Find(h)) EnsureSurface(*after);  // the painting may have sized the window
  }
  return Find(h) != nullptr;
}

// Paints the invalid windows of a visible tree, parents first.
void PaintTree(HWND h) {
  const Win* w = Find(h);
  if (!w || !w->visible || !PaintIfInvalid(h)) return;
  const std::vector<HWND> kids = Find(h)->children;
  for (HWND c : kids) PaintTree(c);
}

void DrawWindow(HWND h, Surface& screen, RECT clip, int32_t originX, int32_t originY) {
  Win* w = Find(h);
  if (!w || !w->visible) return;
  if (!PaintIfInvalid(h)) return;
  w = Find(h);
  RECT r = ScreenRect(*w);
  r.left -= originX;
  r.right -= originX;
  r.top -= originY;
  r.bottom -= originY;
  const RECT area = Intersect(Intersect(r, clip), RECT{0, 0, screen.width, screen.height});
  const Surface& src = *w->surface;
  const WindowRegion* region = w->region.get();
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int32_t sy = y - r.top;
    if (sy < 0 || sy >= src.height) continue;
    const uint32_t* in = src.Row(sy);
    uint32_t* out = screen.Row(y);
    for (int32_t x = area.left; x < area.right; ++x) {
      const int32_t sx = x - r.left;
      if (sx < 0 || sx >= src.width) continue;
      if (region && !region->Solid(sx, sy)) continue;
      out[x] = in[sx];
    }
  }
  const std::vector<HWND> kids = w->children;
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) DrawWindow(*it, screen, area, originX, originY);
}

}  // namespace internal
#pragma GCC visibility pop

Surface ComposeScreen() {
  State& s = S();
  Surface screen(s.screenWidth, s.screenHeight, PixelFromColorRef(0x00A56E3A));
  const std::vector<HWND> tops = s.topLevel;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    DrawWindow(*it, screen, RECT{0, 0, s.screenWidth, s.screenHeight}, 0, 0);
  return screen;
}

std::vector<RECT> PresentWindow(HWND top, Surface& target) {
  // A tree is walked for windows to paint only when one may have become
  // invalid since the last pass (a form of thousands of controls is
  // presented after every timer run).
  Win* w = Find(top);
  if (w && w->paintedAt != S().invalidations) {
    const uint64_t at = S().invalidations;
    PaintTree(top);
    if ((w = Find(top))) w->paintedAt = at;
  }
  if (!w || w->child) return {};
  const RECT r = ScreenRect(*w);
  const int32_t width = r.right - r.left, height = r.bottom - r.top;
  if (target.width != width || target.height != height) {
    target = Surface(width, height, PixelFromColorRef(0x00A56E3A));
    w->dirty.assign(1, RECT{0, 0, width, height});
  }
  std::vector<RECT> dirty;
  for (const RECT& d : std::exchange(w->dirty, {})) {
    const RECT c = Intersect(d, RECT{0, 0, width, height});
    if (c.right > c.left && c.bottom > c.top) dirty.push_back(c);
  }
  for (const RECT& d : dirty) DrawWindow(top, target, d, r.left, r.top);
  return dirty;
}

}  // namespace desktop

}  // namespace xp::platform
