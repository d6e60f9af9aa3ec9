#pragma once
// The timer callback of the GIF players: a procedure of basPicture (errors
// name it there) that lives beside the players it drives.
#include <cstdint>

#include "xpPicture/platform/gdi/Gdi.h"

namespace xp::basPicture {

// A one-shot frame timer has fired: the player that the event id names
// kills it and plays its next frame. An id of no live player does nothing.
void TimerProc(platform::HWND hwnd, uint32_t uMsg, uintptr_t idEvent, uint32_t dwTime);

}  // namespace xp::basPicture
