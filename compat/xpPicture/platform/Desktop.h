#pragma once
// Moved to xpPicture/platform/desktop/Desktop.h; this header forwards to it for one release.
#include "xpPicture/platform/desktop/Desktop.h"
