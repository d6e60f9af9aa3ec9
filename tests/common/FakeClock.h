// SPDX-License-Identifier: MIT
#pragma once
// The timer scan shared by the fake clocks of the media tests.
#include <cstdint>

namespace mediatest {

// The timer of `timers` (a map whose values have a `due` time) that falls
// due first, at or before `end`; timers.end() when none does. Ties go to the
// first in the map's order.
template <class Timers>
auto NextDue(Timers& timers, uint32_t end) {
  auto next = timers.end();
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->second.due <= end && (next == timers.end() || it->second.due < next->second.due)) next = it;
  return next;
}

}  // namespace mediatest
