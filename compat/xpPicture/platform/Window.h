#pragma once
// Moved to xpPicture/platform/desktop/Window.h; this header forwards to it for one release.
#include "xpPicture/platform/desktop/Window.h"
