#pragma once
// Between the parts of the headless desktop.
#include "xpPicture/platform/Surface.h"

namespace xp::platform::headless {

// Every visible window as the screen shows it.
Surface ComposeScreen();

}  // namespace xp::platform::headless
