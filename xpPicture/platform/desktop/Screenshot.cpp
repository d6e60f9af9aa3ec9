#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/gdi/ImageFile.h"

namespace xp::platform {

bool SaveScreenshot(HWND window, const std::string& path, FileFault* fault) {
  const Surface shot = CaptureWindow(window);
  if (shot.width <= 0 || shot.height <= 0) {
    if (fault) *fault = FileFault::kOther;
    return false;
  }
  return WritePng(shot, path, fault);
}

}  // namespace xp::platform
