#include "xpPicture/platform/os/Audio.h"

#include <cstdint>
#include <vector>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/modules/media/MediaModule.h"

namespace xp::platform {

// Sounds play in the media module; without it nothing plays.
bool sndPlaySoundA(const char* lpszSound, uint32_t fuSound) noexcept {
  const media::ModuleTable* m = media::Module();
  if (!m) return false;
  // Read through the shared reader, so that a FIFO or device plays nothing
  // instead of blocking or reading without end. No bytes: the old sound
  // stops and nothing plays.
  std::vector<uint8_t> file;
  if (lpszSound != nullptr && *lpszSound != '\0') {
    try {
      if (ReadRegularFile(lpszSound, file) != FileFault::kNone || file.size() > INT32_MAX) file.clear();
    } catch (...) {
      file.clear();
    }
  }
  return m->playSound(file.data(), file.size(), fuSound);
}

bool WaitForSoundEnd(int32_t timeoutMs) noexcept {
  const media::ModuleTable* m = media::Module();
  return !m || m->waitForSound(timeoutMs);
}

}  // namespace xp::platform
