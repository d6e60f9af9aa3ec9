// SPDX-License-Identifier: MIT
#include "xpPicture/platform/mci/AviClip.h"

#include "xpPicture/platform/modules/media/MediaModule.h"

namespace xp::platform::mci {

// The reader of the media module behind this clip.
struct AviClip::Impl {
  const media::ModuleTable* module = nullptr;
  void* clip = nullptr;
  // Dropping impl_ is what closes the clip, through the module table that opened it.
  ~Impl() {
    if (clip) module->closeClip(clip);
  }
};

// Defined here because unique_ptr can delete Impl only where its type is complete.
AviClip::AviClip() = default;
AviClip::~AviClip() = default;

AviClip::OpenResult AviClip::Open(const std::string& path) {
  // The previous clip closes before the new one is tried, so a failed Open leaves no clip, though
  // Width and the rest keep their old values.
  impl_.reset();
  const media::ModuleTable* module = media::Module();
  if (!module) return OpenResult::NoReader;
  media::ClipOpen result = media::ClipOpen::InvalidFile;
  media::ClipInfo info;
  void* clip = module->openClip(path, result, info);
  switch (result) {
    case media::ClipOpen::Ok: break;
    case media::ClipOpen::FileNotFound: return OpenResult::FileNotFound;
    case media::ClipOpen::InvalidFile: return OpenResult::InvalidFile;
    case media::ClipOpen::OutOfMemory: return OpenResult::OutOfMemory;
  }
  // A null handle counts as a failure even after Ok, so a set impl_ always holds a clip.
  if (!clip) return OpenResult::InvalidFile;
  impl_ = std::make_unique<Impl>();
  impl_->module = module;
  impl_->clip = clip;
  width_ = info.width;
  height_ = info.height;
  frameCount_ = info.frames;
  fps_ = info.fps;
  return OpenResult::Ok;
}

bool AviClip::Seek(int64_t frame) { return impl_ && impl_->module->seekClip(impl_->clip, frame); }

bool AviClip::Next(std::vector<uint32_t>& pixels, int64_t& frame) {
  return impl_ && impl_->module->nextClip(impl_->clip, pixels, frame);
}

}  // namespace xp::platform::mci
