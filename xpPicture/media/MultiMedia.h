// SPDX-License-Identifier: MIT
#pragma once
/// @file
/// MultiMedia: plays an animated GIF or an AVI clip inside a picture control.
/// Hosts get the one instance of a control through its MultiMedia property.
#include <cstdint>
#include <memory>
#include <string>

#include "xpPicture/platform/runtime/Export.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

class ctlGif;

/// The kind of file MultiMedia::Init opens.
enum mmType : int32_t {
  mmGif = 0,  ///< an animated GIF, played by the control's GIF player
  mmAvi = 1,  ///< an AVI clip, played in the control's window
};

/// What MultiMedia needs of the picture control that owns it (xpPicture).
class OMBRIX_API MultiMediaOwner {
 public:
  virtual ~MultiMediaOwner() = default;
  /// The control's GIF player (its cGif); null when it has none.
  virtual ctlGif* GetGif() = 0;
  /// Draws the control again (after Play, so that AutoSize fits the player).
  virtual void Redraw() = 0;
};

/// The playback switchboard of one picture control (_MultiMedia): Init
/// opens a GIF or an AVI clip, Play shows and starts it, Pause and
/// Terminate stop it. Hosts do not create it: xpPicture::GetMultiMedia
/// hands out the control's one instance. Once the control is gone, the
/// object a host still holds does nothing.
class OMBRIX_API MultiMedia : public rt::Object {
 public:
  /// The dispatch id of Init, for late-bound calls.
  static constexpr int32_t kDispIdInit = 0x60030002;
  /// The dispatch id of Play.
  static constexpr int32_t kDispIdPlay = 0x60030003;
  /// The dispatch id of Pause.
  static constexpr int32_t kDispIdPause = 0x60030004;
  /// The dispatch id of Terminate.
  static constexpr int32_t kDispIdTerminate = 0x60030005;

  /// Opens sFile as uType (an mmType): a GIF goes to the control's player,
  /// an AVI clip is opened in the control's window. False when it cannot be
  /// opened.
  Boolean Init(const std::string& sFile, int32_t uType);
  /// Shows the player or starts the clip, and redraws the control.
  void Play();
  /// Holds the animation or the clip where it is.
  void Pause();
  /// Stops playback and closes the file.
  void Terminate();

  /// The library's own: binds the object to its control's window and
  /// control (held weakly).
  void InitData(uint32_t lhWnd, const std::weak_ptr<MultiMediaOwner>& oOwner);
  /// True between Play and Pause or Terminate.
  Boolean Running();

  /// The mmType of the last Init.
  int32_t MediaType() const noexcept { return mediaType_; }
  /// The window handle of the control that the object plays in.
  uint32_t Window() const noexcept { return window_; }

  /// "MultiMedia", the class name late binding knows.
  std::string_view ClassName() const override { return "MultiMedia"; }
  /// The member table of _MultiMedia (Init, Play, Pause, Terminate).
  std::span<const rt::MemberInfo> Members() const override;
  /// Late-bound calls of the members by dispatch id.
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

 private:
  Boolean initialised_ = False;
  uint32_t window_ = 0;
  std::weak_ptr<MultiMediaOwner> owner_;
  int32_t mediaType_ = mmGif;
  Boolean running_ = False;
};

}  // namespace xp
