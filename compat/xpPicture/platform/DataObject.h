#pragma once
// Moved to xpPicture/platform/desktop/DataObject.h; this header forwards to it for one release.
#include "xpPicture/platform/desktop/DataObject.h"
