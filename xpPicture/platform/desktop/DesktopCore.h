// SPDX-License-Identifier: MIT
#pragma once
// The seam between the one desktop core and its backends. The core is the
// window manager (window tree, z-order, hit-testing with see-through
// regions, capture, focus, timers, the message queue, composition) and
// implements Window.h, Timer.h and Desktop.h for every backend; a backend
// gives it a clock, a presenter and input. Only backends include this.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdi/Surface.h"
#include "xpPicture/platform/desktop/Window.h"

namespace xp::platform::desktop {

class Backend {
 public:
  virtual ~Backend() = default;
  // The clock, in milliseconds.
  virtual uint64_t Now() = 0;
  // True when native windows mirror the top-level windows: the core then
  // keeps, per top-level window, the rectangles that need repainting.
  virtual bool Presents() const { return false; }
  // Something happened that the backend may act on: a message was posted, a
  // window, its pixels, the pointer's shape or a timer changed. Called often.
  virtual void Wake() {}
  // GetCursorPos: where the pointer is; `point` holds where input put it last
  // (a backend that sees the real pointer outside its windows corrects it).
  virtual void CursorPos(POINT& point) { (void)point; }
  // Whether input tells of every move of the pointer (it is over our own
  // windows, or only input moves it): ticks that watch the pointer may then
  // wait for a move instead of asking where it is. A backend that cannot
  // say lets them tick.
  virtual bool PointerKnown() { return false; }
  // DoEvents: takes in the native events that are waiting.
  virtual void ProcessEvents() {}
  // The modal loop of RunModalLoop (the queue has been emptied before).
  virtual void RunModalLoop(HWND window, const std::function<bool()>& done) = 0;
};

// The backend in place while no other is set. The headless backend puts
// itself here when the library is loaded, before any window can exist.
void SetDefaultBackend(Backend* backend);

// Installs a backend; null puts back the default one. Returns the previous.
Backend* SetBackend(Backend* backend);
Backend& CurrentBackend();

// Drops every window and timer without a message, empties the queue, puts
// the pointer at (0, 0) with no button or key down and sets the screen.
void Reset(int32_t width, int32_t height);
// The screen's size in pixels and its twips per pixel (15 at 96 dots per inch).
void SetScreen(int32_t width, int32_t height, int32_t twipsPerPixel);

// The message loop: delivers what waits, one at a time.
void Pump();
size_t PendingMessages();
// Runs every tick due up to `until` in time order; `reach` hears each
// tick's due time before the tick runs (a virtual clock moves to it). When
// `yield` says true before a tick, the run stops there and gives true: the
// rest is still due (the backend lets input and signals in first).
bool RunTimers(uint64_t until, const std::function<void(uint64_t due)>& reach = {},
               const std::function<bool()>& yield = {});
// The earliest due time of any timer that ticks; false when there is none
// (timers that wait for the pointer to move do not count).
bool NextTimerDue(uint64_t* due);
// The pointer may have moved without input telling (it left our windows, or
// came back): the timers that wait for a move tick again.
void PointerMayHaveMoved();

// Input, each delivered at once. Pointer messages go to the window under
// the pointer or to the one holding the capture; keys to the focus.
void PointerTo(int32_t x, int32_t y);
void SetButton(int32_t button, bool down);  // VK_LBUTTON, VK_RBUTTON, VK_MBUTTON
// The second press of a double click of the left button (instead of its press).
void DoubleClick();
void SetKey(int32_t vkey, bool down);
void TypeChar(int32_t ch);
POINT Pointer();
bool IsKeyDown(int32_t vkey);
WPARAM ModifierBits();
// OLE drag and drop at a screen point (see HeadlessDesktop.h).
bool DeliverOle(OleEvent event, int32_t x, int32_t y, std::vector<rt::Variant>& args, HWND window);
// Whether what lies under a screen point takes drops (OLEDropMode manual).
bool TakesDrops(int32_t x, int32_t y);
// The one table of key names: the virtual key of a name as scripts write it, 0 for none.
int32_t VirtualKeyFromName(std::string_view name);

// The pointer's shape as the window under it last set it.
int16_t PointerShape();
PictureRef PointerIcon();

// The visible top-level windows, top-most first (GetTopLevelWindows has
// the hidden ones too: a tooltip window per control).
std::vector<HWND> ShownTopLevelWindows();

// Composition: every visible window as the screen shows it.
Surface ComposeScreen();
// For a presenter: paints what is invalid in the top-level window's tree,
// draws what changed since the last call into `target` (the window's size,
// kept by the presenter between calls) and returns those rectangles in the
// window's pixels. A window with nothing changed costs nothing.
std::vector<RECT> PresentWindow(HWND top, Surface& target);

}  // namespace xp::platform::desktop
