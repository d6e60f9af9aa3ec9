#pragma once
// Text of tooltips and the About box: FreeType glyphs of the face that
// fontconfig finds for the family (Tahoma), or DejaVu Sans where the machine
// has no such face. Text is UTF-8; invalid bytes show as U+FFFD.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xpPicture/platform/gdi/Surface.h"

namespace xp::platform {

struct FontSpec {
  std::string family = "Tahoma";
  int32_t pixelSize = 11;  // em height in pixels: 8 points at 96 dots per inch
  bool bold = false;
};

class Font {
 public:
  // The font for `spec`; null only when not even the fallback face opens.
  // Fonts are shared: the same spec gives the same object.
  static std::shared_ptr<Font> Open(const FontSpec& spec);
  // Tahoma 8 points, the face of tooltips.
  static std::shared_ptr<Font> Default();

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The family actually used ("DejaVu Sans" when Tahoma is missing) and its file.
  const std::string& Family() const noexcept { return family_; }
  const std::string& FilePath() const noexcept { return path_; }

  int32_t Ascent() const noexcept { return ascent_; }
  int32_t Descent() const noexcept { return descent_; }
  // Distance from one line's top to the next one's.
  int32_t LineHeight() const noexcept { return lineHeight_; }

  // Advance width of one line in pixels (line breaks count as nothing).
  int32_t MeasureWidth(std::string_view utf8) const;

  // Draws one line with its top-left corner at (x, y) in the COLORREF
  // `color`, blending the glyphs' coverage over what is there; nothing is
  // drawn outside the surface or outside [clipLeft, clipRight) x [clipTop, clipBottom).
  void Draw(Surface& target, int32_t x, int32_t y, std::string_view utf8, uint32_t color) const;
  void Draw(Surface& target, int32_t x, int32_t y, std::string_view utf8, uint32_t color, int32_t clipLeft,
            int32_t clipTop, int32_t clipRight, int32_t clipBottom) const;

  // Breaks text into the lines it shows as: at each line break (CR LF, LF
  // or CR) and, when maxWidth > 0, before a word that would pass maxWidth
  // pixels. A word wider than maxWidth alone is broken between characters.
  // Blanks at a wrap point are dropped. Only the first maxLines lines are
  // made: the work stops there, however long the text.
  std::vector<std::string> BreakLines(std::string_view utf8, int32_t maxWidth,
                                      size_t maxLines = static_cast<size_t>(-1)) const;

  // Width of the widest line and height of all lines of BreakLines' result.
  void MeasureLines(const std::vector<std::string>& lines, int32_t& width, int32_t& height) const;

  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::string family_;
  std::string path_;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t lineHeight_ = 0;
};
using FontRef = std::shared_ptr<Font>;

// Code points of UTF-8 text; each invalid or truncated sequence gives U+FFFD.
std::vector<char32_t> DecodeUtf8(std::string_view utf8);

}  // namespace xp::platform
