// Sounds through SDL2 audio, inside the media module.
#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "xpPicture/platform/os/Audio.h"
#include "xpPicture/platform/modules/media/FfmpegClip.h"

namespace xp::platform::media {
namespace {

// The one output device of the sound that plays now (0 for none).
struct Player {
  SDL_AudioDeviceID device = 0;
  bool initialised = false;

  bool Init() {
    // SDL counts subsystem starts, so the flag keeps one start matched by one quit in the
    // destructor. A failed start leaves it false and the next sound tries again.
    if (!initialised) initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    return initialised;
  }
  void Stop() {
    if (device != 0) {
      SDL_CloseAudioDevice(device);
      device = 0;
    }
  }
  ~Player() {
    Stop();
    if (initialised) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

Player& ThePlayer() {
  static Player p;
  return p;
}

bool Drained(SDL_AudioDeviceID dev) { return SDL_GetQueuedAudioSize(dev) == 0; }

}  // namespace

// Stops the old sound before it looks at the input, so a call without bytes is the way to silence
// it, and returns false.
bool PlaySound(const uint8_t* wav, size_t size, uint32_t fuSound) noexcept {
  Player& player = ThePlayer();
  player.Stop();
  // The upper bound keeps the cast to int below from overflowing.
  if (wav == nullptr || size == 0 || size > INT32_MAX) return false;
  if (!player.Init()) return false;

  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  SDL_RWops* rw = SDL_RWFromConstMem(wav, static_cast<int>(size));
  // The 1 hands `rw` to SDL, which closes it on failure too.
  if (rw == nullptr || SDL_LoadWAV_RW(rw, 1, &spec, &samples, &length) == nullptr) return false;
  // SDL_QueueAudio works only on a device without a callback.
  spec.callback = nullptr;
  spec.samples = 1024;  // short buffers: a new sound stops the old one promptly
  // No format changes are allowed, so SDL converts for the hardware and the queue stays in the
  // WAV's own format, on which the duration below relies.
  const SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  if (dev == 0) {
    SDL_FreeWAV(samples);
    return false;
  }
  const bool queued = SDL_QueueAudio(dev, samples, length) == 0;
  // The queue holds its own copy by now.
  SDL_FreeWAV(samples);
  if (!queued) {
    SDL_CloseAudioDevice(dev);
    return false;
  }
  player.device = dev;
  // A device opens paused.
  SDL_PauseAudioDevice(dev, 0);
  if ((fuSound & SND_ASYNC) == 0) {
    const int bytesPerSecond = spec.freq * spec.channels * static_cast<int>(SDL_AUDIO_BITSIZE(spec.format) / 8);
    // 352800 bytes of 16-bit stereo at 44100 Hz are 176400 a second, so 2000 ms, and the wait
    // gives up after 4000.
    const int64_t ms = bytesPerSecond > 0 ? int64_t{length} * 1000 / bytesPerSecond : 0;
    WaitForSound(static_cast<int32_t>(std::min<int64_t>(ms + 2000, INT32_MAX)));
  }
  return true;
}

bool WaitForSound(int32_t timeoutMs) noexcept {
  Player& player = ThePlayer();
  if (player.device == 0) return true;
  const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(timeoutMs < 0 ? 0 : timeoutMs);
  while (!Drained(player.device) && SDL_GetTicks64() < end) SDL_Delay(5);
  // Read before Stop, which zeroes the device.
  const bool done = Drained(player.device);
  // Closing lets the output finish the buffer that holds the last samples.
  player.Stop();
  return done;
}

}  // namespace xp::platform::media
