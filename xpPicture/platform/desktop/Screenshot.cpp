#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/gdi/ImageFile.h"

namespace xp::platform {

bool SaveScreenshot(HWND window, const std::string& path) {
  const Surface shot = CaptureWindow(window);
  return shot.width > 0 && shot.height > 0 && WritePng(shot, path);
}

}  // namespace xp::platform
