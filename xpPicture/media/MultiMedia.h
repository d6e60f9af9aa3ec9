// SPDX-License-Identifier: MIT
#pragma once
// MultiMedia: plays an animated GIF or an AVI clip inside a picture control.
// Hosts get the one instance of a control through its MultiMedia property.
#include <cstdint>
#include <memory>
#include <string>

#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

class ctlGif;

enum mmType : int32_t { mmGif = 0, mmAvi = 1 };

// What MultiMedia needs of the picture control that owns it.
class MultiMediaOwner {
 public:
  virtual ~MultiMediaOwner() = default;
  // The control's GIF player (its cGif); null when it has none.
  virtual ctlGif* GetGif() = 0;
  virtual void Redraw() = 0;
};

class MultiMedia : public rt::Object {
 public:
  static constexpr int32_t kDispIdInit = 0x60030002;
  static constexpr int32_t kDispIdPlay = 0x60030003;
  static constexpr int32_t kDispIdPause = 0x60030004;
  static constexpr int32_t kDispIdTerminate = 0x60030005;

  Boolean Init(const std::string& sFile, int32_t uType);
  void Play();
  void Pause();
  void Terminate();

  // Library-internal. The owner is held weakly: once the control has gone,
  // the object that a host still holds does nothing.
  void InitData(uint32_t lhWnd, const std::weak_ptr<MultiMediaOwner>& oOwner);
  Boolean Running();

  int32_t MediaType() const noexcept { return mediaType_; }
  uint32_t Window() const noexcept { return window_; }

  std::string_view ClassName() const override { return "MultiMedia"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

 private:
  Boolean initialised_ = False;
  uint32_t window_ = 0;
  std::weak_ptr<MultiMediaOwner> owner_;
  int32_t mediaType_ = mmGif;
  Boolean running_ = False;
};

}  // namespace xp
