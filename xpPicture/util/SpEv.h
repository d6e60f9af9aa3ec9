// SPDX-License-Identifier: MIT
#pragma once
/// @file
/// SpEv: small utility functions for the host application. An application
/// object (SpEv::App()) and creatable as "OmbrixPicture.SpEv"; it keeps no state.
#include <cstdint>
#include <memory>
#include <string>

#include "xpPicture/platform/runtime/Export.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

/// The colour scheme of the desktop, as SpEv::ActiveXPTheme reports it.
enum cActiveXPTheme : int32_t {
  styleBlue = 1,     ///< the blue scheme (the default)
  styleSilver = 2,   ///< the silver scheme
  styleOlive = 3,    ///< the olive green scheme
  styleClassic = 4,  ///< no theme: the classic look
};

/// The mouse button held down, as SpEv::MouseButtonPressed reports it.
enum cMouseButton : int32_t {
  mouseNone = 0,    ///< no button
  mouseLeft = 1,    ///< the left button
  mouseRight = 2,   ///< the right button
  mouseMiddle = 3,  ///< the middle button
};

/// The utility functions (_SpEv): text and list files, sounds, file
/// existence, the desktop's colour scheme and the mouse buttons. An
/// application object: a host calls SpEv::App() (in a script plainly `SpEv`)
/// without creating one. Failures follow the library's convention: the
/// function reports and gives its empty result.
class OMBRIX_API SpEv : public rt::Object {
 public:
  /// The dispatch id of TextRead, for late-bound calls.
  static constexpr int32_t kDispIdTextRead = 0x60030000;
  /// The dispatch id of TextSave.
  static constexpr int32_t kDispIdTextSave = 0x60030001;
  /// The dispatch id of PlayMusic.
  static constexpr int32_t kDispIdPlayMusic = 0x60030002;
  /// The dispatch id of ListSave.
  static constexpr int32_t kDispIdListSave = 0x60030003;
  /// The dispatch id of ListRead.
  static constexpr int32_t kDispIdListRead = 0x60030004;
  /// The dispatch id of FileExists.
  static constexpr int32_t kDispIdFileExists = 0x60030005;
  /// The dispatch id of ActiveXPTheme.
  static constexpr int32_t kDispIdActiveXPTheme = 0x60030006;
  /// The dispatch id of MouseButtonPressed.
  static constexpr int32_t kDispIdMouseButtonPressed = 0x60030008;

  /// The whole content of a file, byte for byte; "" on failure.
  std::string TextRead(const std::string& Filename);
  /// Replaces the file's content by `Text`, with no line end added.
  void TextSave(const std::string& Filename, const std::string& Text);
  /// Starts a sound file and returns at once; a file that cannot play plays nothing.
  void PlayMusic(const std::string& Filename);
  /// One line per item of the list object (ListCount, List), each between the two texts.
  void ListSave(const rt::Variant& List, const std::string& Filename, const std::string& TextBeforeListText = "",
                const std::string& TextAfterListText = "");
  /// Appends each line of the file to the list object (AddItem).
  void ListRead(const rt::Variant& List, const std::string& Filename);
  /// True when a directory search for `sFile` finds an entry.
  Boolean FileExists(const std::string& sFile) noexcept;
  /// The desktop's colour scheme (styleBlue on the headless desktop).
  cActiveXPTheme ActiveXPTheme();
  /// The mouse button held down now, the left one first.
  cMouseButton MouseButtonPressed();

  /// "SpEv", the class name late binding knows.
  std::string_view ClassName() const override { return "SpEv"; }
  /// The member table of _SpEv.
  std::span<const rt::MemberInfo> Members() const override;
  /// Late-bound calls of the members by dispatch id.
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  /// The application object: the instance a host uses without creating one.
  static std::shared_ptr<SpEv> App();

  /// The library's own: whether the platform counts as Windows XP or later.
  Boolean IsWinXP();
  /// The library's own: UTF-16 text of a platform buffer, up to its first
  /// NUL, as UTF-8.
  std::string ConvUnicode(const std::u16string& sText);
};

}  // namespace xp
