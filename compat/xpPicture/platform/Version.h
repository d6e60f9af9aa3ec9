#pragma once
// Moved to xpPicture/platform/os/Version.h; this header forwards to it for one release.
#include "xpPicture/platform/os/Version.h"
