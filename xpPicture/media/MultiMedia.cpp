// SPDX-License-Identifier: MIT
#include "xpPicture/media/MultiMedia.h"

#include <array>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/media/basAVI.h"
#include "xpPicture/media/ctlGif.h"

namespace xp {

namespace {
constexpr const char* kModule = "MultiMedia";
}

// Returns True only when a medium was loaded; an unknown type, a missing owner or a reported
// failure leaves the result False.
Boolean MultiMedia::Init(const std::string& sFile, int32_t uType) {
  Boolean result = False;
  Procedure p("Init", kKindClass, kModule);
  // A second Init ends the medium that the first one loaded.
  if (IsTrue(initialised_)) {
    // Must run before mediaType_ changes, because Terminate picks the player by it. Going from a
    // GIF to an AVI, it has to see mmGif to stop the GIF.
    XP_STEP_R(p, result, Terminate());
    XP_STEP_R(p, result, initialised_ = False);
  }
  XP_STEP_R(p, result, mediaType_ = uType);
  // Declared outside the step, since the step's body is a lambda and its own variables end with
  // it.
  Boolean loaded = False;
  XP_STEP_R(p, result, switch (mediaType_) {
    case mmGif: {
      auto owner = owner_.lock();
      ctlGif* gif = owner ? owner->GetGif() : nullptr;
      if (gif != nullptr) {
        // The load counter tells whether the file was taken: 3 before and 4 after means loaded, 3
        // and 3 means not.
        const uint32_t before = gif->LoadCount();
        gif->SetFilename(sFile);
        loaded = ToBoolean(gif->LoadCount() != before);
      }
      break;
    }
    case mmAvi:
      loaded = basAVI::AVI_Open(sFile, window_);
      break;
    default:
      break;
  });
  XP_STEP_R(p, result, initialised_ = loaded);
  result = initialised_;
  return result;
}

void MultiMedia::Play() {
  Procedure p("Play", kKindClass, kModule);
  // The locked pointer keeps the owner alive until Play returns; if the owner is already gone, the
  // GIF and redraw parts are skipped.
  auto owner = owner_.lock();
  XP_STEP(p, switch (mediaType_) {
    case mmGif:
      if (ctlGif* gif = owner ? owner->GetGif() : nullptr) {
        gif->SetcVisible(True);
        gif->GifPlay();
      }
      break;
    case mmAvi:
      basAVI::AVI_Play();
      break;
    default:
      break;
  });
  // Set before the redraw, so drawing code that asks Running() already gets True.
  XP_STEP(p, running_ = True);
  XP_STEP(p, if (owner) owner->Redraw());
}

void MultiMedia::Pause() {
  Procedure p("Pause", kKindClass, kModule);
  auto owner = owner_.lock();
  // running_ is left alone here, so Running() still returns True after a pause; Terminate clears
  // it.
  XP_STEP(p, switch (mediaType_) {
    case mmGif:
      if (ctlGif* gif = owner ? owner->GetGif() : nullptr) gif->GifPause();
      break;
    case mmAvi:
      basAVI::AVI_Stop();
      break;
    default:
      break;
  });
}

void MultiMedia::Terminate() {
  Procedure p("Terminate", kKindClass, kModule);
  auto owner = owner_.lock();
  XP_STEP(p, switch (mediaType_) {
    case mmGif:
      if (ctlGif* gif = owner ? owner->GetGif() : nullptr) {
        gif->GifStop();
        gif->SetcVisible(False);
      }
      break;
    case mmAvi:
      basAVI::AVI_Close();
      break;
    default:
      break;
  });
  XP_STEP(p, running_ = False);
}

void MultiMedia::InitData(uint32_t lhWnd, const std::weak_ptr<MultiMediaOwner>& oOwner) {
  Procedure p("InitData", kKindClass, kModule);
  XP_STEP(p, window_ = lhWnd);
  // Held weakly because the owner holds this object by shared_ptr; a strong pointer back would
  // keep both alive for good. Init needs window_ and owner_, so InitData comes first.
  XP_STEP(p, owner_ = oOwner);
}

Boolean MultiMedia::Running() {
  Boolean result = False;
  Procedure p("Running", kKindClass, kModule);
  XP_STEP_R(p, result, result = running_);
  return result;
}

std::span<const rt::MemberInfo> MultiMedia::Members() const {
  // A new late-bound method needs an entry here and a case in Invoke.
  static constexpr std::array<rt::MemberInfo, 4> kMembers{{
      {"Init", kDispIdInit, rt::DISPATCH_METHOD, "Boolean", ""},
      {"Play", kDispIdPlay, rt::DISPATCH_METHOD, "", ""},
      {"Pause", kDispIdPause, rt::DISPATCH_METHOD, "", ""},
      {"Terminate", kDispIdTerminate, rt::DISPATCH_METHOD, "", ""},
  }};
  return kMembers;
}

rt::Variant MultiMedia::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  if ((kind & rt::DISPATCH_METHOD) == 0) rt::Raise(rt::errNotSupported);
  switch (dispid) {
    case kDispIdInit: {
      rt::CheckArgCount(args, 2, 2);
      // Arguments are converted before Init starts, so a conversion error reaches the caller
      // instead of Init's own error handling.
      std::string file = args[0].ToString();
      int32_t type = args[1].ToLong();
      return rt::Variant::FromBoolean(Init(file, type));
    }
    case kDispIdPlay:
      rt::CheckArgCount(args, 0, 0);
      Play();
      return {};
    case kDispIdPause:
      rt::CheckArgCount(args, 0, 0);
      Pause();
      return {};
    case kDispIdTerminate:
      rt::CheckArgCount(args, 0, 0);
      Terminate();
      return {};
    default:
      rt::Raise(rt::errNotSupported);
  }
}

}  // namespace xp
