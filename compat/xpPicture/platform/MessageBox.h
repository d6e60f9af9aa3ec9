#pragma once
// Moved to xpPicture/platform/os/MessageBox.h; this header forwards to it for one release.
#include "xpPicture/platform/os/MessageBox.h"
