#pragma once
// The asynchronous key and button state, as GetAsyncKeyState reports it.
// The desktop feeds it with every press and release it delivers.
#include <cstdint>

namespace xp::platform {

inline constexpr int32_t VK_LBUTTON = 0x01;
inline constexpr int32_t VK_RBUTTON = 0x02;
inline constexpr int32_t VK_MBUTTON = 0x04;
inline constexpr int32_t VK_F1 = 0x70;

// Bit 15 (0x8000): the key is down now. Bit 0: it was pressed since the last
// query (cleared by this call). 0 for keys outside 0..255.
int16_t GetAsyncKeyState(int32_t vKey) noexcept;

// Called by the desktop for each press and release of a key or button.
void NotifyKeyState(int32_t vKey, bool down) noexcept;

// Releases every key and forgets earlier presses (a fresh desktop).
void ResetKeyState() noexcept;

}  // namespace xp::platform
