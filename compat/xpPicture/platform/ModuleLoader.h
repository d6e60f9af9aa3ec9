#pragma once
// Moved to xpPicture/platform/os/ModuleLoader.h; this header forwards to it for one release.
#include "xpPicture/platform/os/ModuleLoader.h"
