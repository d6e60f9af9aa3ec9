#pragma once
// Moved to xpPicture/platform/desktop/Timer.h; this header forwards to it for one release.
#include "xpPicture/platform/desktop/Timer.h"
