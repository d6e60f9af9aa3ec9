#pragma once
// Moved to xpPicture/platform/framework/FormFile.h; this header forwards to it for one release.
#include "xpPicture/platform/framework/FormFile.h"
