#pragma once
// What the parts of the Qt backend offer each other. Each part keeps its own
// state:
//   QtIntegration.cpp  start and stop, the event loops, the clock and the
//                      core's timers, message boxes, quitting
//   QtScreen.cpp       the display to open and the screen the core uses
//   QtWindow.cpp       the native window that mirrors one top-level window
//   QtPresenter.cpp    which native windows show what, and hosting in widgets
//   QtInput.cpp        pointer and keys from the native windows into the core
//   QtDrag.cpp         drag and drop into the native windows
// Only the backend's own files include this.
#include <cstdint>
#include <string>

#include "xpPicture/platform/desktop/DesktopCore.h"
#include "xpPicture/platform/desktop/Window.h"

class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMouseEvent;
class QPointF;
class QScreen;

#pragma GCC visibility push(hidden)

namespace xp::platform::qt::internal {

namespace core = xp::platform::desktop;

class MirrorWindow;

// ---- integration
bool Running();
bool QuitAsked();
// The core's next timer, armed on the real clock.
void ArmTimer();

// ---- screen
// Qt gives up on a platform it cannot open by ending the process: the
// display is tried here first.
bool DisplayReachable(std::string* why);
// The primary screen, or null with the reason in `why`.
QScreen* PrimaryScreen(std::string* why);
// The core's screen takes the size and density of `screen`.
void ApplyScreen(QScreen& screen);

// ---- presenter
// Schedules one presentation pass for the next turn of the event loop.
void Schedule();
// One presentation pass: every top-level window as the core has it.
void Sync();
bool Syncing();
// Closes every native window and forgets every hosting.
void StopPresenting();
// Lets go of every native window without touching it: the connection to
// the display is gone and the process is ending.
void AbandonPresenting();

// ---- input
// Whether global pointer positions are to be had (not where the compositor withholds them).
void UseGlobalPositions(bool use);
// Whether the X server's own pointer positions correct Qt's rounded ones (at a scale).
void WatchNativePositions(bool watch);
// The core's point of the drag move or drop being handled, at `local` of the window.
POINT DragPoint(MirrorWindow& w, const QPointF& local);
// Where the pointer is when the native windows no longer see it.
void CursorPos(POINT& point);
// Whether the native windows tell of every move (the pointer is over them,
// or the compositor keeps its position to itself anyway).
bool PointerKnown();
void PointerEntered();
void PointerLeft();
void MouseMove(MirrorWindow& w, const QMouseEvent& e);
void MousePress(MirrorWindow& w, const QMouseEvent& e);
void MouseDoubleClick(MirrorWindow& w, const QMouseEvent& e);
void MouseRelease(MirrorWindow& w, const QMouseEvent& e);
void KeyPress(const QKeyEvent& e);
void KeyRelease(const QKeyEvent& e);

// ---- drag and drop; `state` is 0 on entering, 2 while moving over
void DragEnter(MirrorWindow& w, QDragEnterEvent& e);
void DragOver(MirrorWindow& w, QDragMoveEvent& e, int16_t state);
void LeaveDrag(MirrorWindow& w);
void Drop(MirrorWindow& w, QDropEvent& e);

}  // namespace xp::platform::qt::internal

#pragma GCC visibility pop
