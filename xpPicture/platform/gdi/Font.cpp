/*
 * Turns UTF-8 text into pixels and line breaks using glyphs rendered by a font module loaded at
 * run time. Open hands out shared fonts from a cache keyed by family, size and weight, and each
 * font keeps the glyphs it has rendered. Measuring and drawing both decode the text, fetch glyphs
 * from that store under the font's own mutex and move along by each glyph's advance, so measured
 * and drawn widths agree. BreakLines rests on MeasureWidth alone and must not hold that mutex
 * while calling it.
 */
#include "xpPicture/platform/gdi/Font.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "xpPicture/platform/os/ModuleLoader.h"
#include "xpPicture/platform/modules/fonts/FontModule.h"

namespace xp::platform {

namespace fonts {

// Open takes a null table to mean that there is no font to give.
const ModuleTable* Module() noexcept {
  return LoadModuleOnce<ModuleTable>(kModuleFile, kModuleEntry, kModuleVersion, "text is not drawn");
}

}  // namespace fonts

// A face of the fonts module and the glyphs drawn with it so far.
struct Font::Impl {
  using Glyph = fonts::GlyphImage;

  const fonts::ModuleTable* module = nullptr;
  void* face = nullptr;
  // Fonts are shared between callers, so the glyph map needs a lock. Both are mutable because the
  // const measuring and drawing methods fill the map.
  mutable std::mutex m;
  mutable std::unordered_map<char32_t, Glyph> glyphs;

  ~Impl() {
    // A face is set only after the module, so a non-null face implies a module to close it with.
    // An Impl dropped after a failed open has nothing to close.
    if (face) module->closeFace(face);
  }

  // The caller must hold `m`. The reference stays good while later glyphs are added, since an
  // unordered_map does not move its elements when it grows.
  const Glyph& Get(char32_t cp) const {
    auto it = glyphs.find(cp);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    if (cp == U'\t') cp = U' ';
    // Control characters and DEL are not sent to the module; they get the glyph as it was
    // constructed, stored like the others.
    if (cp >= 0x20 && cp != 0x7F) module->renderGlyph(face, cp, g);
    return glyphs.emplace(cp, std::move(g)).first->second;
  }
};

// Example: E2 82 AC starts with cp = 2, becomes 0x82 after the second byte and 0x20AC, the euro
// sign, after the third.
std::vector<char32_t> DecodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto b0 = static_cast<uint8_t>(s[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; bytes above F4
    // would pass U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4, cp = b0 & 0x07, min = 0x10000;
    }
    if (len == 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    int k = 1;
    for (; k < len && i + static_cast<size_t>(k) < n; ++k) {
      const auto b = static_cast<uint8_t>(s[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) break;
      cp = (cp << 6) | (b & 0x3F);
    }
    // `min` rejects overlong forms, such as E0 80 80 for U+0000. Surrogates, such as ED A0 80 for
    // U+D800, are not characters in UTF-8.
    if (k < len || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Skips the lead byte and the continuation bytes accepted so far, but not the byte that
      // stopped the loop. E2 82 41 therefore gives U+FFFD and then 'A'.
      i += static_cast<size_t>(std::max(k, 1));
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(len);
  }
  return out;
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
Font::~Font() = default;

std::shared_ptr<Font> Font::Open(const FontSpec& spec) {
  static std::mutex m;
  static std::map<std::tuple<std::string, int32_t, bool>, std::shared_ptr<Font>> cache;
  // Held while the face is opened too, so two threads asking for the same spec cannot open it
  // twice.
  std::lock_guard<std::mutex> lock(m);
  const auto key = std::make_tuple(spec.family, spec.pixelSize, spec.bold);
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  auto impl = std::make_unique<Impl>();
  impl->module = fonts::Module();
  // Failures return before the cache is touched, so a later call with the same spec tries again.
  if (!impl->module) return nullptr;
  fonts::FaceInfo info;
  impl->face = impl->module->openFace(spec.family, spec.pixelSize, spec.bold, info);
  if (!impl->face) return nullptr;
  auto font = std::shared_ptr<Font>(new Font(std::move(impl)));
  font->family_ = info.family;
  font->path_ = info.path;
  font->ascent_ = info.ascent;
  font->descent_ = info.descent;
  font->lineHeight_ = info.lineHeight;
  // The cache's own reference keeps the font alive after its last user lets go.
  cache.emplace(key, font);
  return font;
}

std::shared_ptr<Font> Font::Default() { return Open(FontSpec{}); }

int32_t Font::MeasureWidth(std::string_view utf8) const {
  std::lock_guard<std::mutex> lock(impl_->m);
  int32_t w = 0;
  for (char32_t cp : DecodeUtf8(utf8)) {
    if (cp == U'\r' || cp == U'\n') continue;
    w += impl_->Get(cp).advance;
  }
  return w;
}

void Font::Draw(Surface& target, int32_t x, int32_t y, std::string_view utf8, uint32_t color) const {
  Draw(target, x, y, utf8, color, 0, 0, target.width, target.height);
}

void Font::Draw(Surface& target, int32_t x, int32_t y, std::string_view utf8, uint32_t color, int32_t clipLeft,
                int32_t clipTop, int32_t clipRight, int32_t clipBottom) const {
  // After this the clip rectangle lies inside the surface, so the pixel loops need no bounds
  // checks.
  clipLeft = std::max(clipLeft, 0);
  clipTop = std::max(clipTop, 0);
  clipRight = std::min(clipRight, target.width);
  clipBottom = std::min(clipBottom, target.height);
  if (clipLeft >= clipRight || clipTop >= clipBottom) return;
  if (target.pixels.size() < static_cast<size_t>(target.width) * static_cast<size_t>(target.height)) return;

  const uint32_t pixel = PixelFromColorRef(color);
  const uint32_t sr = (pixel >> 16) & 0xFF, sg = (pixel >> 8) & 0xFF, sb = pixel & 0xFF;
  // `y` is the top of the line, while glyphs are placed from the baseline, `ascent_` pixels lower.
  const int32_t baseline = y + ascent_;

  std::lock_guard<std::mutex> lock(impl_->m);
  int32_t pen = x;
  for (char32_t cp : DecodeUtf8(utf8)) {
    if (cp == U'\r' || cp == U'\n') continue;
    const Impl::Glyph& g = impl_->Get(cp);
    const int32_t gx = pen + g.left;
    const int32_t gy = baseline - g.top;
    const int32_t x0 = std::max(gx, clipLeft), x1 = std::min(gx + g.width, clipRight);
    const int32_t y0 = std::max(gy, clipTop), y1 = std::min(gy + g.rows, clipBottom);
    for (int32_t py = y0; py < y1; ++py) {
      // Coverage holds one byte per pixel in rows of g.width bytes. Indexing from gy and gx rather
      // than y0 and x0 keeps a glyph cut by the clip in its place.
      const uint8_t* cov = g.coverage.data() + static_cast<size_t>(py - gy) * static_cast<size_t>(g.width);
      uint32_t* row = target.Row(py);
      for (int32_t px = x0; px < x1; ++px) {
        const uint32_t a = cov[px - gx];
        if (a == 0) continue;
        if (a == 255) {
          row[px] = pixel;
          continue;
        }
        const uint32_t d = row[px];
        const uint32_t ia = 255 - a;
        // Adding 127 rounds to nearest. Black at a = 128 over 255 gives (0 + 255 * 127 + 127) /
        // 255 = 127.
        const uint32_t r = (sr * a + ((d >> 16) & 0xFF) * ia + 127) / 255;
        const uint32_t gg = (sg * a + ((d >> 8) & 0xFF) * ia + 127) / 255;
        const uint32_t b = (sb * a + (d & 0xFF) * ia + 127) / 255;
        row[px] = (r << 16) | (gg << 8) | b;
      }
    }
    pen += g.advance;
  }
}

std::vector<std::string> Font::BreakLines(std::string_view text, int32_t maxWidth, size_t maxLines) const {
  std::vector<std::string> lines;
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const auto full = [&] { return lines.size() >= maxLines; };
  const auto breakParagraph = [&](std::string_view para) {
    // An empty paragraph measures 0 and becomes an empty line, so blank lines in the text survive.
    if (maxWidth <= 0 || MeasureWidth(para) <= maxWidth) {
      lines.emplace_back(para);
      return;
    }
    const size_t paraStart = lines.size();
    std::string line;
    size_t i = 0;
    while (i < para.size() && !full()) {
      size_t blanksEnd = i;
      while (blanksEnd < para.size() && isBlank(para[blanksEnd])) ++blanksEnd;
      size_t wordEnd = blanksEnd;
      while (wordEnd < para.size() && !isBlank(para[wordEnd])) ++wordEnd;
      const std::string_view blanks = para.substr(i, blanksEnd - i);
      const std::string_view word = para.substr(blanksEnd, wordEnd - blanksEnd);
      i = wordEnd;

      // Leading blanks stay on a paragraph's first line only.
      const bool first = lines.size() == paraStart && line.empty();
      std::string candidate = line.empty() && !first ? std::string(word) : line + std::string(blanks) + std::string(word);
      // With 10-pixel characters and maxWidth 50, "ab cd ef" grows to "ab cd" (50), fails at 80,
      // and gives "ab cd" and "ef".
      if (MeasureWidth(candidate) <= maxWidth) {
        line = std::move(candidate);
        continue;
      }
      if (word.empty()) continue;  // blanks at a break vanish
      if (!line.empty()) {
        lines.push_back(std::move(line));
        line.clear();
        candidate.assign(word);
        if (MeasureWidth(candidate) <= maxWidth) {
          line = std::move(candidate);
          continue;
        }
      }
      // Too wide alone: break between characters, at least one per line.
      size_t pos = 0;
      while (pos < candidate.size() && !full()) {
        size_t take = 0;
        while (pos + take < candidate.size()) {
          size_t step = 1;
          const auto b = static_cast<uint8_t>(candidate[pos + take]);
          if (b >= 0xF0) step = 4;
          else if (b >= 0xE0) step = 3;
          else if (b >= 0xC0) step = 2;
          // Keeps a sequence cut off at the end of the text from reading past it.
          step = std::min(step, candidate.size() - pos - take);
          // The take > 0 test lets one character through even when it is wider than maxWidth;
          // without it the loop would not advance.
          if (take > 0 && MeasureWidth(std::string_view(candidate).substr(pos, take + step)) > maxWidth) break;
          take += step;
        }
        std::string piece = candidate.substr(pos, take);
        pos += take;
        // The last piece becomes the open line, so following words can still join it.
        if (pos < candidate.size()) lines.push_back(std::move(piece));
        else line = std::move(piece);
      }
    }
    lines.push_back(std::move(line));
  };
  // Paragraphs at CR LF, LF or CR; a break at the very end adds no line.
  size_t start = 0;
  for (size_t i = 0; i < text.size() && !full(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    breakParagraph(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size() && !full()) breakParagraph(text.substr(start));
  // breakParagraph adds its open line without checking the limit, so there can be one line too
  // many.
  if (lines.size() > maxLines) lines.resize(maxLines);
  return lines;
}

void Font::MeasureLines(const std::vector<std::string>& lines, int32_t& width, int32_t& height) const {
  width = 0;
  for (const auto& l : lines) width = std::max(width, MeasureWidth(l));
  height = static_cast<int32_t>(lines.size()) * lineHeight_;
}

}  // namespace xp::platform
