// SPDX-License-Identifier: MIT
// The table the media module hands to the library.
#include <memory>

#include "xpPicture/platform/modules/media/FfmpegClip.h"

namespace xp::platform::media {
namespace {

void* OpenClip(const std::string& path, ClipOpen& result, ClipInfo& info) {
  auto clip = std::make_unique<FfmpegClip>();
  result = clip->Open(path);
  if (result != ClipOpen::Ok) return nullptr;
  info = clip->info;
  return clip.release();
}
bool SeekClip(void* clip, int64_t frame) { return static_cast<FfmpegClip*>(clip)->Seek(frame); }
bool NextClip(void* clip, std::vector<uint32_t>& pixels, int64_t& frame) {
  return static_cast<FfmpegClip*>(clip)->Next(pixels, frame);
}
void CloseClip(void* clip) { delete static_cast<FfmpegClip*>(clip); }

constexpr ModuleTable kTable{kModuleVersion, PlaySound, WaitForSound, OpenClip, SeekClip, NextClip, CloseClip};

}  // namespace
}  // namespace xp::platform::media

extern "C" __attribute__((visibility("default"))) const void* OmbrixPictureMediaModule() {
  return &xp::platform::media::kTable;
}
