#pragma once
// The desktop's "tooltips_class32" windows.
#include "xpPicture/platform/tooltips/TooltipWindow.h"

namespace xp::platform {

// The tooltip behind a window of the class, or null.
TooltipWindow* FindTooltipWindow(HWND hwnd);

}  // namespace xp::platform
