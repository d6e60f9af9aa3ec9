#pragma once
// Moved to xpPicture/platform/gdi/Picture.h; this header forwards to it for one release.
#include "xpPicture/platform/gdi/Picture.h"
