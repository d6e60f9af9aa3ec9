#pragma once
// System timers of user32. They tick on the desktop's clock and arrive
// through the message loop, one at a time; an interval below the platform's
// shortest (10 ms) ticks at the shortest.
#include <cstdint>
#include <functional>

#include "xpPicture/platform/desktop/Window.h"

namespace xp::platform {

inline constexpr uint32_t USER_TIMER_MINIMUM = 10;

// Called with the window, WM_TIMER, the event id and the tick count.
using TIMERPROC = std::function<void(HWND, uint32_t, uintptr_t, uint32_t)>;

// With a window: the timer is (window, idEvent); setting it again replaces
// it, and the result is idEvent (0 for a window that does not exist). Without
// a window: idEvent is ignored and a new id is returned. Without a callback
// the window gets WM_TIMER with the id in wParam.
uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc);
bool KillTimer(HWND hwnd, uintptr_t idEvent);

// Milliseconds of the desktop's clock.
uint32_t GetTickCount();

}  // namespace xp::platform
