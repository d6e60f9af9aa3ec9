// SPDX-License-Identifier: MIT
#pragma once
// `SpEv`: small utility functions for the host application. An application
// object (SpEv::App()) and creatable as "OmbrixPicture.SpEv"; it keeps no state.
#include <cstdint>
#include <memory>
#include <string>

#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

enum cActiveXPTheme : int32_t {
  styleBlue = 1,
  styleSilver = 2,
  styleOlive = 3,
  styleClassic = 4,
};

enum cMouseButton : int32_t {
  mouseNone = 0,
  mouseLeft = 1,
  mouseRight = 2,
  mouseMiddle = 3,
};

class SpEv : public rt::Object {
 public:
  static constexpr int32_t kDispIdTextRead = 0x60030000;
  static constexpr int32_t kDispIdTextSave = 0x60030001;
  static constexpr int32_t kDispIdPlayMusic = 0x60030002;
  static constexpr int32_t kDispIdListSave = 0x60030003;
  static constexpr int32_t kDispIdListRead = 0x60030004;
  static constexpr int32_t kDispIdFileExists = 0x60030005;
  static constexpr int32_t kDispIdActiveXPTheme = 0x60030006;
  static constexpr int32_t kDispIdMouseButtonPressed = 0x60030008;

  // The whole content of a file, byte for byte; "" on failure.
  std::string TextRead(const std::string& Filename);
  // Replaces the file's content by `Text`, with no line end added.
  void TextSave(const std::string& Filename, const std::string& Text);
  // Starts a sound file and returns at once; a file that cannot play plays nothing.
  void PlayMusic(const std::string& Filename);
  // One line per item of the list object (ListCount, List), each between the two texts.
  void ListSave(const rt::Variant& List, const std::string& Filename, const std::string& TextBeforeListText = "",
                const std::string& TextAfterListText = "");
  // Appends each line of the file to the list object (AddItem).
  void ListRead(const rt::Variant& List, const std::string& Filename);
  // True when a directory search for `sFile` finds an entry.
  Boolean FileExists(const std::string& sFile) noexcept;
  cActiveXPTheme ActiveXPTheme();
  cMouseButton MouseButtonPressed();

  std::string_view ClassName() const override { return "SpEv"; }
  std::span<const rt::MemberInfo> Members() const override;
  rt::Variant Invoke(int32_t dispid, uint16_t kind, rt::Args args) override;

  // The application object: the instance a host uses without creating one.
  static std::shared_ptr<SpEv> App();

  // The platform's version and style checks, reachable for the library's own use.
  Boolean IsWinXP();
  // UTF-16 text of a platform buffer, up to its first NUL, as a string of ours.
  std::string ConvUnicode(const std::u16string& sText);
};

}  // namespace xp
