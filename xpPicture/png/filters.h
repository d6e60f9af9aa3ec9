#pragma once
// Whole-row reverse filters, shared by the plain and the interlaced path.
// `bpp` is the pixel distance (1 to 8 bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace xp::png_filters {

// The byte-by-byte forms: the reference for every pixel distance, and the
// code where the processor has no vector form.
namespace scalar {

inline void Up(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  for (size_t x = 0; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + prev[x]);
}

template <int B>
inline void SubT(uint8_t* row, size_t n) {
  for (size_t x = B; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - B]);
}

template <int B>
inline void AverageT(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  const size_t first = n < B ? n : B;
  for (size_t x = 0; x < first; ++x) row[x] = static_cast<uint8_t>(row[x] + (prev[x] >> 1));
  for (size_t x = B; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + ((row[x - B] + prev[x]) >> 1));
}

inline uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int ab = pb < pa ? b : a;  // a wins ties with b
  const int pab = pb < pa ? pb : pa;
  return static_cast<uint8_t>(pc < pab ? c : ab);
}

template <int B>
inline void PaethT(uint8_t* __restrict row, const uint8_t* __restrict prev, size_t n) {
  const size_t first = n < B ? n : B;
  for (size_t x = 0; x < first; ++x) row[x] = static_cast<uint8_t>(row[x] + prev[x]);
  if (n <= B) return;
  // Each pixel's channels are independent of each other: keep them in
  // registers and walk pixel by pixel.
  int a[B], c[B];
  for (int k = 0; k < B; ++k) {
    a[k] = row[k];
    c[k] = prev[k];
  }
  size_t x = B;
  for (; x + B <= n; x += B) {
    for (int k = 0; k < B; ++k) {
      const int b = prev[x + k];
      const int v = static_cast<uint8_t>(row[x + k] + Paeth(a[k], b, c[k]));
      row[x + k] = static_cast<uint8_t>(v);
      a[k] = v;
      c[k] = b;
    }
  }
  for (; x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + Paeth(row[x - B], prev[x], prev[x - B]));
}

inline void Sub(uint8_t* row, size_t n, int bpp) {
  switch (bpp) {
    case 1: return SubT<1>(row, n);
    case 2: return SubT<2>(row, n);
    case 3: return SubT<3>(row, n);
    case 4: return SubT<4>(row, n);
    case 6: return SubT<6>(row, n);
    case 8: return SubT<8>(row, n);
    default:
      for (size_t x = static_cast<size_t>(bpp); x < n; ++x) row[x] = static_cast<uint8_t>(row[x] + row[x - bpp]);
  }
}

inline void Average(uint8_t* row, const uint8_t* prev, size_t n, int bpp) {
  switch (bpp) {
    case 1: return AverageT<1>(row, prev, n);
    case 2: return AverageT<2>(row, prev, n);
    case 3: return AverageT<3>(row, prev, n);
    case 4: return AverageT<4>(row, prev, n);
    case 6: return AverageT<6>(row, prev, n);
    case 8: return AverageT<8>(row, prev, n);
    default:
      for (size_t x = 0; x < n; ++x) {
        const int left = x >= static_cast<size_t>(bpp) ? row[x - bpp] : 0;
        row[x] = static_cast<uint8_t>(row[x] + ((left + prev[x]) >> 1));
      }
  }
}

inline void PaethRow(uint8_t* row, const uint8_t* prev, size_t n, int bpp) {
  switch (bpp) {
    case 1: return PaethT<1>(row, prev, n);
    case 2: return PaethT<2>(row, prev, n);
    case 3: return PaethT<3>(row, prev, n);
    case 4: return PaethT<4>(row, prev, n);
    case 6: return PaethT<6>(row, prev, n);
    case 8: return PaethT<8>(row, prev, n);
    default:
      for (size_t x = 0; x < n; ++x) {
        const bool has = x >= static_cast<size_t>(bpp);
        row[x] = static_cast<uint8_t>(row[x] + Paeth(has ? row[x - bpp] : 0, prev[x], has ? prev[x - bpp] : 0));
      }
  }
}

}  // namespace scalar

// The forms in use. Up takes 16 bytes a step, Sub, Average and Paeth walk
// pixels of 2 to 8 bytes in vector registers where the processor has them,
// Sub of one-byte pixels sums 16 bytes a step, and Paeth of one-byte pixels
// decides from bounds worked out ahead (the best the processor runs, chosen
// once, on first use; the mix with the background follows the same choice);
// the bytes are those of the scalar forms.
enum class Code { Scalar, Sse2, Sse41 };
// The best form this processor runs.
Code BestCode();
Code ActiveCode();
bool RunsCode(Code code);
// Makes `code` the form in use for as long as it lives (the tests compare
// the forms, the fuzz targets run each); nothing changes, and Applied() is
// false, where this processor cannot run it.
class ScopedCode {
 public:
  explicit ScopedCode(Code code);
  ~ScopedCode();
  ScopedCode(const ScopedCode&) = delete;
  ScopedCode& operator=(const ScopedCode&) = delete;
  bool Applied() const noexcept { return applied_; }

 private:
  bool applied_;
  const void* kept_ = nullptr;  // the forms in place before these
};

void Sub(uint8_t* row, size_t n, int bpp);
void Average(uint8_t* row, const uint8_t* prev, size_t n, int bpp);
void PaethRow(uint8_t* row, const uint8_t* prev, size_t n, int bpp);
void Up(uint8_t* row, const uint8_t* prev, size_t n);
inline uint8_t Paeth(int a, int b, int c) { return scalar::Paeth(a, b, c); }

// One row by filter type; any type above 4 leaves the row as stored.
inline void Apply(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, int bpp) {
  switch (type) {
    case 1: Sub(row, n, bpp); break;
    case 2: Up(row, prev, n); break;
    case 3: Average(row, prev, n, bpp); break;
    case 4: PaethRow(row, prev, n, bpp); break;
    default: break;
  }
}

}  // namespace xp::png_filters
