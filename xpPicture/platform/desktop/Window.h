#pragma once
// The window functions of user32 that the library and the framework use,
// with the semantics of the real functions where the system relies on them.
// Handles are 32-bit numbers, 0 is none. Every backend implements these; the
// headless desktop keeps the windows in memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/desktop/Input.h"
#include "xpPicture/platform/gdi/Surface.h"

namespace xp::platform {

using HWND = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct POINT {
  int32_t x, y;
};

// Messages.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_ENABLE = 0x000A;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;
// The window under the pointer sets the pointer's shape (SetPointerShape);
// lParam: the client point. A window that does not answer 1 gets the default.
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
// OLE drag-and-drop notification for a window: lParam points to an OleNotification.
inline constexpr uint32_t WM_OLENOTIFY = 0x8001;
// Whether what lies under the client point in lParam takes drops: 1 (OLEDropMode manual) or 0.
inline constexpr uint32_t WM_OLEDROPMODE = 0x8002;
// The width in pixels of the frame the window's owner draws along its edges
// (a control's border): what is shown in the window goes inside it. 0 by default.
inline constexpr uint32_t WM_FRAMEWIDTH = 0x8003;

// Key state bits of mouse messages (wParam).
inline constexpr WPARAM MK_LBUTTON = 0x01;
inline constexpr WPARAM MK_RBUTTON = 0x02;
inline constexpr WPARAM MK_SHIFT = 0x04;
inline constexpr WPARAM MK_CONTROL = 0x08;
inline constexpr WPARAM MK_MBUTTON = 0x10;

// Virtual keys (the buttons and F1 are in Input.h, with GetAsyncKeyState).
inline constexpr int32_t VK_SHIFT = 0x10;
inline constexpr int32_t VK_CONTROL = 0x11;
inline constexpr int32_t VK_MENU = 0x12;

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000u;
inline constexpr uint32_t WS_CHILD = 0x40000000u;
inline constexpr uint32_t WS_VISIBLE = 0x10000000u;
inline constexpr uint32_t WS_DISABLED = 0x08000000u;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008u;
// The pointer passes through the window (hit tests go to what lies below).
inline constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020u;

// ShowWindow.
inline constexpr int32_t SW_HIDE = 0;
inline constexpr int32_t SW_SHOW = 5;
inline constexpr int32_t SW_SHOWNA = 8;

// SetWindowPos.
inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = 1;
inline constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;
inline constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr uint32_t SWP_HIDEWINDOW = 0x0080;

// A window procedure. Messages a procedure does not handle go to DefWindowProcA.
using WNDPROC = std::function<LRESULT(HWND, uint32_t, WPARAM, LPARAM)>;

// Window classes by name; a window gets its class's procedure, which
// SetWindowProc may replace per window. "OmbrixWindow" is registered from the
// start with DefWindowProcA.
bool RegisterWindowClass(const char* className, WNDPROC proc);
bool IsWindowClass(const char* className);

// `parent` is the parent of a WS_CHILD window (x, y in its client area) and
// the owner of any other (x, y on the screen; an owner that is no window is
// ignored). WM_CREATE is sent with the style in wParam and `param` in lParam;
// a result of -1 refuses the window. 0 for an unknown class or a missing parent.
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* windowName, uint32_t style, int32_t x,
                     int32_t y, int32_t width, int32_t height, HWND parent, uint32_t menu, uint32_t instance,
                     void* param);
// Destroys the window, its children and the windows it owns (each gets
// WM_DESTROY, parents before children).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);
LRESULT DefWindowProcA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);
// Queued: delivered by the message loop, one at a time.
bool PostMessageA(HWND hwnd, uint32_t msg, WPARAM wParam, LPARAM lParam);

// Watches a window's messages before its procedure gets them (what a tooltip
// does to its tools). A window keeps one watcher per id; an empty function
// removes it.
using MessageWatcher = std::function<void(HWND, uint32_t, WPARAM, LPARAM)>;
void WatchWindowMessages(HWND hwnd, uintptr_t watcherId, MessageWatcher watcher);

std::string GetClassNameA(HWND hwnd);
bool SetWindowTextA(HWND hwnd, const std::string& text);
std::string GetWindowTextA(HWND hwnd);
uint32_t GetWindowStyle(HWND hwnd);
uint32_t GetWindowExStyle(HWND hwnd);

// Parent of a child window, owner of another; 0 for none.
HWND GetParent(HWND hwnd);
// The top-level window that contains the window (itself for a top-level one).
HWND GetRootWindow(HWND hwnd);
// Children in z-order, the top-most first.
std::vector<HWND> GetChildWindows(HWND hwnd);
// Top-level windows in z-order, the top-most first.
std::vector<HWND> GetTopLevelWindows();

bool ShowWindow(HWND hwnd, int32_t cmd);
// The window and every ancestor visible.
bool IsWindowVisible(HWND hwnd);
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
// Position relative to the parent's client area (child) or the screen.
bool MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint);
bool SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags);

// Screen rectangle; the client area is the whole window (frames are drawn by
// the windows' owners).
bool GetWindowRect(HWND hwnd, RECT* rect);
bool GetClientRect(HWND hwnd, RECT* rect);
bool ClientToScreen(HWND hwnd, POINT* point);
bool ScreenToClient(HWND hwnd, POINT* point);

// The shape of a window: `solid` holds width x height bytes, non-zero where
// the window is there; outside the region's extent the window is see-through.
// None (the default) is the whole rectangle. See-through parts are not drawn
// and let the pointer through.
struct WindowRegion {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> solid;
  bool Solid(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height && solid[static_cast<size_t>(y) * width + x] != 0;
  }
};
using WindowRegionRef = std::shared_ptr<const WindowRegion>;
bool SetWindowRgn(HWND hwnd, WindowRegionRef region, bool redraw);
WindowRegionRef GetWindowRgn(HWND hwnd);

// The pointer in screen pixels.
bool GetCursorPos(POINT* point);
// The deepest visible, enabled window whose solid part lies under the point;
// hidden windows, see-through parts and WS_EX_TRANSPARENT windows are passed
// over, and a disabled child leaves the point to its parent. 0 for the bare desktop.
HWND WindowFromPoint(POINT point);

// Pointer capture: every pointer message goes to this window until released.
HWND SetCapture(HWND hwnd);
bool ReleaseCapture();
HWND GetCapture();

// Keyboard focus: key messages go to this window.
HWND SetFocus(HWND hwnd);
HWND GetFocus();

// Painting: a window's pixels are its own (window-sized, kept between paints).
// InvalidateRect marks it for WM_PAINT, which UpdateWindow or the next
// screenshot sends. GetDC(hwnd) (Gdi.h) draws into these pixels.
SurfaceRef GetWindowSurface(HWND hwnd);
bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase);
bool UpdateWindow(HWND hwnd);

}  // namespace xp::platform
