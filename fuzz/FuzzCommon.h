// SPDX-License-Identifier: MIT
#pragma once
// What every target shares: message boxes answered at once, a scratch folder
// of this process in memory, and the fuzz input written as a file there.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/gdiplus/GifImage.h"

namespace fuzz {

// Once per process: no message box waits, and the settings store is a file
// of the scratch folder (nothing a target does reaches the user's own).
inline const std::string& Scratch() {
  static const std::string dir = [] {
    std::string d = "/dev/shm/ombrix-fuzz-" + std::to_string(getpid());
    std::error_code ec;
    std::filesystem::create_directories(d, ec);
    setenv("OMBRIX_REGISTRY", (d + "/registry.txt").c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    xp::platform::SetMessageBoxHandler([](const xp::platform::MessageBoxRecord&) { return xp::platform::IDOK; });
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all("/dev/shm/ombrix-fuzz-" + std::to_string(getpid()), e);
    });
    return d;
  }();
  return dir;
}

// The bytes as the file `name` of the scratch folder; its path, "" when it cannot be written.
inline std::string WriteScratch(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = Scratch() + "/" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "";
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok ? path : "";
}

// The canvas a GIF is shown on, in pixels (0 for a shorter input): its
// logical screen, or for an empty screen the extent of its first frame (a
// 1 x 1 frame placed far away makes a canvas of millions of pixels).
// Canvases past the library's limit are refused at once; canvases just
// under it are valid and cost seconds per input under the sanitizers, so
// targets leave out the band they do not need.
inline uint64_t GifScreenPixels(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  const uint64_t screen =
      uint64_t{static_cast<uint32_t>(data[6] | (data[7] << 8))} * static_cast<uint32_t>(data[8] | (data[9] << 8));
  if (screen != 0) return screen;
  std::unique_ptr<xp::platform::gif::Image> image;
  if (xp::platform::gif::Image::LoadMemory(data, size, image, true) != 0 || !image) return 0;
  return uint64_t{static_cast<uint32_t>(image->Width())} * static_cast<uint32_t>(image->Height());
}
inline constexpr uint64_t kGifScreenLimit = xp::platform::gif::Image::kMaxCanvasPixels;

// A property the target checks: a failure aborts, so the fuzzer keeps the input.
inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz
