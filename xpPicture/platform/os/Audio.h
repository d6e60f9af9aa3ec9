#pragma once
// Sound files in the shape of sndPlaySoundA, played through SDL2 audio.
// A new sound stops the one that plays; SDL's output driver is chosen by
// SDL_AUDIODRIVER as usual (the "disk" driver writes the samples to a file).
#include <cstdint>

namespace xp::platform {

inline constexpr uint32_t SND_SYNC = 0x0000;
inline constexpr uint32_t SND_ASYNC = 0x0001;
inline constexpr uint32_t SND_NODEFAULT = 0x0002;

// Plays a WAV file. With SND_ASYNC the call returns at once; without it,
// once the sound has played. A null name stops the current sound. False when
// nothing plays (no such file, a file SDL cannot read, no audio output);
// there is no default sound to fall back on.
bool sndPlaySoundA(const char* lpszSound, uint32_t fuSound) noexcept;

// Waits at most `timeoutMs` for the current sound to be handed to the output
// in full, then releases the output device. True when no sound is left.
bool WaitForSoundEnd(int32_t timeoutMs) noexcept;

}  // namespace xp::platform
