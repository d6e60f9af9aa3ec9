// SPDX-License-Identifier: MIT
// clsPNG: pixel format conversion from PNG rows to bitmap rows.
#include <algorithm>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/filters.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/rows.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

namespace xp {
namespace {
constexpr const char* kModule = "clsPNG";
}

namespace {

// d[j] = s[2j] for j < half: the high byte of every 16-bit sample. `d` may
// be `s` itself (each byte moves to or before where it was read).
inline void HighBytes(uint8_t* d, const uint8_t* s, size_t half) {
  size_t j = 0;
#if defined(__x86_64__)
  // both loads come before the store, which lies at or before them
  const __m128i low = _mm_set1_epi16(0xFF);
  for (; j + 16 <= half; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * j + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
  }
#endif
  for (; j < half; ++j) d[j] = s[2 * j];
}

// Bytes 0 and 2 of `groups` groups of three exchanged.
inline void SwapRedBlue3(uint8_t* d, size_t groups) {
  size_t g = 0;
  // four groups (12 bytes) per step through three 32-bit words
  for (; g + 4 <= groups; g += 4) {
    uint8_t* p = d + 3 * g;
    uint32_t a, b, c;
    std::memcpy(&a, p, 4);      // r0 g0 b0 r1
    std::memcpy(&b, p + 4, 4);  // g1 b1 r2 g2
    std::memcpy(&c, p + 8, 4);  // b2 r3 g3 b3
    const uint32_t na = ((a >> 16) & 0xFFu) | (a & 0xFF00u) | ((a & 0xFFu) << 16) | ((b >> 8 & 0xFFu) << 24);
    const uint32_t nb = (b & 0xFFu) | ((a >> 24) << 8) | ((c & 0xFFu) << 16) | (b & 0xFF000000u);
    const uint32_t nc = ((b >> 16) & 0xFFu) | ((c >> 24) << 8) | (c & 0xFF0000u) | (((c >> 8) & 0xFFu) << 24);
    std::memcpy(p, &na, 4);
    std::memcpy(p + 4, &nb, 4);
    std::memcpy(p + 8, &nc, 4);
  }
  for (; g < groups; ++g) std::swap(d[3 * g], d[3 * g + 2]);
}

}  // namespace

void clsPNG::Conv16To8(rt::ByteArray& data) noexcept {
  Procedure p("Conv16To8", kKindClass, kModule);
  XP_STEP(p, {
    const size_t n = data.size();
    if (n % 2 != 0) rt::Raise(rt::errSubscript);
    HighBytes(data.data(), data.data(), n / 2);
    data.vec().resize(n / 2);
    png_buffers::ReleaseUnused(data.vec());
  });
}

void clsPNG::ReverseRGB(rt::ByteArray& data) noexcept { SwapRedBlue3(data.data(), data.size() / 3); }

void clsPNG::Conv16To8ReverseRGB(rt::ByteArray& data) noexcept {
  const size_t n = data.size();
  // An odd length is Conv16To8's failure, with ReverseRGB after it.
  if (n % 2 != 0) {
    Conv16To8(data);
    ReverseRGB(data);
    return;
  }
  Procedure p("Conv16To8", kKindClass, kModule);
  XP_STEP(p, {
    // A block of whole groups is narrowed and then reversed while it is in
    // the cache; the next block is read beyond all that is written.
    constexpr size_t kBlock = 3 * 1024;
    const size_t half = n / 2;
    uint8_t* d = data.data();
    for (size_t j = 0; j < half; j += kBlock) {
      const size_t len = std::min(kBlock, half - j);
      HighBytes(d + j, d + 2 * j, len);
      SwapRedBlue3(d + j, len / 3);
    }
    data.vec().resize(half);
    png_buffers::ReleaseUnused(data.vec());
  });
}

namespace {
// Red and blue of four-byte pixels exchanged while `n` pixels move from `s`
// to `d` (the same place or apart); four pixels a step in SSE2.
inline void SwapRedBlue(uint8_t* d, const uint8_t* s, size_t n) {
  size_t i = 0;
#if defined(__x86_64__)
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
    const __m128i r = _mm_or_si128(_mm_and_si128(v, keep),
                                   _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low), _mm_slli_epi32(_mm_and_si128(v, low), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), r);
  }
#endif
  for (; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, s + 4 * i, 4);
    v = (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16);
    std::memcpy(d + 4 * i, &v, 4);
  }
}
}  // namespace

namespace png_rows {

// Each form does to one row what its whole-buffer stages do to every row.
void ConvertRow(const RowPlan& plan, const uint8_t* src, uint8_t* dst) noexcept {
  const size_t w = static_cast<size_t>(plan.width);
  switch (plan.form) {
    case RowForm::Pad:
      std::memcpy(dst, src, plan.srcBytes);
      break;
    case RowForm::Pal2:
      for (size_t x = 0; x < w; ++x) dst[x] = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3;
      break;
    case RowForm::Grey16:
      HighBytes(dst, src, w);
      break;
    case RowForm::Rgb8:
      std::memcpy(dst, src, 3 * w);
      SwapRedBlue3(dst, w);
      break;
    case RowForm::Rgb16:
      HighBytes(dst, src, 3 * w);
      SwapRedBlue3(dst, w);
      break;
    case RowForm::GreyAlpha8:
    case RowForm::GreyAlpha16: {
      const size_t step = plan.form == RowForm::GreyAlpha8 ? 2 : 4;
      for (size_t x = 0; x < w; ++x) {
        const uint8_t g = src[step * x], a = src[step * x + step / 2];
        const uint32_t px = g | (uint32_t{g} << 8) | (uint32_t{g} << 16) | (uint32_t{a} << 24);
        std::memcpy(dst + 4 * x, &px, 4);
      }
      break;
    }
    case RowForm::Rgba8:
      SwapRedBlue(dst, src, w);
      break;
    case RowForm::Rgba16:
      HighBytes(dst, src, 4 * w);
      SwapRedBlue(dst, dst, w);
      break;
  }
}

namespace {

// (s x a + g x (255 - a) + 255) / 256 in each channel of p (blue, green,
// red, alpha from the low byte up) over the background g (0x00RRGGBB), as
// the background mix does; the fourth byte 0.
inline uint32_t MixPixel(uint32_t p, uint32_t gEven, uint32_t gOdd) {
  const uint32_t a = p >> 24, na = 255 - a;
  const uint32_t even = (p & 0x00FF00FFu) * a + gEven * na + 0x00FF00FFu;
  const uint32_t odd = ((p >> 8) & 0x00FF00FFu) * a + gOdd * na + 0x00FF00FFu;
  return ((even >> 8) & 0x00FF00FFu) | (odd & 0x0000FF00u);
}

// Pixels of `step` bytes whose red, green, blue and alpha lie at bytes r,
// r + d, r + 2d and r + 3d (8-bit samples, or the high bytes of 16-bit ones).
template <size_t Step, size_t D, bool Alpha>
inline void ColourPixels(const uint8_t* src, uint32_t* out, size_t from, size_t w, bool mix, uint32_t background) {
  const uint32_t gEven = background & 0x00FF00FFu, gOdd = (background >> 8) & 0x00FF00FFu;
  for (size_t c = from; c < w; ++c) {
    const uint8_t* s = src + Step * c;
    const uint32_t rgb = (uint32_t{s[0]} << 16) | (uint32_t{s[D]} << 8) | s[2 * D];
    if constexpr (Alpha) {
      out[c] = mix ? MixPixel(rgb | (uint32_t{s[3 * D]} << 24), gEven, gOdd) : rgb;
    } else {
      (void)mix, (void)gEven, (void)gOdd;
      out[c] = rgb;
    }
  }
}

// Grey and alpha pixels of `step` bytes (the grey at 0, the alpha at step / 2).
template <size_t Step>
inline void GreyPixels(const uint8_t* src, uint32_t* out, size_t from, size_t w, bool mix, uint32_t background) {
  const uint32_t gEven = background & 0x00FF00FFu, gOdd = (background >> 8) & 0x00FF00FFu;
  for (size_t c = from; c < w; ++c) {
    const uint32_t g = src[Step * c] * 0x010101u;
    out[c] = mix ? MixPixel(g | (uint32_t{src[Step * c + Step / 2]} << 24), gEven, gOdd) : g;
  }
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Four pixels of `form` as blue, green, red, alpha quads (alpha 0 when
// `alpha` is not kept), read from the restored row at pixel c; `Fits` tells
// whether the reads for pixels c to c + 3 stay inside a row of w pixels.
struct Quads {
  RowForm form;
  __m128i first, second;  // the shuffles of the first load, and of the second (two loads: 16-bit RGB and RGBA)
  size_t bytes;           // per pixel
  size_t reach;           // bytes read from the first pixel's
};

[[gnu::target("ssse3")]] inline Quads QuadsOf(RowForm form, bool alpha) {
  const char k = alpha ? 0 : -1;  // the alpha's byte, or none
  const __m128i none = _mm_set1_epi8(-1);
  switch (form) {
    case RowForm::Rgb8:
      return {form, _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1), none, 3, 16};
    case RowForm::Rgb16:
      return {form, _mm_setr_epi8(4, 2, 0, -1, 10, 8, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1),
              _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, 2, 0, -1, 10, 8, 6, -1), 6, 28};
    case RowForm::Rgba8:
      return {form, _mm_setr_epi8(2, 1, 0, char(k | 3), 6, 5, 4, char(k | 7), 10, 9, 8, char(k | 11), 14, 13, 12, char(k | 15)),
              none, 4, 16};
    case RowForm::Rgba16:
      return {form, _mm_setr_epi8(4, 2, 0, char(k | 6), 12, 10, 8, char(k | 14), -1, -1, -1, -1, -1, -1, -1, -1),
              _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, 4, 2, 0, char(k | 6), 12, 10, 8, char(k | 14)), 8, 32};
    case RowForm::GreyAlpha8:
      return {form, _mm_setr_epi8(0, 0, 0, char(k | 1), 2, 2, 2, char(k | 3), 4, 4, 4, char(k | 5), 6, 6, 6, char(k | 7)),
              none, 2, 16};
    case RowForm::GreyAlpha16:
      return {form, _mm_setr_epi8(0, 0, 0, char(k | 2), 4, 4, 4, char(k | 6), 8, 8, 8, char(k | 10), 12, 12, 12, char(k | 14)),
              none, 4, 16};
    default:
      return {form, none, none, 0, 0};
  }
}

[[gnu::target("ssse3")]] inline __m128i LoadQuads(const Quads& q, const uint8_t* p) {
  const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), q.first);
  if (q.form != RowForm::Rgb16 && q.form != RowForm::Rgba16) return a;
  const size_t second = q.form == RowForm::Rgb16 ? 12 : 16;
  return _mm_or_si128(a, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + second)), q.second));
}

// Four pixels a step: the colour bytes of each moved into place by
// shuffles, and with `mix` the alpha mixed with the background in 16-bit
// lanes (no lane passes 65280), the sums of MixPixel. Returns how many
// pixels were done (the rest would read past the row).
[[gnu::target("ssse3")]] size_t ShuffledPixels(RowForm form, const uint8_t* src, uint32_t* out, size_t w, bool mix,
                                               uint32_t background) {
  const Quads q = QuadsOf(form, mix);
  if (q.bytes == 0) return 0;
  size_t c = 0;
  if (!mix) {
    for (; q.bytes * c + q.reach <= q.bytes * w; c += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), LoadQuads(q, src + q.bytes * c));
    return c;
  }
  const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  const __m128i bg = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(background & 0xFFFFFFu)), zero);
  const __m128i spreadAlpha = _mm_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
  const auto mixed = [&](__m128i s, __m128i a) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(s, a), _mm_mullo_epi16(bg, _mm_sub_epi16(full, a))), full);
    return _mm_srli_epi16(sum, 8);
  };
  for (; q.bytes * c + q.reach <= q.bytes * w; c += 4) {
    const __m128i p = LoadQuads(q, src + q.bytes * c);
    const __m128i a = _mm_shuffle_epi8(p, spreadAlpha);
    const __m128i lo = mixed(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi8(a, zero));
    const __m128i hi = mixed(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi8(a, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c), _mm_and_si128(_mm_packus_epi16(lo, hi), colour));
  }
  return c;
}
#endif

// The colour of every index, a row of `w` pixels whose indices `Index` reads.
template <class Index>
inline uint32_t IndexedPixels(uint32_t* out, size_t w, const uint32_t* colours, Index index) {
  uint32_t used = 0;
  for (size_t x = 0; x < w; ++x) {
    const uint32_t v = colours[index(x)];
    used |= v;
    out[x] = v;
  }
  return used;
}

}  // namespace

uint32_t TargetRow(const RowPlan& plan, const uint8_t* src, uint32_t* out, const TargetColours& to) noexcept {
  const size_t w = static_cast<size_t>(plan.width);
  const uint32_t* colours = to.colours;
  switch (plan.form) {
    case RowForm::Pad:
      if (plan.pixelBits == 8) return IndexedPixels(out, w, colours, [src](size_t x) { return src[x]; });
      if (plan.pixelBits == 4)
        return IndexedPixels(out, w, colours, [src](size_t x) { return (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15; });
      return IndexedPixels(out, w, colours, [src](size_t x) { return (src[x >> 3] >> (7 - (x & 7))) & 1; });
    case RowForm::Pal2:
      return IndexedPixels(out, w, colours, [src](size_t x) { return (src[x >> 2] >> (6 - 2 * (x & 3))) & 3; });
    case RowForm::Grey16:
      return IndexedPixels(out, w, colours, [src](size_t x) { return src[2 * x]; });
    default:
      break;
  }
  size_t from = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  if (png_filters::ActiveCode() == png_filters::Code::Sse41)
    from = ShuffledPixels(plan.form, src, out, w, plan.bottomUp && to.mix, to.background);
#endif
  switch (plan.form) {
    case RowForm::Rgb8: ColourPixels<3, 1, false>(src, out, from, w, false, 0); break;
    case RowForm::Rgb16: ColourPixels<6, 2, false>(src, out, from, w, false, 0); break;
    default: break;
  }
  if (to.keyed && !plan.bottomUp) {
    for (size_t c = 0; c < w; ++c) out[c] = out[c] == to.key ? to.background : out[c];
    return 0;
  }
  switch (plan.form) {
    case RowForm::Rgba8: ColourPixels<4, 1, true>(src, out, from, w, to.mix, to.background); break;
    case RowForm::Rgba16: ColourPixels<8, 2, true>(src, out, from, w, to.mix, to.background); break;
    case RowForm::GreyAlpha8: GreyPixels<2>(src, out, from, w, to.mix, to.background); break;
    case RowForm::GreyAlpha16: GreyPixels<4>(src, out, from, w, to.mix, to.background); break;
    default: break;
  }
  return 0;
}

}  // namespace png_rows

void clsPNG::ReverseRGBA(rt::ByteArray& data) noexcept {
  Procedure p("ReverseRGBA", kKindClass, kModule);
  XP_STEP(p, {
    uint8_t* d = data.data();
    const size_t n = data.size();
    const size_t whole = n / 4;
    SwapRedBlue(d, d, whole);
    // a last group that reaches its third byte
    if (n % 4 == 3) std::swap(d[4 * whole], d[4 * whole + 2]);
  });
}

void clsPNG::GrayAToRGBA(rt::ByteArray& data) noexcept {
  Procedure p("GrayAToRGBA", kKindClass, kModule);
  XP_STEP(p, {
    const size_t n = data.size();
    if (n % 2 != 0) rt::Raise(rt::errSubscript);
    const size_t total = static_cast<size_t>(rt::Mul<int32_t>(rt::ToInt32(static_cast<int64_t>(n)), 2));
    // In place from the last pair back: pair i is read before pixel i, which
    // lies at or after it, is written, and no later pixel reaches a pair not
    // yet read. A buffer that cannot grow stays as it was.
    std::vector<uint8_t>& v = data.vec();
    png_buffers::GrowKeeping(v, total);
    uint8_t* d = v.data();
    for (size_t i = n / 2; i-- > 0;) {
      const uint8_t g = d[2 * i], a = d[2 * i + 1];
      const uint32_t px = g | (uint32_t{g} << 8) | (uint32_t{g} << 16) | (uint32_t{a} << 24);
      std::memcpy(d + 4 * i, &px, 4);
    }
  });
}

void clsPNG::Pal2To8(int32_t& w, int32_t& h, rt::ByteArray& data, int32_t rowBytes) noexcept {
  Procedure p("Pal2To8", kKindClass, kModule);
  XP_STEP(p, {
    const int32_t R = LineBytes(w, 8);
    const int32_t total = rt::Mul<int32_t>(R, h);
    const int32_t S = rt::Sub<int32_t>(rowBytes, 1);
    if (total < 0 || w < 0) rt::Raise(rt::errSubscript);
    // the source must hold every pixel before the result is made
    if (h > 0 && w > 0) data.CheckRange(0, rt::Add<int32_t>(rt::Mul<int32_t>(h - 1, S), (w - 1) / 4 + 1));
    rt::ByteArray out(static_cast<size_t>(total));
    const uint8_t* s = data.data();
    uint8_t* o = out.data();
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = s + static_cast<size_t>(y) * static_cast<size_t>(S);
      uint8_t* dst = o + static_cast<size_t>(y) * static_cast<size_t>(R);
      for (int32_t x = 0; x < w; ++x) dst[x] = (src[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    }
    data = std::move(out);
  });
}

int32_t clsPNG::LineBytes(int32_t w, int16_t bits) noexcept {
  int32_t result = 0;
  Procedure p("LineBytes", kKindClass, kModule);
  XP_STEP_R(p, result, {
    result = rt::Mul<int32_t>(rt::IntDiv<int32_t>(rt::Add<int32_t>(rt::Mul<int32_t>(w, bits), 31), 32), 4);
  });
  return result;
}

void clsPNG::Align32(int16_t bits, rt::ByteArray& data) noexcept {
  Procedure p("Align32", kKindClass, kModule);
  XP_STEP(p, {
    if (bits == 32) return;
    const int32_t D = LineBytes(Width, bits);
    const int32_t S = DataPerRow() - 1;
    if (D == S) return;
    const int32_t H = Height;
    const int32_t total = rt::Mul<int32_t>(D, H);
    if (total < 0 || S < 0 || H < 0) rt::Raise(rt::errSubscript);
    if (H > 0) data.CheckRange(0, rt::Mul<int32_t>(S, H));
    // Longer rows than the padded length are cut to it. The rows move inside
    // the buffer: backwards when they grow, forwards when they shrink.
    const size_t copy = static_cast<size_t>(std::min(S, D));
    const size_t pad = static_cast<size_t>(D) - copy;
    std::vector<uint8_t>& v = data.vec();
    if (v.size() < static_cast<size_t>(total)) v.resize(static_cast<size_t>(total));
    uint8_t* d = v.data();
    if (D > S) {
      for (int32_t y = H - 1; y >= 0; --y) {
        png_buffers::Move(d + static_cast<size_t>(y) * D, d + static_cast<size_t>(y) * S, copy);
        png_buffers::Fill(d + static_cast<size_t>(y) * D + copy, 0, pad);
      }
    } else {
      for (int32_t y = 0; y < H; ++y) png_buffers::Move(d + static_cast<size_t>(y) * D, d + static_cast<size_t>(y) * S, copy);
    }
    v.resize(static_cast<size_t>(total));
    png_buffers::ReleaseUnused(v);
  });
}

void clsPNG::MirrorData(rt::ByteArray& data, int32_t R) noexcept {
  Procedure p("MirrorData", kKindClass, kModule);
  XP_STEP(p, {
    const int64_t n = static_cast<int64_t>(data.size());
    if (R == 0) rt::Raise(rt::errDivisionByZero);
    if (R < 0) rt::Raise(rt::errSubscript);
    const int64_t rows = n / R;
    // rows change places pairwise; the bytes after the last whole row become 0
    uint8_t* d = data.data();
    std::vector<uint8_t> tmp(rows >= 2 ? static_cast<size_t>(R) : 0);
    for (int64_t r = 0, q = rows - 1; r < q; ++r, --q) {
      std::memcpy(tmp.data(), d + r * R, static_cast<size_t>(R));
      std::memcpy(d + r * R, d + q * R, static_cast<size_t>(R));
      std::memcpy(d + q * R, tmp.data(), static_cast<size_t>(R));
    }
    png_buffers::Fill(d + rows * R, 0, static_cast<size_t>(n - rows * R));
  });
}

void clsPNG::ReverseRGBAMirrored(rt::ByteArray& data, int32_t R) noexcept {
  // Whole rows of whole pixels only; anything else goes step by step.
  const size_t n = data.size();
  if (R <= 0 || R % 4 != 0 || n % static_cast<size_t>(R) != 0) {
    ReverseRGBA(data);
    MirrorData(data, R);
    return;
  }
  Procedure p("ReverseRGBA", kKindClass, kModule);
  XP_STEP(p, {
    const size_t row = static_cast<size_t>(R), rows = n / row, px = row / 4;
    uint8_t* d = data.data();
    std::vector<uint8_t> tmp(row);
    for (size_t r = 0, q = rows - 1; rows > 0 && r <= q && q < rows; ++r, --q) {
      uint8_t* top = d + r * row;
      uint8_t* bottom = d + q * row;
      if (r == q) {
        SwapRedBlue(top, top, px);
        break;
      }
      SwapRedBlue(tmp.data(), top, px);
      SwapRedBlue(top, bottom, px);
      std::memcpy(bottom, tmp.data(), row);
    }
  });
}

namespace png_rows {
namespace {
// The alphas of a grey picture's levels: 255, and 0 at the key's level.
void GreyKeyTables(const rt::ByteArray& grey, const rt::ByteArray& key, int32_t depth, rt::ByteArray& alphas) {
  const int64_t N = static_cast<int64_t>(grey.size() / 3);
  // 16-bit pixels keep their high byte, so the key does too
  const int64_t t = key[depth == 16 ? 0 : 1];
  rt::ByteArray alpha(static_cast<size_t>(N));
  png_buffers::Fill(alpha.data(), 255, alpha.size());
  alpha[t] = 0;
  alphas = std::move(alpha);
}
}  // namespace

void TakeKeyTables(clsPNG& png, PictureBuilder& pb) {
  if (png.ColorType == 0) {
    rt::ByteArray grey = pb.InitColorTable_Grey(rt::ToInt16(png.Bitdepht), False);
    png.Palette = grey;
    rt::ByteArray alphas;
    GreyKeyTables(png.Palette, png.TransparencyData, png.Bitdepht, alphas);
    png.TransparencyData = std::move(alphas);
  }
  png.PaletteEntries = rt::ToInt32(static_cast<int64_t>(png.Palette.size() / 3));
}

size_t KeyQuads(const rt::ByteArray& palette, const rt::ByteArray& alphas, uint32_t (&quad)[256]) noexcept {
  // one BGRA quad per palette index, opaque beyond the alpha table
  const size_t entries = std::min<size_t>(palette.size() / 3, 256);
  std::fill(quad, quad + 256, 0u);
  for (size_t i = 0; i < entries; ++i) {
    const uint8_t a = i < alphas.size() ? alphas.data()[i] : 255;
    const uint8_t* e = palette.data() + 3 * i;
    quad[i] = static_cast<uint32_t>(e[2]) | (static_cast<uint32_t>(e[1]) << 8) | (static_cast<uint32_t>(e[0]) << 16) |
              (static_cast<uint32_t>(a) << 24);
  }
  return entries;
}

bool KeyColours(const clsPNG& png, PictureBuilder& pb, uint32_t background, uint32_t (&colours)[256]) noexcept {
  try {
    rt::ByteArray palette = png.Palette, alphas = png.TransparencyData;
    if (png.ColorType == 0) {
      palette = pb.InitColorTable_Grey(rt::ToInt16(png.Bitdepht), False);
      GreyKeyTables(palette, png.TransparencyData, png.Bitdepht, alphas);
    }
    uint32_t quad[256];
    const size_t entries = KeyQuads(palette, alphas, quad);
    const uint32_t gEven = background & 0x00FF00FFu, gOdd = (background >> 8) & 0x00FF00FFu;
    for (size_t i = 0; i < 256; ++i) colours[i] = i < entries ? MixPixel(quad[i], gEven, gOdd) : kBadIndex;
    return true;
  } catch (...) {
    return false;  // the key cannot be read: PalToRGBA fails, and so does the whole-buffer way
  }
}

}  // namespace png_rows

void clsPNG::PalToRGBA(int32_t& w, int32_t& h, int16_t& bits, rt::ByteArray& data) noexcept {
  Procedure p("PalToRGBA", kKindClass, kModule);
  XP_STEP(p, {
    if (w < 0 || h < 0) rt::Raise(rt::errSubscript);
    const int32_t total = rt::Mul<int32_t>(rt::Mul<int32_t>(w, 4), h);
    const int32_t R = LineBytes(w, bits);
    if (bits != 1 && bits != 4 && bits != 8) rt::Raise(rt::errSubscript);
    if (h > 0 && w > 0)
      data.CheckRange(0, rt::Add<int32_t>(rt::Mul<int32_t>(h - 1, R), ((w - 1) * bits) / 8 + 1));
    // grey images get a palette and an alpha table of their own
    png_rows::TakeKeyTables(*this, *builder_);
    uint32_t quad[256];
    const size_t entries = png_rows::KeyQuads(Palette, TransparencyData, quad);
    rt::ByteArray out(static_cast<size_t>(total));
    const uint8_t* s = data.data();
    uint8_t* o = out.data();
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* src = s + static_cast<size_t>(y) * static_cast<size_t>(R);
      for (int32_t x = 0; x < w; ++x) {
        uint32_t i;
        if (bits == 8) i = src[x];
        else if (bits == 4) i = (x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4);
        else i = (src[x >> 3] >> (7 - (x & 7))) & 1;
        if (i >= entries) rt::Raise(rt::errSubscript);
        std::memcpy(o, &quad[i], 4);
        o += 4;
      }
    }
    data = std::move(out);
  });
}

}  // namespace xp
