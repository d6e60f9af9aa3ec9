#pragma once
// Moved to xpPicture/platform/os/Audio.h; this header forwards to it for one release.
#include "xpPicture/platform/os/Audio.h"
