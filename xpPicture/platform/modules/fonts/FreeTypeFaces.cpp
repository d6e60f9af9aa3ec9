// SPDX-License-Identifier: MIT
// FreeType faces found with fontconfig: the fonts module.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <mutex>
#include <strings.h>

#include "xpPicture/platform/modules/fonts/FontModule.h"

// GCC names AddressSanitizer with a macro, clang as a feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OMBRIX_ASAN_BY_FEATURE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(OMBRIX_ASAN_BY_FEATURE)
#include <sanitizer/lsan_interface.h>
#define OMBRIX_LEAK_CHECKER 1
#else
#define OMBRIX_LEAK_CHECKER 0
#endif

namespace xp::platform::fonts {

namespace {

// Opens a FreeType face for a family name and pixel size, and renders its glyphs as 8-bit
// coverage. OpenFace gathers candidate files, first from fontconfig and then from a fixed path,
// and hands out the first that opens as an opaque handle. RenderGlyph draws through that handle
// and CloseFace deletes it. The open faces share one FreeType library by shared_ptr, so it lives
// until the last handle is closed.
constexpr const char* kFallbackFamily = "DejaVu Sans";
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One FreeType library for all faces; it goes when the last face goes.
struct Library {
  FT_Library ft = nullptr;
  Library() {
    // A failed start is kept as a null ft, which OpenFace checks before it uses the library.
    if (FT_Init_FreeType(&ft) != 0) ft = nullptr;
  }
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

std::shared_ptr<Library> SharedLibrary() {
  static std::mutex m;
  // Weak, so that this cache does not keep the library alive by itself; a shared_ptr here would
  // hold it until the process ends.
  static std::weak_ptr<Library> weak;
  std::lock_guard<std::mutex> lock(m);
  auto lib = weak.lock();
  if (!lib) {
    lib = std::make_shared<Library>();
    weak = lib;
  }
  return lib;
}

// fontconfig loads its configuration at the first use and keeps it for the
// process. The loading leaks a few hundred bytes inside the library (in its
// XML handlers), which the leak checker of a sanitizer build is told to
// overlook: those allocations only, nothing allocated afterwards.
bool InitFontconfig() {
  // The static runs the lambda once, even with several threads calling; a failure is remembered
  // too and not tried again.
  static const bool ok = [] {
#if OMBRIX_LEAK_CHECKER
    __lsan::ScopedDisabler overlook;
#endif
    return FcInit() == FcTrue;
  }();
  return ok;
}

struct Match {
  std::string file;
  int index = 0;
  std::string family;
};

// The file fontconfig picks for the family; with `exact`, only a face that
// carries the family's name counts (fontconfig always answers something).
bool FindFace(const std::string& family, bool bold, bool exact, Match& out) {
  if (!InitFontconfig()) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must come before FcFontMatch: the first applies the configuration's rules,
  // the second fills in what the pattern still lacks. The null configuration means the current
  // one.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    bool named = !exact;
    FcChar8* name = nullptr;
    // A face may carry several family names. Each is compared without regard to case, and the
    // first is the one reported.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
      if (!named && strcasecmp(reinterpret_cast<const char*>(name), family.c_str()) == 0) named = true;
      if (i == 0) out.family = reinterpret_cast<const char*>(name);
    }
    if (named) {
      // The string belongs to the match pattern, so it is copied before that pattern is destroyed
      // below.
      out.file = reinterpret_cast<const char*>(file);
      int index = 0;
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
      if (exact) out.family = family;
      ok = true;
    }
  }
  FcPatternDestroy(match);
  return ok;
}

// FreeType measures in 64ths of a pixel; adding 32 before the shift rounds to the nearest pixel.
// 95 (about 1.48) gives 127 >> 6 = 1, and 100 (about 1.56) gives 132 >> 6 = 2.
inline int32_t Round26_6(FT_Pos v) { return static_cast<int32_t>((v + 32) >> 6); }

}  // namespace

namespace {

struct Face {
  std::shared_ptr<Library> lib;
  FT_Face face = nullptr;
  // The face is closed in the destructor's body, before the member lib is released, because
  // FT_Done_Face still needs its library.
  ~Face() {
    if (face) FT_Done_Face(face);
  }
};

void* OpenFaceOrThrow(const std::string& family, int32_t pixelSize, bool bold, FaceInfo& info) {
  auto face = std::make_unique<Face>();
  face->lib = SharedLibrary();
  if (!face->lib->ft) return nullptr;

  std::vector<Match> candidates;
  Match found;
  if (FindFace(family, bold, true, found)) candidates.push_back(found);
  found = {};
  if (FindFace(kFallbackFamily, bold, false, found)) candidates.push_back(found);
  candidates.push_back(Match{kFallbackFile, 0, kFallbackFamily});

  const int32_t px = std::max<int32_t>(1, pixelSize);
  for (const auto& c : candidates) {
    FT_Face f = nullptr;
    if (FT_New_Face(face->lib->ft, c.file.c_str(), c.index, &f) != 0) continue;
    if (FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px)) != 0) {
      FT_Done_Face(f);
      continue;
    }
    face->face = f;
    info.family = c.family;
    info.path = c.file;
    const FT_Size_Metrics& sm = f->size->metrics;
    info.ascent = Round26_6(sm.ascender);
    info.descent = Round26_6(-sm.descender);
    info.lineHeight = std::max(Round26_6(sm.height), info.ascent + info.descent);
    return face.release();
  }
  return nullptr;
}

void RenderGlyphOrThrow(void* handle, char32_t cp, GlyphImage& g) {
  const FT_Face face = static_cast<Face*>(handle)->face;
  const FT_UInt index = FT_Get_Char_Index(face, cp);
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return;
  FT_GlyphSlot slot = face->glyph;
  g.advance = Round26_6(slot->advance.x);
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || !bm.buffer) return;
  g.width = static_cast<int32_t>(bm.width);
  g.rows = static_cast<int32_t>(bm.rows);
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
  for (int32_t r = 0; r < g.rows; ++r) {
    const uint8_t* src = bm.pitch >= 0 ? bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch
                                       : bm.buffer + static_cast<ptrdiff_t>(g.rows - 1 - r) * -bm.pitch;
    std::copy(src, src + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(r) * g.width);
  }
}

// No exception leaves the module: a program may run another C++ runtime
// than the module's (the tool has its own built in), and a throw from one
// into the other is not sound. What can throw here is an allocation: no
// face then, or an empty glyph.
void* OpenFace(const std::string& family, int32_t pixelSize, bool bold, FaceInfo& info) noexcept {
  try {
    return OpenFaceOrThrow(family, pixelSize, bold, info);
  } catch (...) {
    return nullptr;
  }
}

void RenderGlyph(void* handle, char32_t cp, GlyphImage& g) noexcept {
  try {
    RenderGlyphOrThrow(handle, cp, g);
  } catch (...) {
    g = GlyphImage{};
  }
}

void CloseFace(void* face) noexcept { delete static_cast<Face*>(face); }

constexpr ModuleTable kTable{kModuleVersion, OpenFace, RenderGlyph, CloseFace};

}  // namespace
}  // namespace xp::platform::fonts

extern "C" __attribute__((visibility("default"))) const void* OmbrixPictureFontModule() {
  return &xp::platform::fonts::kTable;
}
