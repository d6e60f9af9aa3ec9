#include "RealDesktop.h"

#if OMBRIX_HAVE_QT
#include "xpPicture/platform/qt/QtDesktop.h"
#endif

namespace ombrix {

#if OMBRIX_HAVE_QT
bool StartRealDesktop(std::string* why) {
  if (!xp::platform::qt::StartDesktop(why)) return false;
  xp::platform::qt::QuitOnSignals();
  return true;
}
void StopRealDesktop() { xp::platform::qt::StopDesktop(); }
bool RunRealDesktop(const std::function<bool()>& done, uint32_t milliseconds) {
  return xp::platform::qt::RunEventLoop(done, milliseconds);
}
#else
bool StartRealDesktop(std::string* why) {
  if (why) *why = "this ombrix was built without a desktop backend (-DOMBRIX_QT=OFF)";
  return false;
}
void StopRealDesktop() {}
bool RunRealDesktop(const std::function<bool()>&, uint32_t) { return false; }
#endif

}  // namespace ombrix
