// Device contexts over framework pixels need the software GDI; until it is
// merged these raise "not supported". Removed with the merge.
#include "xpPicture/platform/Framework.h"

namespace xp::platform {

HDC PictureBox::hDC() { rt::Raise(rt::errNotSupported); }
HDC UserControl::hDC() { rt::Raise(rt::errNotSupported); }

}  // namespace xp::platform
