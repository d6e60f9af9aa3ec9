#pragma once
// Moved to xpPicture/platform/framework/PropertyBag.h; this header forwards to it for one release.
#include "xpPicture/platform/framework/PropertyBag.h"
