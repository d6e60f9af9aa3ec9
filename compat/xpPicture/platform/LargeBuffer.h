#pragma once
// Moved to xpPicture/platform/os/LargeBuffer.h; this header forwards to it for one release.
#include "xpPicture/platform/os/LargeBuffer.h"
