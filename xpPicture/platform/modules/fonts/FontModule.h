// SPDX-License-Identifier: MIT
#pragma once
// The fonts module: FreeType faces found with fontconfig, in a library of
// their own, libOmbrixPictureFonts.so in libOmbrixPicture's private folder, loaded when
// text is first drawn or measured. The library reaches it through one table.
#include <cstdint>
#include <string>
#include <vector>

namespace xp::platform::fonts {

// Raised when the layout below changes: a module of another layout is refused.
inline constexpr uint32_t kModuleVersion = 1;

struct FaceInfo {
  std::string family;  // the family actually used
  std::string path;    // its file
  int32_t ascent = 0, descent = 0, lineHeight = 0;
};

// One rendered glyph: 8-bit coverage, rows top-down.
struct GlyphImage {
  int32_t advance = 0;
  int32_t left = 0;  // from the pen to the bitmap's left edge
  int32_t top = 0;   // from the baseline up to the bitmap's top row
  int32_t width = 0;
  int32_t rows = 0;
  std::vector<uint8_t> coverage;  // width * rows
};

struct ModuleTable {
  uint32_t version;
  // The face of the family at `pixelSize` pixels, else the fallback
  // (DejaVu Sans); null when not even that opens.
  void* (*openFace)(const std::string& family, int32_t pixelSize, bool bold, FaceInfo& info) noexcept;
  // The glyph of a code point (U+0020 and above, not U+007F); left empty when the face has none.
  void (*renderGlyph)(void* face, char32_t codePoint, GlyphImage& glyph) noexcept;
  void (*closeFace)(void* face) noexcept;
};

inline constexpr const char* kModuleFile = "libOmbrixPictureFonts.so";
inline constexpr const char* kModuleEntry = "OmbrixPictureFontModule";

// The module's table, loaded on the first call; null when it is missing.
const ModuleTable* Module() noexcept;

}  // namespace xp::platform::fonts
