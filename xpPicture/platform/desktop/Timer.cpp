// The system timers of Timer.h on the desktop core's clock.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "xpPicture/platform/desktop/CoreState.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::platform {

using namespace desktop;
using namespace desktop::internal;

uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc) {
  State& s = S();
  if (hwnd && !Find(hwnd)) return 0;
  const uint32_t interval = std::max(elapse, USER_TIMER_MINIMUM);
  if (!hwnd && (idEvent == 0 || !s.timers.count({0, idEvent}))) idEvent = s.nextTimerId++;
  if (auto it = s.timers.find({hwnd, idEvent}); it != s.timers.end()) {
    TimerEntry& t = it->second;
    t.interval = interval;
    t.proc = std::move(proc);
    t.due = Clock() + interval;
    t.seq = s.timerSeq++;
    Wake();
    return hwnd ? (idEvent ? idEvent : 1) : idEvent;
  }
  s.timers.emplace(std::pair{hwnd, idEvent},
                   TimerEntry{hwnd, idEvent, interval, std::move(proc), Clock() + interval, s.timerSeq++});
  Wake();
  return hwnd ? (idEvent ? idEvent : 1) : idEvent;
}

bool KillTimer(HWND hwnd, uintptr_t idEvent) {
  State& s = S();
  const bool killed = s.timers.erase({hwnd, idEvent}) != 0;
  Wake();
  return killed;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(Clock()); }

}  // namespace xp::platform
