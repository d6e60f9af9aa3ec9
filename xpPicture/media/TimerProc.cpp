/*
 * Looks up the live player by event id and kills its timer before playGif, since killing
 * afterwards would cancel the one just set.
 */
#include "xpPicture/media/TimerProc.h"

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/media/ctlGif.h"

namespace xp::basPicture {

void TimerProc(platform::HWND hwnd, uint32_t /*uMsg*/, uintptr_t idEvent, uint32_t /*dwTime*/) {
  Procedure p("TimerProc", kKindModule, "basPicture");
  ctlGif* player = nullptr;
  XP_STEP(p, player = ctlGif::FromEventId(idEvent));
  if (player == nullptr) return;
  XP_STEP(p, player->Site().KillTimer(hwnd, player->TimerID()));
  XP_STEP(p, player->playGif());
}

}  // namespace xp::basPicture
