#include "xpPicture/platform/desktop/Input.h"

#include <array>
#include <cstddef>

namespace xp::platform {
namespace {
struct KeyState {
  bool down = false;
  bool pressedSinceQuery = false;
};
std::array<KeyState, 256> g_keys;
}  // namespace

int16_t GetAsyncKeyState(int32_t vKey) noexcept {
  if (vKey < 0 || vKey > 255) return 0;
  KeyState& k = g_keys[static_cast<std::size_t>(vKey)];
  const uint16_t bits = static_cast<uint16_t>((k.down ? 0x8000u : 0u) | (k.pressedSinceQuery ? 1u : 0u));
  k.pressedSinceQuery = false;
  return static_cast<int16_t>(bits);
}

void NotifyKeyState(int32_t vKey, bool down) noexcept {
  if (vKey < 0 || vKey > 255) return;
  KeyState& k = g_keys[static_cast<std::size_t>(vKey)];
  if (down && !k.down) k.pressedSinceQuery = true;
  k.down = down;
}

void ResetKeyState() noexcept { g_keys.fill(KeyState{}); }

}  // namespace xp::platform
