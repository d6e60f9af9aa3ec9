// SPDX-License-Identifier: MIT
#pragma once
// The headless desktop's "tooltips_class32" windows, for tests and tools.
#include "xpPicture/platform/tooltips/TooltipWindow.h"

namespace xp::platform::headless {

// The tooltip behind a window of the class, or null.
TooltipWindow* FindTooltipWindow(HWND hwnd);

}  // namespace xp::platform::headless
