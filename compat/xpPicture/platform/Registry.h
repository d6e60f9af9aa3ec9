#pragma once
// Moved to xpPicture/platform/os/Registry.h; this header forwards to it for one release.
#include "xpPicture/platform/os/Registry.h"
