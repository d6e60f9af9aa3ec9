#pragma once
// Moved to xpPicture/platform/gdi/Surface.h; this header forwards to it for one release.
#include "xpPicture/platform/gdi/Surface.h"
