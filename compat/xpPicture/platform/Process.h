#pragma once
// Moved to xpPicture/platform/os/Process.h; this header forwards to it for one release.
#include "xpPicture/platform/os/Process.h"
