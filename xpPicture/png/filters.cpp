// SPDX-License-Identifier: MIT
// The reverse filters in vector registers: Up 16 bytes a step; Sub,
// Average and Paeth for pixels of 2 to 8 bytes, whose channels are
// independent, so one register holds all of them and the row is walked
// pixel by pixel (each depends on the one to its left).
// SSE2 is always there on x86-64; SSSE3 and SSE4.1 give the absolute
// values and selections of Paeth in one instruction each.
#include "xpPicture/png/filters.h"

#include <cstring>

#include "xpPicture/platform/runtime/Cpu.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define XP_FILTERS_X86 1
#endif

namespace xp::png_filters {

#if XP_FILTERS_X86
namespace {

typedef int16_t V16 __attribute__((vector_size(16)));

// Bytes read for one pixel: a whole word, so smaller pixels read their
// right neighbour's first bytes too (and leave them).
template <int B>
constexpr size_t kLoad = B <= 4 ? 4 : 8;

template <int B>
[[gnu::always_inline]] inline __m128i LoadBytes(const uint8_t* p) {
  if constexpr (kLoad<B> == 4) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(static_cast<int>(v));
  } else {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return _mm_cvtsi64_si128(static_cast<long long>(v));
  }
}

// Stores the pixel's own bytes only: a wider store would overlap the next
// pixel's load, which then waits for the store instead of taking its bytes.
template <int B>
[[gnu::always_inline]] inline void StorePixel(uint8_t* p, __m128i v) {
  if constexpr (B == 3) {
    // two stores straight from the register (a copy of three bytes went through the stack)
    const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    const uint16_t low = static_cast<uint16_t>(w);
    std::memcpy(p, &low, 2);
    p[2] = static_cast<uint8_t>(w >> 16);
  } else if constexpr (B == 6) {
    const uint64_t w = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
    const uint32_t low = static_cast<uint32_t>(w);
    const uint16_t high = static_cast<uint16_t>(w >> 32);
    std::memcpy(p, &low, 4);
    std::memcpy(p + 4, &high, 2);
  } else if constexpr (B <= 4) {
    const uint32_t w = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
    std::memcpy(p, &w, B);
  } else {
    const uint64_t w = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
    std::memcpy(p, &w, B);
  }
}

// Up has no dependence along the row: 16 bytes a step.
[[gnu::always_inline]] inline void UpV(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_add_epi8(r, p));
  }
  for (; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + prev[x]);
}

template <int B>
[[gnu::always_inline]] inline void SubV(uint8_t* row, size_t n) {
  if (n < B + kLoad<B>) return scalar::SubT<B>(row, n);
  // Bytes past the pixel's own in a register only ever meet bytes in the
  // same places, and are never stored: nothing masks them off.
  __m128i a = LoadBytes<B>(row);
  size_t x = B;
  for (; x + kLoad<B> <= n; x += B) {
    a = _mm_add_epi8(LoadBytes<B>(row + x), a);
    StorePixel<B>(row + x, a);
  }
  for (; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - B]);
}

template <int B>
[[gnu::always_inline]] inline void AverageV(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  if (n < B + kLoad<B>) return scalar::AverageT<B>(row, prev, n);
  for (size_t x = 0; x < B; ++x) row[x] = static_cast<uint8_t>(row[x] + (prev[x] >> 1));
  const __m128i one = _mm_set1_epi8(1);
  // bytes past the pixel's own are left in (see SubV)
  __m128i a = LoadBytes<B>(row);
  size_t x = B;
  for (; x + kLoad<B> <= n; x += B) {
    const __m128i b = LoadBytes<B>(prev + x);
    // the rounded-up mean less the odd bit: (a + b) \ 2
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    const __m128i raw = LoadBytes<B>(row + x);
    a = _mm_add_epi8(raw, mean);
    StorePixel<B>(row + x, a);
  }
  for (; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + ((row[x - B] + prev[x]) >> 1));
}

// Paeth in 16-bit lanes: pa = |b - c|, pb = |a - c|, pc = |a + b - 2c|;
// a on ties with b, then b, then c, as the scalar form decides.
template <int B>
[[gnu::always_inline]] inline void PaethV(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  if (n < B + kLoad<B>) return scalar::PaethT<B>(row, prev, n);
  for (size_t x = 0; x < B; ++x) row[x] = static_cast<uint8_t>(row[x] + prev[x]);
  // the lanes past the pixel's own are left in (see SubV): each lane is
  // worked out from the same lane alone
  const __m128i zero = _mm_setzero_si128();
  V16 a = reinterpret_cast<V16>(_mm_unpacklo_epi8(LoadBytes<B>(row), zero));
  V16 c = reinterpret_cast<V16>(_mm_unpacklo_epi8(LoadBytes<B>(prev), zero));
  size_t x = B;
  for (; x + kLoad<B> <= n; x += B) {
    const V16 b = reinterpret_cast<V16>(_mm_unpacklo_epi8(LoadBytes<B>(prev + x), zero));
    const V16 dbc = b - c, dac = a - c, dsum = dbc + dac;
    const V16 pa = dbc < 0 ? -dbc : dbc;
    const V16 pb = dac < 0 ? -dac : dac;
    const V16 pc = dsum < 0 ? -dsum : dsum;
    const V16 ab = pb < pa ? b : a;
    const V16 pab = pb < pa ? pb : pa;
    const V16 pred = pc < pab ? c : ab;
    const __m128i v = _mm_add_epi8(LoadBytes<B>(row + x), _mm_packus_epi16(reinterpret_cast<__m128i>(pred), zero));
    StorePixel<B>(row + x, v);
    a = reinterpret_cast<V16>(_mm_unpacklo_epi8(v, zero));
    c = b;
  }
  for (; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + scalar::Paeth(row[x - B], prev[x], prev[x - B]));
}

// Sub of one-byte pixels is a running sum: 16 bytes a step, each the sum of
// itself and all before it in the step (four shifted adds), plus the last
// byte of the step before.
[[gnu::always_inline]] inline void Sub1(uint8_t* row, size_t n) {
  __m128i carry = _mm_setzero_si128();
  size_t x = 0;
  for (; x + 16 <= n; x += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 1));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 2));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
    v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
    v = _mm_add_epi8(v, carry);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), v);
    // the last byte in every lane
    const __m128i last = _mm_srli_si128(v, 15);
    carry = _mm_shuffle_epi32(_mm_shufflelo_epi16(_mm_unpacklo_epi8(last, last), 0), 0);
  }
  for (x = x ? x : 1; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - 1]);
}

// Paeth of one-byte pixels. Each byte waits for its left neighbour a, so
// the chain from a to the next a is kept short: all that depends on b, c
// and the stored byte alone is worked out for a stretch of the row first.
// The predictor is a when a <= lo or a >= hi (lo = min(b, 3c - 2b), hi the
// other); between them it is b on b's side of the midpoint (3c - b) / 2,
// ties to b, and c on the other side. So each byte is one of the stored
// byte plus a, plus b or plus c, chosen by where a lies from lo + 1: the
// bytes of scalar::Paeth.
constexpr size_t kPaethStretch = 256;
struct PaethStretch {
  int16_t from[kPaethStretch];  // lo + 1
  int16_t width[kPaethStretch];  // the values strictly between lo and hi
  int16_t mid[kPaethStretch];  // the first of them on the upper side of the midpoint
  int16_t upper[kPaethStretch];  // the result on the upper side, and on the lower
  int16_t lower[kPaethStretch];
};

// The bounds of one byte from its upper (b), upper-left (c) and stored byte.
[[gnu::always_inline]] inline void PaethBoundsOf(PaethStretch& t, size_t k, int16_t raw, int16_t b, int16_t c) {
  const int16_t t2 = static_cast<int16_t>(3 * c - 2 * b), u = static_cast<int16_t>(3 * c - b);
  const int16_t lo = b < t2 ? b : t2, hi = b < t2 ? t2 : b;
  const int16_t from = static_cast<int16_t>(lo + 1), gap = static_cast<int16_t>(hi - lo - 1);
  const int16_t width = gap > 0 ? gap : int16_t{0};
  // b >= c: b from the midpoint up; b < c: b up to the midpoint
  int16_t mid = b >= c ? static_cast<int16_t>(((u + 1) >> 1) - from) : static_cast<int16_t>((u >> 1) - from + 1);
  mid = mid < 0 ? int16_t{0} : mid > width ? width : mid;
  const int16_t rb = static_cast<int16_t>((raw + b) & 0xFF), rc = static_cast<int16_t>((raw + c) & 0xFF);
  t.from[k] = from;
  t.width[k] = width;
  t.mid[k] = mid;
  t.upper[k] = b >= c ? rb : rc;
  t.lower[k] = b >= c ? rc : rb;
}

// Eight bytes widened to 16-bit lanes.
[[gnu::always_inline]] inline V16 Widen8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return reinterpret_cast<V16>(_mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128()));
}

// `prev` points at the upper byte of raw[0], which has an upper-left one.
// Eight bytes a step in 16-bit lanes (the bytes have no order among them
// here), the same values as PaethBoundsOf.
[[gnu::always_inline]] inline void PaethStretchOf(PaethStretch& t, const uint8_t* raw, const uint8_t* prev,
                                                   size_t count) {
  const uint8_t* upLeft = prev - 1;
  const V16 zero = {0, 0, 0, 0, 0, 0, 0, 0}, one = zero + 1, bytes = zero + 0xFF;
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const V16 b = Widen8(prev + k), c = Widen8(upLeft + k), r = Widen8(raw + k);
    const V16 t2 = c + c + c - b - b, u = c + c + c - b;
    const V16 lo = b < t2 ? b : t2, hi = b < t2 ? t2 : b;
    const V16 from = lo + one, gap = hi - lo - one;
    const V16 width = gap > zero ? gap : zero;
    const auto up = b >= c;
    V16 mid = up ? ((u + one) >> 1) - from : (u >> 1) - from + one;
    mid = mid < zero ? zero : mid;
    mid = mid > width ? width : mid;
    const V16 rb = (r + b) & bytes, rc = (r + c) & bytes;
    const V16 upper = up ? rb : rc, lower = up ? rc : rb;
    std::memcpy(t.from + k, &from, sizeof from);
    std::memcpy(t.width + k, &width, sizeof width);
    std::memcpy(t.mid + k, &mid, sizeof mid);
    std::memcpy(t.upper + k, &upper, sizeof upper);
    std::memcpy(t.lower + k, &lower, sizeof lower);
  }
  for (; k < count; ++k) PaethBoundsOf(t, k, raw[k], prev[k], upLeft[k]);
}

[[gnu::always_inline]] inline void Paeth1(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  if (n == 0) return;
  row[0] = static_cast<uint8_t>(row[0] + prev[0]);
  uint32_t a = row[0];
  PaethStretch t;
  for (size_t x0 = 1; x0 < n; x0 += kPaethStretch) {
    const size_t count = n - x0 < kPaethStretch ? n - x0 : kPaethStretch;
    uint8_t* r = row + x0;
    PaethStretchOf(t, r, prev + x0, count);
    for (size_t k = 0; k < count; ++k) {
      // conditional moves: the choices follow the picture, no branch guesses them
      const uint32_t offset = a - static_cast<uint32_t>(static_cast<int32_t>(t.from[k]));
      const uint32_t mid = static_cast<uint32_t>(t.mid[k]), width = static_cast<uint32_t>(t.width[k]);
      const uint32_t upper = static_cast<uint32_t>(t.upper[k]);
      uint32_t side = static_cast<uint32_t>(t.lower[k]);
      uint32_t v = (r[k] + a) & 0xFFu;
      asm("cmpl %[mid], %[o]\n\tcmovae %[up], %[side]" : [side] "+r"(side) : [o] "r"(offset), [mid] "r"(mid), [up] "r"(upper) : "cc");
      asm("cmpl %[w], %[o]\n\tcmovb %[side], %[v]" : [v] "+r"(v) : [o] "r"(offset), [w] "r"(width), [side] "r"(side) : "cc");
      a = v;
      r[k] = static_cast<uint8_t>(v);
    }
  }
}

#define XP_FILTER_SET(SUFFIX, TARGET)                                                     \
  TARGET void Up##SUFFIX(uint8_t* row, const uint8_t* prev, size_t n) { UpV(row, prev, n); } \
  TARGET void Sub##SUFFIX(uint8_t* row, size_t n, int bpp) {                              \
    switch (bpp) {                                                                        \
      case 1: return Sub1(row, n);                                                        \
      case 2: return SubV<2>(row, n);                                                     \
      case 3: return SubV<3>(row, n);                                                     \
      case 4: return SubV<4>(row, n);                                                     \
      case 6: return SubV<6>(row, n);                                                     \
      case 8: return SubV<8>(row, n);                                                     \
      default: return scalar::Sub(row, n, bpp);                                           \
    }                                                                                     \
  }                                                                                       \
  TARGET void Average##SUFFIX(uint8_t* row, const uint8_t* prev, size_t n, int bpp) {     \
    switch (bpp) {                                                                        \
      case 2: return AverageV<2>(row, prev, n);                                           \
      case 3: return AverageV<3>(row, prev, n);                                           \
      case 4: return AverageV<4>(row, prev, n);                                           \
      case 6: return AverageV<6>(row, prev, n);                                           \
      case 8: return AverageV<8>(row, prev, n);                                           \
      default: return scalar::Average(row, prev, n, bpp);                                 \
    }                                                                                     \
  }                                                                                       \
  TARGET void Paeth##SUFFIX(uint8_t* row, const uint8_t* prev, size_t n, int bpp) {       \
    switch (bpp) {                                                                        \
      case 1: return Paeth1(row, prev, n);                                                \
      case 2: return PaethV<2>(row, prev, n);                                             \
      case 3: return PaethV<3>(row, prev, n);                                             \
      case 4: return PaethV<4>(row, prev, n);                                             \
      case 6: return PaethV<6>(row, prev, n);                                             \
      case 8: return PaethV<8>(row, prev, n);                                             \
      default: return scalar::PaethRow(row, prev, n, bpp);                                \
    }                                                                                     \
  }

XP_FILTER_SET(Sse2, )
XP_FILTER_SET(Sse41, [[gnu::target("ssse3,sse4.1")]])
#undef XP_FILTER_SET

}  // namespace
#endif

namespace {

struct Forms {
  Code code;
  void (*up)(uint8_t*, const uint8_t*, size_t);
  void (*sub)(uint8_t*, size_t, int);
  void (*average)(uint8_t*, const uint8_t*, size_t, int);
  void (*paeth)(uint8_t*, const uint8_t*, size_t, int);
};

constexpr Forms kScalar = {Code::Scalar, scalar::Up, scalar::Sub, scalar::Average, scalar::PaethRow};
#if XP_FILTERS_X86
constexpr Forms kSse2 = {Code::Sse2, UpSse2, SubSse2, AverageSse2, PaethSse2};
constexpr Forms kSse41 = {Code::Sse41, UpSse41, SubSse41, AverageSse41, PaethSse41};
#endif

bool Runs(Code code) {
#if XP_FILTERS_X86
  switch (code) {
    case Code::Scalar: case Code::Sse2: return true;
    case Code::Sse41: return rt::CpuRuns(rt::CpuFeature::kSsse3) && rt::CpuRuns(rt::CpuFeature::kSse41);
  }
  return false;
#else
  return code == Code::Scalar;
#endif
}

const Forms* FormsOf(Code code) {
  switch (code) {
#if XP_FILTERS_X86
    case Code::Sse2: return &kSse2;
    case Code::Sse41: return &kSse41;
#endif
    default: return &kScalar;
  }
}

// What a ScopedCode put in place, if anything.
const Forms* g_override = nullptr;

// Chosen once, on first use, so that no start-up order matters.
const Forms& Active() {
  if (g_override) return *g_override;
  static const Forms* const chosen = FormsOf(BestCode());
  return *chosen;
}

}  // namespace

Code BestCode() {
  if (Runs(Code::Sse41)) return Code::Sse41;
  if (Runs(Code::Sse2)) return Code::Sse2;
  return Code::Scalar;
}

Code ActiveCode() { return Active().code; }

bool RunsCode(Code code) { return Runs(code); }

ScopedCode::ScopedCode(Code code) : applied_(Runs(code)) {
  if (!applied_) return;
  kept_ = g_override;
  g_override = FormsOf(code);
}

ScopedCode::~ScopedCode() {
  if (applied_) g_override = static_cast<const Forms*>(kept_);
}

void Up(uint8_t* row, const uint8_t* prev, size_t n) { Active().up(row, prev, n); }
void Sub(uint8_t* row, size_t n, int bpp) { Active().sub(row, n, bpp); }
void Average(uint8_t* row, const uint8_t* prev, size_t n, int bpp) { Active().average(row, prev, n, bpp); }
void PaethRow(uint8_t* row, const uint8_t* prev, size_t n, int bpp) { Active().paeth(row, prev, n, bpp); }

}  // namespace xp::png_filters
