#pragma once
// Moved to xpPicture/platform/os/TextFile.h; this header forwards to it for one release.
#include "xpPicture/platform/os/TextFile.h"
