// The table the media module hands to the library.
#include <memory>

#include "xpPicture/platform/module/FfmpegClip.h"

namespace xp::platform::media {
namespace {

// Adapts FfmpegClip to the plain functions of the media module's table: OpenClip makes a reader,
// SeekClip and NextClip work on it through an opaque pointer, and CloseClip deletes it.
void* OpenClip(const std::string& path, ClipOpen& result, int32_t& width, int32_t& height, int64_t& frames,
               double& fps) {
  auto clip = std::make_unique<FfmpegClip>();
  result = clip->Open(path);
  if (result != ClipOpen::Ok) return nullptr;
  width = clip->Width();
  height = clip->Height();
  frames = clip->FrameCount();
  fps = clip->FrameRate();
  // Ownership passes to the caller here, who must end it with CloseClip. On a failed open the
  // unique_ptr has already freed the reader, and the size, length and rate are left untouched.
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

extern "C" __attribute__((visibility("default"))) const xp::platform::media::ModuleTable* OmbrixPictureMediaModule() {
  return &xp::platform::media::kTable;
}
