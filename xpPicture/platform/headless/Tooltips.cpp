/*
 * Forwards the headless tooltip lookup to the platform's own, adding nothing to it.
 */
#include "xpPicture/platform/headless/Tooltips.h"

#include "xpPicture/platform/tooltips/TooltipClass.h"

namespace xp::platform::headless {

TooltipWindow* FindTooltipWindow(HWND hwnd) { return platform::FindTooltipWindow(hwnd); }

}  // namespace xp::platform::headless
