// The window functions of Window.h on the desktop core's window tree.
#include <algorithm>
#include <utility>

#include "xpPicture/platform/desktop/CoreState.h"

namespace xp::platform {

using namespace desktop;
using namespace desktop::internal;

bool RegisterWindowClass(const char* className, WNDPROC proc) {
  if (!className || !*className) return false;
  S().classes[className] = proc ? std::move(proc) : WNDPROC(DefWindowProcA);
  return true;
}

bool IsWindowClass(const char* className) { return className && S().classes.count(className) != 0; }

HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, uint32_t, uint32_t, void* param) {
  State& s = S();
  auto cls = s.classes.find(className ? className : "");
  if (cls == s.classes.end()) return 0;
  const bool child = (style & WS_CHILD) != 0;
  if (child && !Find(parent)) return 0;
  if (!child && !Find(parent)) parent = 0;
  const HWND h = s.nextHandle++;
  Win& w = s.windows[h];
  w.handle = h;
  w.className = className;
  w.text = windowName ? windowName : "";
  w.style = style & ~(WS_VISIBLE | WS_DISABLED);
  w.exStyle = exStyle;
  w.parent = parent;
  w.child = child;
  w.rect = {x, y, x + std::max(0, width), y + std::max(0, height)};
  w.enabled = (style & WS_DISABLED) == 0;
  w.proc = cls->second;
  DropSurface(w);
  InsertTop(child ? Find(parent)->children : s.topLevel, h, (exStyle & WS_EX_TOPMOST) != 0);
  if (!child && parent) Find(parent)->owned.insert(h);
  LayoutChanged();
  if (Dispatch(h, WM_CREATE, style, reinterpret_cast<LPARAM>(param)) == -1) {
    DestroyWindow(h);
    return 0;
  }
  if (style & WS_VISIBLE) ShowWindow(h, SW_SHOW);
  Wake();
  return h;
}

BOOL DestroyWindow(HWND hwnd) {
  if (!Find(hwnd)) return 0;
  if (Find(hwnd)->child) MarkDirty(hwnd);
  DestroyTree(hwnd);
  Wake();
  return 1;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr ? 1 : 0; }

WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc) {
  Win* w = Find(hwnd);
  if (!w) return {};
  return std::exchange(w->proc, std::move(proc));
}

LRESULT DefWindowProcA(HWND, uint32_t, WPARAM, LPARAM) { return 0; }

LRESULT SendMessageA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return Dispatch(hwnd, msg, wParam, lParam);
}

bool PostMessageA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  if (!Find(hwnd)) return false;
  Post(hwnd, msg, wParam, lParam);
  return true;
}

void WatchWindowMessages(HWND hwnd, uintptr_t watcherId, MessageWatcher watcher) {
  Win* w = Find(hwnd);
  if (!w) return;
  if (watcher)
    w->watchers[watcherId] = std::move(watcher);
  else
    w->watchers.erase(watcherId);
}

std::string GetClassNameA(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w ? w->className : std::string();
}

bool SetWindowTextA(HWND hwnd, const std::string& text) {
  Win* w = Find(hwnd);
  if (!w) return false;
  w->text = text;
  Wake();
  return true;
}

std::string GetWindowTextA(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w ? w->text : std::string();
}

uint32_t GetWindowStyle(HWND hwnd) {
  const Win* w = Find(hwnd);
  if (!w) return 0;
  return w->style | (w->visible ? WS_VISIBLE : 0) | (w->enabled ? 0 : WS_DISABLED);
}

uint32_t GetWindowExStyle(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w ? w->exStyle : 0;
}

HWND GetParent(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w ? w->parent : 0;
}

HWND GetRootWindow(HWND hwnd) {
  const Win* w = Find(hwnd);
  while (w && w->child) {
    hwnd = w->parent;
    w = Find(hwnd);
  }
  return w ? hwnd : 0;
}

std::vector<HWND> GetChildWindows(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w ? w->children : std::vector<HWND>{};
}

std::vector<HWND> GetTopLevelWindows() { return S().topLevel; }

bool ShowWindow(HWND hwnd, int32_t cmd) {
  Win* w = Find(hwnd);
  if (!w) return false;
  const bool was = w->visible;
  const bool show = cmd != SW_HIDE;
  if (was != show) {
    w->visible = show;
    LayoutChanged();
    if (w->child) MarkDirty(hwnd);
    Dispatch(hwnd, WM_SHOWWINDOW, show ? 1 : 0, 0);
    w = Find(hwnd);
    if (w && !show && S().capture == hwnd) S().capture = 0;
    Wake();
  }
  return was;
}

bool IsWindowVisible(HWND hwnd) {
  const Win* w = Find(hwnd);
  while (w) {
    if (!w->visible) return false;
    if (!w->child) return true;
    w = Find(w->parent);
  }
  return false;
}

bool EnableWindow(HWND hwnd, bool enable) {
  Win* w = Find(hwnd);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  if (w->enabled != enable) {
    w->enabled = enable;
    LayoutChanged();
    if (!enable && S().capture == hwnd) S().capture = 0;
    Dispatch(hwnd, WM_ENABLE, enable ? 1 : 0, 0);
    Wake();
  }
  return wasDisabled;
}

bool IsWindowEnabled(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w && w->enabled;
}

bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags) {
  Win* w = Find(hwnd);
  if (!w) return false;
  RECT r = w->rect;
  if (!(flags & SWP_NOMOVE)) {
    const int32_t width = r.right - r.left, height = r.bottom - r.top;
    r = {x, y, x + width, y + height};
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  const bool moved = r.left != w->rect.left || r.top != w->rect.top;
  const bool sized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                     (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
  // What a child covered before and covers after is shown again.
  if (w->child) MarkDirty(hwnd);
  w->rect = r;
  LayoutChanged();
  if (sized) DropSurface(*w);
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    auto& sib = Siblings(*w);
    if (insertAfter == HWND_BOTTOM) {
      sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
      sib.push_back(hwnd);
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
      InsertTop(sib, hwnd, (w->exStyle & WS_EX_TOPMOST) != 0);
    } else if (std::find(sib.begin(), sib.end(), insertAfter) != sib.end() && insertAfter != hwnd) {
      sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
      sib.insert(std::find(sib.begin(), sib.end(), insertAfter) + 1, hwnd);
    }
  }
  if (Find(hwnd)->child || sized) MarkDirty(hwnd);
  Wake();
  if (moved) Dispatch(hwnd, WM_MOVE, 0, PackPoint(r.left, r.top));
  if (sized && Find(hwnd)) Dispatch(hwnd, WM_SIZE, 0, PackPoint(r.right - r.left, r.bottom - r.top));
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return true;
}

bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool) {
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool GetWindowRect(HWND hwnd, RECT* rect) {
  const Win* w = Find(hwnd);
  if (!w || !rect) return false;
  *rect = ScreenRect(*w);
  return true;
}

bool GetClientRect(HWND hwnd, RECT* rect) {
  const Win* w = Find(hwnd);
  if (!w || !rect) return false;
  *rect = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return true;
}

bool ClientToScreen(HWND hwnd, POINT* point) {
  const Win* w = Find(hwnd);
  if (!w || !point) return false;
  const RECT r = ScreenRect(*w);
  point->x += r.left;
  point->y += r.top;
  return true;
}

bool ScreenToClient(HWND hwnd, POINT* point) {
  const Win* w = Find(hwnd);
  if (!w || !point) return false;
  const RECT r = ScreenRect(*w);
  point->x -= r.left;
  point->y -= r.top;
  return true;
}

bool SetWindowRgn(HWND hwnd, WindowRegionRef region, bool) {
  Win* w = Find(hwnd);
  if (!w) return false;
  if (region && region->solid.size() != static_cast<size_t>(region->width) * static_cast<size_t>(region->height))
    return false;
  w->region = std::move(region);
  LayoutChanged();
  MarkDirty(hwnd);
  Wake();
  return true;
}

WindowRegionRef GetWindowRgn(HWND hwnd) {
  const Win* w = Find(hwnd);
  return w ? w->region : nullptr;
}

bool GetCursorPos(POINT* point) {
  if (!point) return false;
  *point = S().pointer;
  B().CursorPos(*point);
  return true;
}

HWND WindowFromPoint(POINT point) { return HitTest(point, false); }

HWND SetCapture(HWND hwnd) {
  State& s = S();
  const HWND previous = s.capture;
  if (!Find(hwnd)) return previous;
  s.capture = hwnd;
  if (previous && previous != hwnd) Dispatch(previous, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(hwnd));
  return previous;
}

bool ReleaseCapture() {
  State& s = S();
  const HWND previous = s.capture;
  s.capture = 0;
  if (previous) Dispatch(previous, WM_CAPTURECHANGED, 0, 0);
  return true;
}

HWND GetCapture() { return S().capture; }

HWND SetFocus(HWND hwnd) {
  State& s = S();
  const HWND previous = s.focus;
  if (hwnd && !Find(hwnd)) return 0;
  if (previous == hwnd) return previous;
  s.focus = hwnd;
  if (previous) Dispatch(previous, WM_KILLFOCUS, hwnd, 0);
  if (hwnd) Dispatch(hwnd, WM_SETFOCUS, previous, 0);
  return previous;
}

HWND GetFocus() { return S().focus; }

SurfaceRef GetWindowSurface(HWND hwnd) {
  Win* w = Find(hwnd);
  if (!w) return nullptr;
  EnsureSurface(*w);
  // Whoever takes the pixels may draw into them.
  MarkDirty(hwnd);
  Moved();
  return w->surface;
}

bool InvalidateRect(HWND hwnd, const RECT*, bool) {
  Win* w = Find(hwnd);
  if (!w) return false;
  w->invalid = true;
  ++S().invalidations;
  Moved();
  Wake();
  return true;
}

bool UpdateWindow(HWND hwnd) { return PaintIfInvalid(hwnd); }

}  // namespace xp::platform
