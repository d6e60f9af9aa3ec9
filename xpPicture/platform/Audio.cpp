#include "xpPicture/platform/Audio.h"

#include "xpPicture/platform/modules/media/MediaModule.h"

namespace xp::platform {

// Sounds play in the media module; without it nothing plays.
bool sndPlaySoundA(const char* lpszSound, uint32_t fuSound) noexcept {
  const media::ModuleTable* m = media::Module();
  return m && m->playSound(lpszSound, fuSound);
}

bool WaitForSoundEnd(int32_t timeoutMs) noexcept {
  const media::ModuleTable* m = media::Module();
  return !m || m->waitForSound(timeoutMs);
}

}  // namespace xp::platform
