#pragma once
// Moved to xpPicture/platform/os/Files.h; this header forwards to it for one release.
#include "xpPicture/platform/os/Files.h"
