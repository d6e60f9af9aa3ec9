// clsPNG: the tRNS colour key, the solid background and the mix of
// transparent pixels with the background.
#include <cstring>
#include <vector>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/filters.h"
#include "xpPicture/png/Mix.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace xp {
namespace {
constexpr const char* kModule = "clsPNG";

// Runs one step of a procedure that reports nothing: a failing step is skipped.
template <class F>
void Quietly(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

void clsPNG::MakeRGBTransparent(rt::ByteArray& data) noexcept {
  Procedure p("MakeRGBTransparent", kKindClass, kModule);
  XP_STEP(p, {
    // 16-bit samples have been cut to their high bytes, so the key is too
    const bool high = Bitdepht == 16;
    const uint8_t kr = TransparencyData[high ? 0 : 1];
    const uint8_t kg = TransparencyData[high ? 2 : 3];
    const uint8_t kb = TransparencyData[high ? 4 : 5];
    const int32_t W = Width, H = Height;
    if (W < 0 || H < 0) rt::Raise(rt::errSubscript);
    const int32_t L = LineBytes(W, 24);
    const int32_t total = rt::Mul<int32_t>(rt::Mul<int32_t>(W, H), 4);
    if (W > 0 && H > 0) data.CheckRange(0, rt::Add<int32_t>(rt::Mul<int32_t>(H - 1, L), rt::Mul<int32_t>(W, 3)));
    // In place from the last pixel back: pixel (x, y) goes to 4 (y W + x),
    // never before where it is read (L is at most 4 W), and never over a
    // pixel not yet read. A buffer that cannot grow stays as it was.
    std::vector<uint8_t>& v = data.vec();
    png_buffers::GrowKeeping(v, static_cast<size_t>(total));
    uint8_t* d = v.data();
    for (int32_t y = H; y-- > 0;) {
      const uint8_t* row = d + static_cast<size_t>(y) * static_cast<size_t>(L);
      uint8_t* o = d + static_cast<size_t>(y) * static_cast<size_t>(W) * 4;
      for (int32_t x = W; x-- > 0;) {
        const uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
        const uint32_t px = b | (uint32_t{g} << 8) | (uint32_t{r} << 16) |
                            (uint32_t{(r == kr && g == kg && b == kb) ? uint8_t{0} : uint8_t{255}} << 24);
        std::memcpy(o + 4 * x, &px, 4);
      }
    }
    v.resize(static_cast<size_t>(total));
    png_buffers::ReleaseUnused(v);
  });
}

void clsPNG::FillColorArray(rt::ByteArray& data, int32_t color, int32_t L) noexcept {
  Procedure p("FillColorArray", kKindClass, kModule);
  XP_STEP(p, {
    const uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    if (r == g && g == b) {
      png_buffers::Fill(data.data(), r, data.size());
      return;
    }
    if (L <= 0) rt::Raise(rt::errSubscript);
    const size_t n = data.size();
    uint8_t* d = data.data();
    for (size_t row = 0; row < n; row += static_cast<size_t>(L)) {
      const size_t end = std::min(n, row + static_cast<size_t>(L));
      for (size_t at = row; at + 3 <= end; at += 3) {
        d[at] = b;
        d[at + 1] = g;
        d[at + 2] = r;
      }
    }
  });
}

namespace {

// One row: (s x a + g x (255 - a) + 255) \ 256 per channel, which gives the
// pixel itself at alpha 255 and the background at alpha 0. The channels of
// a pixel are mixed two at a time in 16-bit lanes of one word (no lane can
// pass 65280), and each result leaves as a 4-byte word whose last byte is
// the next result's first and is written again by it. A pixel is read
// before its result is written, so the result may lie over the pixels still
// to be read.
inline void MixRow(uint8_t* out, const uint8_t* px, const uint8_t* bg, int64_t n) {
  int64_t c = 0;
  for (; c + 1 < n; ++c) {
    uint32_t p, g;
    std::memcpy(&p, px + 4 * c, 4);
    std::memcpy(&g, bg + 3 * c, 4);
    const uint32_t a = p >> 24, na = 255 - a;
    const uint32_t even = (p & 0x00FF00FFu) * a + (g & 0x00FF00FFu) * na + 0x00FF00FFu;
    const uint32_t odd = ((p >> 8) & 0x00FF00FFu) * a + ((g >> 8) & 0x00FF00FFu) * na + 0x00FF00FFu;
    const uint32_t mixed = ((even >> 8) & 0x00FF00FFu) | (odd & 0xFF00FF00u);
    std::memcpy(out + 3 * c, &mixed, 4);
  }
  for (; c < n; ++c) {
    const uint32_t a = px[4 * c + 3];
    const uint8_t s0 = px[4 * c], s1 = px[4 * c + 1], s2 = px[4 * c + 2];
    out[3 * c] = static_cast<uint8_t>((s0 * a + bg[3 * c] * (255 - a) + 255) >> 8);
    out[3 * c + 1] = static_cast<uint8_t>((s1 * a + bg[3 * c + 1] * (255 - a) + 255) >> 8);
    out[3 * c + 2] = static_cast<uint8_t>((s2 * a + bg[3 * c + 2] * (255 - a) + 255) >> 8);
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels a step in 16-bit lanes, the same sums as above. The four
// pixels are read before their 12 bytes are written, so the result may
// lie over the pixels (it never passes them).
[[gnu::target("ssse3,sse4.1")]] void MixRowSsse3(uint8_t* out, const uint8_t* px, const uint8_t* bg, int64_t n) {
  const __m128i spreadBg = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  const __m128i spreadAlpha = _mm_setr_epi8(3, 3, 3, -1, 7, 7, 7, -1, 11, 11, 11, -1, 15, 15, 15, -1);
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  int64_t c = 0;
  for (; c + 4 <= n; c += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 4 * c));
    uint64_t g8;
    uint32_t g4;
    std::memcpy(&g8, bg + 3 * c, 8);
    std::memcpy(&g4, bg + 3 * c + 8, 4);
    const __m128i g = _mm_shuffle_epi8(_mm_insert_epi32(_mm_cvtsi64_si128(static_cast<long long>(g8)), static_cast<int>(g4), 2), spreadBg);
    const __m128i a = _mm_shuffle_epi8(p, spreadAlpha);
    auto mix = [&](__m128i s, __m128i gs, __m128i as) {
      const __m128i inv = _mm_sub_epi16(full, as);
      return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, as), _mm_mullo_epi16(gs, inv)), full), 8);
    };
    const __m128i lo = mix(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = mix(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(a, zero));
    const __m128i r = _mm_shuffle_epi8(_mm_packus_epi16(lo, hi), pack);
    const uint64_t r8 = static_cast<uint64_t>(_mm_cvtsi128_si64(r));
    const uint32_t r4 = static_cast<uint32_t>(_mm_extract_epi32(r, 2));
    std::memcpy(out + 3 * c, &r8, 8);
    std::memcpy(out + 3 * c + 8, &r4, 4);
  }
  MixRow(out + 3 * c, px + 4 * c, bg + 3 * c, n - c);
}
#endif

// The vector form where the processor has it (the same switch as the filters').
inline void MixAnyRow(uint8_t* out, const uint8_t* px, const uint8_t* bg, int64_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (png_filters::ActiveCode() == png_filters::Code::Sse41) return MixRowSsse3(out, px, bg, n);
#endif
  MixRow(out, px, bg, n);
}

}  // namespace

void MixOverColour(const uint8_t* bgra, int64_t n, uint32_t colorRef, uint8_t* out) {
  if (n <= 0) return;
  // one background row of the colour, with the spare byte the word reads take
  std::vector<uint8_t> bg(static_cast<size_t>(3 * n + 4));
  for (int64_t c = 0; c < n; ++c) {
    bg[3 * c] = static_cast<uint8_t>(colorRef >> 16);
    bg[3 * c + 1] = static_cast<uint8_t>(colorRef >> 8);
    bg[3 * c + 2] = static_cast<uint8_t>(colorRef);
  }
  MixAnyRow(out, bgra, bg.data(), n);
}

void clsPNG::BlendBkgnd(const rt::ObjectRef& obj, rt::ByteArray& data, int32_t& x, int32_t& y) noexcept {
  const int32_t W = Width, H = Height;
  int32_t L = 0;
  Quietly([&] { L = LineBytes(W, 24); });
  // The background: every row alike for a solid colour, so one row of it
  // stands for all; the rows of the object otherwise.
  rt::ByteArray background;
  bool solid = !obj;
  bool capture = false;
  int32_t captureDc = 0;
  int32_t bandFirst = 0, bandRows = 0;  // the data rows the captured band holds
  // 1. no object: a solid background
  if (solid) {
    Quietly([&] { background.ReDim(static_cast<size_t>(std::max(L, 0))); });
    const int32_t colour = IsTrue(OwnBkgndOn) ? BackColor : BkgdColor;
    FillColorArray(background, colour, L);
  } else if (W > 0 && H > 0 && data.size() / 4 >= static_cast<size_t>(W) * static_cast<size_t>(H)) {
    // 2. the pixels already on the object, under the image (only for a whole
    // picture: a header's size alone never enlarges the object)
    int32_t hdc = 0;
    Quietly([&] { hdc = rt::GetProperty(obj, "hDC").ToLong(); });
    Quietly([&] {
      const int32_t need = rt::Mul<int32_t>(builder_->TwipsPerPixelX(), W);
      if (rt::GetProperty(obj, "Width").ToDouble() < need)
        rt::PutProperty(obj, "Width", rt::Variant(rt::Add<int32_t>(need, 100)));
    });
    Quietly([&] {
      const int32_t need = rt::Mul<int32_t>(builder_->TwipsPerPixelY(), H);
      if (rt::GetProperty(obj, "Height").ToDouble() < need)
        rt::PutProperty(obj, "Height", rt::Variant(rt::Add<int32_t>(need, 100)));
    });
    Quietly([&] { hdc = rt::GetProperty(obj, "hDC").ToLong(); });
    // Captured in bands of rows as the mix reaches them (below): the same
    // bytes as one capture of the whole area, without a buffer of its size.
    capture = true;
    captureDc = hdc;
  } else {
    Quietly([&] { background.ReDim(data.size()); });
  }
  // 3. the mix, row r of the pixels with row r of the background, written
  // over the pixels: a result row never reaches pixels not yet read.
  Quietly([&] {
    int64_t total = 0;
    if (L > 0 && H > 0) total = rt::Mul<int32_t>(L, H);
    const int64_t pixels = static_cast<int64_t>(data.size() / 4);
    std::vector<uint8_t>& v = data.vec();
    // no row length (its arithmetic failed): nothing to mix into
    if (W <= 0 || H <= 0 || int64_t{L} < 3 * int64_t{W}) {
      v.resize(static_cast<size_t>(total));
      return;
    }
    // fewer pixels than the picture has: no result is made from the header's size alone
    if (pixels < int64_t{W} * H) {
      v.clear();
      return;
    }
    if (static_cast<int64_t>(v.size()) < total) v.resize(static_cast<size_t>(total), 0);
    uint8_t* d = v.data();
    constexpr int32_t kBand = 64;
    if (capture) Quietly([&] { background.ReDim(static_cast<size_t>(L) * static_cast<size_t>(std::min(kBand, H))); });
    for (int32_t r = 0; W > 0 && r < H; ++r) {
      const int64_t rowAt = int64_t{r} * L;
      const int64_t first = int64_t{r} * W;
      const int64_t cols = std::clamp<int64_t>(pixels - first, 0, W);
      if (capture && r >= bandFirst + bandRows) {
        // Data rows run bottom-up: rows r .. r + n - 1 lie over the n
        // picture rows that end at H - r.
        bandFirst = r;
        bandRows = std::min(kBand, H - r);
        png_buffers::Fill(background.data(), 0, background.size());
        Quietly([&] {
          builder_->CaptureBackground(captureDc, x, rt::Add<int32_t>(y, H - r - bandRows), W, bandRows, background);
        });
      }
      const int64_t bgSize = capture ? std::min<int64_t>(int64_t{bandRows} * L, static_cast<int64_t>(background.size()))
                                     : static_cast<int64_t>(background.size());
      const int64_t bgAt = solid ? 0 : capture ? int64_t{r - bandFirst} * L : rowAt;
      // the part of the background row that exists
      const int64_t bgCols = std::clamp<int64_t>((bgSize - bgAt) / 3, 0, cols);
      uint8_t* out = d + rowAt;
      if (cols == 0) {
        png_buffers::Fill(out, 0, static_cast<size_t>(L));
        continue;
      }
      const uint8_t* px = d + 4 * first;
      const uint8_t* bg = bgCols > 0 ? background.data() + bgAt : nullptr;
      MixAnyRow(out, px, bg, bgCols);
      // pixels without a background byte mix with black
      for (int64_t c = bgCols; c < cols; ++c)
        for (int k = 0; k < 3; ++k) out[3 * c + k] = static_cast<uint8_t>((px[4 * c + k] * px[4 * c + 3] + 255) >> 8);
      png_buffers::Fill(out + 3 * cols, 0, static_cast<size_t>(L - 3 * cols));
    }
    v.resize(static_cast<size_t>(total));
    png_buffers::ReleaseUnused(v);
  });
}

}  // namespace xp
