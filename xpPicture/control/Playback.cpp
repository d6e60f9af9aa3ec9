// What the control hands to playback and to the information window.
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Procedure.h"

namespace xp {

// The information window and the playback classes are wired here as they
// arrive; until then the members report that the action is not supported.
void xpPicture::About() {
  Procedure p("About", kKindControl, kModule);
  XP_STEP(p, rt::Raise(rt::errActionNotSupported));
}

rt::ObjectRef xpPicture::GetMultiMedia() {
  rt::ObjectRef result;
  Procedure p("MultiMedia", kKindControl, kModule);
  XP_STEP_R(p, result, rt::Raise(rt::errActionNotSupported));
  return cMultiMedia;
}

ctlGif* xpPicture::GetGif() { return nullptr; }

}  // namespace xp
