#pragma once
// Moved to xpPicture/platform/os/Shell.h; this header forwards to it for one release.
#include "xpPicture/platform/os/Shell.h"
