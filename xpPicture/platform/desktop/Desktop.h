#pragma once
// What the framework needs of the desktop it runs on, whichever backend that is.
#include <cstdint>
#include <functional>
#include <string>

#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdi/Surface.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/os/Files.h"

namespace xp::platform {

// The screen in pixels.
int32_t ScreenWidth();
int32_t ScreenHeight();
// Twips per pixel: TwipsPerPixelX and TwipsPerPixelY of Gdi.h, which the
// desktop sets with its screen.

// The application's instance handle (never 0).
uint32_t AppInstance();

// Delivers what is waiting in the message loop (posted messages and input),
// one at a time, and returns. Timer ticks come as the desktop's clock runs.
void DoEvents();

// Runs a modal loop for `window` until `done` gives true. A notification
// arriving inside it runs to its end inside the loop. On the headless desktop
// the loop is driven by its modal driver; without one it returns at once and
// the window stays modal until it is hidden.
void RunModalLoop(HWND window, const std::function<bool()>& done);

// The pointer's shape, as a window sets it when the pointer is over it:
// MousePointer's numbers (0 the default, 1 to 15 the standard shapes, 99 the
// picture `icon`).
void SetPointerShape(int16_t shape, PictureRef icon);

// The windows as a person sees them: `window` with its children (0: the
// whole screen with every visible top-level window and popup).
Surface CaptureWindow(HWND window);
// As a PNG file; false when it cannot be written (nothing is left behind),
// with what went wrong in `fault` when it is not null.
bool SaveScreenshot(HWND window, const std::string& path, FileFault* fault = nullptr);

}  // namespace xp::platform
