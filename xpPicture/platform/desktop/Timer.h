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

// The timer of a timer component (the framework's Timer): it ticks at the
// desktop's resolution, 1 ms, not at SetTimer's shortest interval. Kill it
// with KillTimer(0, id). With `watchesPointer` the callback looks at nothing
// but the pointer and the windows: while neither has moved since its last
// tick, a tick cannot differ from that one, and the timer waits, without
// ticking, until something moves.
inline constexpr uint32_t kTimerResolution = 1;
uintptr_t SetComponentTimer(uint32_t elapse, bool watchesPointer, TIMERPROC proc);
// SetTimer for a tick that looks only at the pointer and the windows: it
// waits, as above, while neither moves.
uintptr_t SetPointerTimer(HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc);

// Milliseconds of the desktop's clock.
uint32_t GetTickCount();

}  // namespace xp::platform
