#pragma once
// The pictures of the About box, drawn in code for this library: the
// background (which fixes the window's size), the product title, the help
// button and the hand pointer.
#include <cstdint>

#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdi/Surface.h"

namespace xp::about {

inline constexpr int32_t kBackgroundWidth = 420;
inline constexpr int32_t kBackgroundHeight = 260;
// Where the title sits on the background; its picture carries that part of
// the background behind the letters.
inline constexpr int32_t kTitleLeft = 16;
inline constexpr int32_t kTitleTop = 14;
inline constexpr int32_t kHelpSize = 24;
inline constexpr int32_t kHandSize = 32;
// The pixel of the hand picture that is not part of the hand.
inline constexpr uint32_t kHandMaskColor = 0x00FF00FF;
inline constexpr int32_t kHandHotX = 5;
inline constexpr int32_t kHandHotY = 0;

platform::Surface BackgroundSurface();
platform::Surface TitleSurface();
platform::Surface HelpSurface();
platform::Surface HandSurface();

platform::PictureRef BackgroundPicture();
platform::PictureRef TitlePicture();
platform::PictureRef HelpPicture();
platform::PictureRef HandPicture();

}  // namespace xp::about
