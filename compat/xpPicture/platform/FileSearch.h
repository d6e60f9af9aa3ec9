#pragma once
// Moved to xpPicture/platform/os/FileSearch.h; this header forwards to it for one release.
#include "xpPicture/platform/os/FileSearch.h"
