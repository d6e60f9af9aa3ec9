// The images module, loaded with the first GIF read or PNG file written.
#include "xpPicture/platform/os/ModuleLoader.h"
#include "xpPicture/platform/modules/images/ImagesModule.h"

namespace xp::platform::images {

const ModuleTable* Module() noexcept {
  return LoadModuleOnce<ModuleTable>(kModuleFile, kModuleEntry, kModuleVersion,
                                     "GIF files are not read and PNG files are not written");
}

}  // namespace xp::platform::images
