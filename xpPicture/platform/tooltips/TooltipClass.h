#pragma once
// The window class "tooltips_class32" on the desktop core, for every
// backend (InitCommonControls in CommCtrl.h registers it).
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/tooltips/TooltipWindow.h"

namespace xp::platform {

// The tooltip behind a window of the class, or null.
TooltipWindow* FindTooltipWindow(HWND hwnd);

}  // namespace xp::platform
