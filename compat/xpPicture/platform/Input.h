#pragma once
// Moved to xpPicture/platform/desktop/Input.h; this header forwards to it for one release.
#include "xpPicture/platform/desktop/Input.h"
