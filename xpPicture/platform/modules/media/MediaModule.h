// SPDX-License-Identifier: MIT
#pragma once
// The media module: clips (FFmpeg) and sounds (SDL2 audio) in a library of
// their own, libOmbrixPictureMedia.so in libOmbrixPicture's private folder, loaded the
// first time a clip or a sound is used, so that a program that only shows
// pictures never loads those libraries. The library reaches the module
// through one table of functions.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xp::platform::media {

enum class ClipOpen { Ok, FileNotFound, InvalidFile, OutOfMemory };

// Size in pixels, length in frames and frames per second of a clip.
struct ClipInfo {
  int32_t width = 0, height = 0;
  int64_t frames = 0;
  double fps = 0;
};

// Raised when the layout below changes: a module of another layout is refused.
inline constexpr uint32_t kModuleVersion = 1;

struct ModuleTable {
  uint32_t version;
  // Sounds: sndPlaySoundA (the WAV file's bytes, read by the library; none
  // stops the sound) and WaitForSoundEnd of Audio.h.
  bool (*playSound)(const uint8_t* wav, size_t size, uint32_t flags) noexcept;
  bool (*waitForSound)(int32_t timeoutMs) noexcept;
  // Clips: a reader per clip, as AviClip of mci/AviClip.h offers it.
  void* (*openClip)(const std::string& path, ClipOpen& result, ClipInfo& info) noexcept;
  bool (*seekClip)(void* clip, int64_t frame) noexcept;
  bool (*nextClip)(void* clip, std::vector<uint32_t>& pixels, int64_t& frame) noexcept;
  void (*closeClip)(void* clip) noexcept;
};

// The module's file in the library's private folder and the one function it exports.
inline constexpr const char* kModuleFile = "libOmbrixPictureMedia.so";
inline constexpr const char* kModuleEntry = "OmbrixPictureMediaModule";

// The module's table, loaded on the first call; null when the module is
// missing or unusable, after one line on standard error that says why.
const ModuleTable* Module() noexcept;

}  // namespace xp::platform::media
