// clsPNG: scanline unfiltering of plain images and the size functions.
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/filters.h"
#include "xpPicture/png/threads.h"

#include <algorithm>

namespace xp {
namespace {
constexpr const char* kModule = "clsPNG";
}

// Multiplies the bits of one sample by the samples in a pixel: one for grey or palette, two for
// grey with alpha, three for RGB, four for RGBA. A nonzero CurrentBitsPerPixel takes the place of
// Bitdepht. RGBA at 16 bits gives 64. An unknown ColorType gives 0, which makes DataPerRow 1, and
// both DeFilter overloads then raise before touching a row.
int32_t clsPNG::BitsPerPixel() noexcept {
  int32_t result = 0;
  Procedure p("BitsPerPixel", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t d = CurrentBitsPerPixel != 0 ? CurrentBitsPerPixel : Bitdepht;
    int32_t s = 0;
    switch (ColorType) {
      case 0: case 3: s = 1; break;
      case 2: s = 3; break;
      case 4: s = 2; break;
      case 6: s = 4; break;
      default: s = 0;
    }
    result = rt::Mul<int32_t>(d, s);
  });
  return result;
}

// The distance in bytes from a byte to its counterpart in the pixel on the left, as the PNG
// filters count it. Pixels smaller than a byte use 1: a 1-bit grey image has 1 / 8 = 0, raised to
// 1, while 16-bit RGB has 48 / 8 = 6.
int32_t clsPNG::Interval() noexcept {
  int32_t result = 0;
  Procedure p("Interval", kKindClass, kModule);
  XP_STEP_R(p, result, {
    result = BitsPerPixel() / 8;
    if (result == 0) result = 1;
  });
  return result;
}

int32_t clsPNG::DataPerRow() noexcept {
  int32_t result = 0;
  Procedure p("DataPerRow", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t bits = rt::Add<int32_t>(rt::Mul<int32_t>(Width, BitsPerPixel()), 7);
    result = rt::Add<int32_t>(rt::IntDiv<int32_t>(bits, 8), 1);
  });
  return result;
}

// Restores the rows into a new buffer and leaves the input as it was. The result is H bytes
// shorter than the input, because each row loses its filter type byte.
rt::ByteArray clsPNG::DeFilter(rt::ByteArray& data) noexcept {
  rt::ByteArray result;
  Procedure p("DeFilter", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t bpp = Interval();
    const int32_t L = DataPerRow();
    const int32_t H = Height;
    const int64_t n = static_cast<int64_t>(data.size());
    // every row must lie inside the input; a row buffer needs at least one byte
    if (L - 1 < 1 || H < 0) rt::Raise(rt::errSubscript);
    data.CheckRange(0, rt::Mul<int32_t>(H, L));
    rt::ByteArray out(static_cast<size_t>(n - H));
    const size_t w = static_cast<size_t>(L - 1);
    std::vector<uint8_t> zero(w, 0);
    const uint8_t* in = data.data();
    uint8_t* o = out.data();
    const uint8_t* prev = zero.data();
    for (int32_t r = 0; r < H; ++r) {
      const uint8_t* src = in + static_cast<size_t>(r) * static_cast<size_t>(L);
      uint8_t* row = o + static_cast<size_t>(r) * w;
      // The filter works in place, so the raw bytes must be in the output row before Apply runs.
      png_buffers::Copy(row, src + 1, w);
      png_filters::Apply(src[0], row, prev, w, bpp);
      // The next row is predicted from restored bytes, not filtered ones; the first row uses the
      // zero row.
      prev = row;
    }
    result = std::move(out);
  });
  return result;
}

namespace {
// Rows [first, last) of a plain image restored in place: row r moves from
// r x L + 1 to r x (L - 1), always to the left of the rows still to come,
// and is restored against the row before it (zeros above row 0).
void RestoreRows(uint8_t* d, int32_t first, int32_t last, int32_t L, int32_t bpp, const uint8_t* zero) {
  const size_t w = static_cast<size_t>(L - 1);
  const uint8_t* prev = first == 0 ? zero : d + static_cast<size_t>(first - 1) * w;
  for (int32_t r = first; r < last; ++r) {
    const size_t from = static_cast<size_t>(r) * static_cast<size_t>(L);
    const uint8_t type = d[from];
    uint8_t* row = d + static_cast<size_t>(r) * w;
    png_buffers::Move(row, d + from + 1, w);
    png_filters::Apply(type, row, prev, w, bpp);
    prev = row;
  }
}
}  // namespace

rt::ByteArray clsPNG::DeFilter(rt::ByteArray&& data, int32_t first) noexcept {
  rt::ByteArray result;
  Procedure p("DeFilter", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t bpp = Interval();
    const int32_t L = DataPerRow();
    const int32_t H = Height;
    const int64_t n = static_cast<int64_t>(data.size());
    if (L - 1 < 1 || H < 0) rt::Raise(rt::errSubscript);
    data.CheckRange(0, rt::Mul<int32_t>(H, L));
    const size_t w = static_cast<size_t>(L - 1);
    std::vector<uint8_t> zero(w, 0);
    uint8_t* d = data.data();
    RestoreRows(d, std::clamp(first, 0, H), H, L, bpp, zero.data());
    const size_t rows = static_cast<size_t>(H) * w;
    png_buffers::Fill(d + rows, 0, static_cast<size_t>(n - H) - rows);
    data.vec().resize(static_cast<size_t>(n - H));
    result = std::move(data);
  });
  return result;
}

namespace png_threads {

void RowFollower::Begin(uint8_t* out, int64_t size) noexcept {
  d_ = out;
  size_ = size;
  if (h_ <= 0 || l_ < 2) return;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (...) {
    // no thread: the rows are restored after the inflate, on this thread
  }
}

void RowFollower::Written(int64_t bytes) noexcept {
  written_.store(bytes, std::memory_order_release);
  written_.notify_one();
}

void RowFollower::End(int64_t) noexcept {
  // The rows still to come are the caller's (it goes on from RowsDone): a
  // worker that waits for a processor does not hold the decode up.
  if (!worker_.joinable()) return;
  written_.store(kEnded, std::memory_order_release);
  written_.notify_one();
  worker_.join();
}

void RowFollower::Run() noexcept {
  // A match reads at most 64 KiB back (distance codes 30 and 31 included),
  // from the bytes last written on; rows go in batches of about 64 KiB, with
  // a look for the end between them.
  constexpr int64_t kReach = 65536 + 64, kBatch = 65536;
  std::vector<uint8_t> zero;
  try {
    zero.assign(static_cast<size_t>(l_ - 1), 0);
  } catch (...) {
    return;
  }
  const int32_t perBatch = static_cast<int32_t>(std::max<int64_t>(1, kBatch / l_));
  int32_t done = 0;
  for (;;) {
    const int64_t v = written_.load(std::memory_order_acquire);
    if (v & kEnded) return;
    const int64_t ready = std::min(v, size_) - kReach;
    const int32_t upTo = static_cast<int32_t>(std::clamp<int64_t>(ready / l_, 0, h_));
    if (upTo > done) {
      const int32_t last = std::min(upTo, done + perBatch);
      RestoreRows(d_, done, last, l_, bpp_, zero.data());
      done = last;
      done_.store(done, std::memory_order_release);
      if (done == h_) return;
      continue;
    }
    written_.wait(v, std::memory_order_acquire);
  }
}

}  // namespace png_threads

void clsPNG::ReverseSub(rt::ByteArray& row, int32_t& bpp) noexcept {
  Procedure p("ReverseSub", kKindClass, kModule);
  XP_STEP(p, {
    if (bpp < 1) rt::Raise(rt::errSubscript);
    png_filters::Sub(row.data(), row.size(), bpp);
  });
}

// The previous row must be at least as long as this one, since each byte is restored from the byte
// above it.
void clsPNG::ReverseUp(rt::ByteArray& row, rt::ByteArray& prev) noexcept {
  Procedure p("ReverseUp", kKindClass, kModule);
  XP_STEP(p, {
    prev.CheckRange(0, static_cast<int64_t>(row.size()));
    png_filters::Up(row.data(), prev.data(), row.size());
  });
}

void clsPNG::ReverseAverage(rt::ByteArray& row, rt::ByteArray& prev, int32_t& bpp) noexcept {
  Procedure p("ReverseAverage", kKindClass, kModule);
  XP_STEP(p, {
    if (bpp < 1) rt::Raise(rt::errSubscript);
    prev.CheckRange(0, static_cast<int64_t>(row.size()));
    png_filters::Average(row.data(), prev.data(), row.size(), bpp);
  });
}

void clsPNG::ReversePaeth(rt::ByteArray& row, rt::ByteArray& prev, int32_t& bpp) noexcept {
  Procedure p("ReversePaeth", kKindClass, kModule);
  XP_STEP(p, {
    if (bpp < 1) rt::Raise(rt::errSubscript);
    prev.CheckRange(0, static_cast<int64_t>(row.size()));
    png_filters::PaethRow(row.data(), prev.data(), row.size(), bpp);
  });
}

uint8_t clsPNG::PaethPredictor(uint8_t& a, uint8_t& b, uint8_t& c) noexcept {
  return png_filters::Paeth(a, b, c);
}

}  // namespace xp
