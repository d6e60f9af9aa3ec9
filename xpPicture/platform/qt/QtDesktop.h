#pragma once
// The Qt 6 desktop: the desktop core's top-level windows shown as native
// windows, on the real clock, with real input. Only programs (the tool,
// applications, tests) include this; the library sees Desktop.h, Window.h
// and Timer.h and does not know which desktop runs.
#include <cstdint>
#include <functional>
#include <string>

#include "xpPicture/platform/desktop/Window.h"

class QWidget;

namespace xp::platform::qt {

// Starts the desktop on Qt's platform (QT_QPA_PLATFORM, else the display of
// the session): the screen is the primary screen, message boxes become real
// ones. False, with the reason in `why`, when there is no display to show
// windows on; nothing is started then. Starting twice is harmless.
bool StartDesktop(std::string* why);
// Closes every native window and puts the headless desktop back.
void StopDesktop();
bool DesktopRunning();

// Runs the real event loop until `done` gives true, Quit is asked for or
// `milliseconds` have passed (0: no limit). True unless Quit ended it.
bool RunEventLoop(const std::function<bool()>& done, uint32_t milliseconds = 0);
// Makes every running loop return (modal ones included); later loops return at once.
void Quit();
// True once Quit was asked for, or a signal came (even before the loop has seen it).
bool QuitRequested();
// SIGINT and SIGTERM ask for Quit, until the desktop stops and puts their
// handlers back. The handler never blocks, however many come.
void QuitOnSignals();

// The native window that shows a top-level window, or null (for tests and
// for programs that place the window themselves).
QWidget* NativeWindow(HWND window);

// Shows a top-level window inside `host` (a widget of the application)
// instead of as a window of its own: the window keeps the host's place on
// the screen and its size, shows while both are visible, and the host's
// input reaches it through the core's routing as any native window's does.
// A null host gives the window back its own native window. The host must
// outlive the hosting or end it first.
void HostWindow(HWND window, QWidget* host);

}  // namespace xp::platform::qt
