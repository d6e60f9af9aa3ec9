#pragma once
// Moved to xpPicture/platform/framework/Framework.h; this header forwards to it for one release.
#include "xpPicture/platform/framework/Framework.h"
