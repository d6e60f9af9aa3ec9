#pragma once
// Moved to xpPicture/media/TimerProc.h; this header forwards to it for one release.
#include "xpPicture/media/TimerProc.h"
