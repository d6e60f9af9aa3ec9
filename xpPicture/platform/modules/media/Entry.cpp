// SPDX-License-Identifier: MIT
// The table the media module hands to the library.
#include <memory>

#include "xpPicture/platform/modules/media/FfmpegClip.h"

namespace xp::platform::media {
namespace {

// No exception leaves the module: a program may run another C++ runtime
// than the module's (the tool has its own built in), and a throw from one
// into the other is not sound. What can throw here is an allocation.
void* OpenClip(const std::string& path, ClipOpen& result, ClipInfo& info) noexcept {
  try {
    auto clip = std::make_unique<FfmpegClip>();
    result = clip->Open(path);
    if (result != ClipOpen::Ok) return nullptr;
    info = clip->info;
    return clip.release();
  } catch (...) {
    result = ClipOpen::OutOfMemory;
    return nullptr;
  }
}
bool SeekClip(void* clip, int64_t frame) noexcept {
  try {
    return static_cast<FfmpegClip*>(clip)->Seek(frame);
  } catch (...) {
    return false;
  }
}
bool NextClip(void* clip, std::vector<uint32_t>& pixels, int64_t& frame) noexcept {
  try {
    return static_cast<FfmpegClip*>(clip)->Next(pixels, frame);
  } catch (...) {
    return false;
  }
}
void CloseClip(void* clip) noexcept { delete static_cast<FfmpegClip*>(clip); }

// The entries are matched by position, so their order must follow ModuleTable; a changed layout
// needs a new kModuleVersion.
constexpr ModuleTable kTable{kModuleVersion, PlaySound, WaitForSound, OpenClip, SeekClip, NextClip, CloseClip};

}  // namespace
}  // namespace xp::platform::media

extern "C" __attribute__((visibility("default"))) const void* OmbrixPictureMediaModule() {
  return &xp::platform::media::kTable;
}
