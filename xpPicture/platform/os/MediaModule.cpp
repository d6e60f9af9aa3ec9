// The media module, loaded with the first clip or sound.
#include "xpPicture/platform/os/ModuleLoader.h"
#include "xpPicture/platform/modules/media/MediaModule.h"

namespace xp::platform::media {

const ModuleTable* Module() noexcept {
  return LoadModuleOnce<ModuleTable>(kModuleFile, kModuleEntry, kModuleVersion, "clips and sounds do not play");
}

}  // namespace xp::platform::media
