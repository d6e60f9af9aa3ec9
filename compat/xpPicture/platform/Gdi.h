#pragma once
// Moved to xpPicture/platform/gdi/Gdi.h; this header forwards to it for one release.
#include "xpPicture/platform/gdi/Gdi.h"
