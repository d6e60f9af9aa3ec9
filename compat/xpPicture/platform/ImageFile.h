#pragma once
// Moved to xpPicture/platform/gdi/ImageFile.h; this header forwards to it for one release.
#include "xpPicture/platform/gdi/ImageFile.h"
