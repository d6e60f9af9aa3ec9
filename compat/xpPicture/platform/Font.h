#pragma once
// Moved to xpPicture/platform/gdi/Font.h; this header forwards to it for one release.
#include "xpPicture/platform/gdi/Font.h"
