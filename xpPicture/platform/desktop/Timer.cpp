// The system timers of Timer.h on the desktop core's clock.
#include <algorithm>
#include <utility>

#include "xpPicture/platform/desktop/CoreState.h"

namespace xp::platform {

using namespace desktop;
using namespace desktop::internal;

namespace {

uintptr_t SetTimerOf(HWND hwnd, uintptr_t idEvent, uint32_t interval, bool watchesPointer, TIMERPROC proc) {
  State& s = S();
  if (hwnd && !Find(hwnd)) return 0;
  if (!hwnd && (idEvent == 0 || !s.timers.count({0, idEvent}))) idEvent = s.nextTimerId++;
  auto it = s.timers.find({hwnd, idEvent});
  if (it != s.timers.end())
    Disarm(it->second);
  else
    it = s.timers.emplace(TimerKey{hwnd, idEvent}, TimerEntry{hwnd, idEvent, 0, {}, 0, 0}).first;
  TimerEntry& t = it->second;
  t.interval = interval;
  t.proc = std::move(proc);
  t.seq = s.timerSeq++;
  t.watchesPointer = watchesPointer;
  t.seen = UINT64_MAX;
  Arm(t, Clock() + interval);
  Wake();
  return hwnd ? (idEvent ? idEvent : 1) : idEvent;
}

}  // namespace

uintptr_t SetTimer(HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc) {
  return SetTimerOf(hwnd, idEvent, std::max(elapse, USER_TIMER_MINIMUM), false, std::move(proc));
}

uintptr_t SetPointerTimer(HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc) {
  return SetTimerOf(hwnd, idEvent, std::max(elapse, USER_TIMER_MINIMUM), true, std::move(proc));
}

uintptr_t SetComponentTimer(uint32_t elapse, bool watchesPointer, TIMERPROC proc) {
  return SetTimerOf(0, 0, std::max(elapse, kTimerResolution), watchesPointer, std::move(proc));
}

bool KillTimer(HWND hwnd, uintptr_t idEvent) {
  State& s = S();
  const auto it = s.timers.find({hwnd, idEvent});
  if (it == s.timers.end()) return false;
  Disarm(it->second);
  s.timers.erase(it);
  Wake();
  return true;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(Clock()); }

}  // namespace xp::platform
