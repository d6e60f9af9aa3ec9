// SPDX-License-Identifier: MIT
// A plain image restored and converted row by row while it is inflated (see rows.h).
#include "xpPicture/png/rows.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>

#include "xpPicture/png/buffers.h"
#include "xpPicture/png/filters.h"

namespace xp::png_rows {
namespace {
std::atomic<int64_t> gStreamWorth{int64_t{256} << 10};
constexpr size_t kPage = 4096;
// A match reads at most this far back from the bytes last written (distance codes 30 and 31 included).
constexpr size_t kReach = 65536;

// LineBytes for sizes that CheckHeader took (no overflow).
size_t Padded(int64_t w, int64_t bits) { return static_cast<size_t>((w * bits + 31) / 32 * 4); }
}  // namespace

int64_t StreamWorthBytes() noexcept { return gStreamWorth.load(std::memory_order_relaxed); }
ScopedStreamBytes::ScopedStreamBytes(int64_t bytes) noexcept : previous_(gStreamWorth.exchange(bytes)) {}
ScopedStreamBytes::~ScopedStreamBytes() { gStreamWorth.store(previous_); }

bool PlanRows(int32_t colorType, int32_t depth, int32_t width, int32_t height, RowPlan& plan) {
  int64_t samples = 0;
  const int64_t w = width;
  switch (colorType) {
    case 0:
    case 3:
      samples = 1;
      if (depth == 1 || depth == 4 || depth == 8) {
        plan.form = RowForm::Pad;
        plan.dstBytes = Padded(w, depth);
      } else if (depth == 2) {
        plan.form = RowForm::Pal2;
        plan.dstBytes = Padded(w, 8);
      } else if (depth == 16 && colorType == 0) {
        plan.form = RowForm::Grey16;
        plan.dstBytes = Padded(w, 8);
      } else {
        return false;
      }
      break;
    case 2:
      samples = 3;
      if (depth != 8 && depth != 16) return false;
      plan.form = depth == 8 ? RowForm::Rgb8 : RowForm::Rgb16;
      plan.dstBytes = Padded(w, 24);
      break;
    case 4:
    case 6:
      samples = colorType == 4 ? 2 : 4;
      if (depth != 8 && depth != 16) return false;
      if (colorType == 4) plan.form = depth == 8 ? RowForm::GreyAlpha8 : RowForm::GreyAlpha16;
      else plan.form = depth == 8 ? RowForm::Rgba8 : RowForm::Rgba16;
      plan.dstBytes = static_cast<size_t>(w) * 4;
      plan.bottomUp = true;
      break;
    default:
      return false;
  }
  if (width < 1 || height < 1) return false;
  const int64_t bits = samples * depth;
  plan.width = width;
  plan.height = height;
  plan.srcBytes = static_cast<size_t>((w * bits + 7) / 8);
  plan.bpp = static_cast<int32_t>(std::max<int64_t>(1, bits / 8));
  return true;
}

bool Streams(const clsPNG& png, int64_t expected, RowPlan& plan) {
  return png.Compression == 0 && png.Interlacing == 0 && png.IdatLength >= 3 && expected >= StreamWorthBytes() &&
         PlanRows(png.ColorType, png.Bitdepht, png.Width, png.Height, plan);
}

Mapping::~Mapping() {
  if (p_) munmap(p_, n_);
}

bool Mapping::Make(size_t n) noexcept {
  n_ = (std::max<size_t>(n, 1) + kPage - 1) & ~(kPage - 1);
  void* p = mmap(nullptr, n_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    n_ = 0;
    return false;
  }
  p_ = static_cast<uint8_t*>(p);
  return true;
}

void Mapping::Release(size_t from, size_t to) noexcept {
  from = (from + kPage - 1) & ~(kPage - 1);
  to = std::min(to, n_) & ~(kPage - 1);
  if (p_ && to > from) madvise(p_ + from, to - from, MADV_DONTNEED);
}

bool RowStream::Prepare() noexcept {
  try {
    png_buffers::ReDimLarge(result_, plan_.dstBytes * static_cast<size_t>(plan_.height));
    cur_.assign(plan_.srcBytes, 0);
    prev_.assign(plan_.srcBytes, 0);
    return true;
  } catch (...) {
    result_ = rt::ByteArray();
    return false;
  }
}

uint8_t* RowStream::Lend(int64_t size) noexcept {
  if (size <= 0 || !window_.Make(static_cast<size_t>(size))) return nullptr;
  return window_.data();
}

void RowStream::Begin(uint8_t* out, int64_t) noexcept { out_ = out; }

void RowStream::RowsUpTo(int64_t bytes) noexcept {
  if (!out_ || bytes < 0) return;
  const size_t have = static_cast<size_t>(bytes);
  const size_t w = plan_.srcBytes;
  while (done_ < plan_.height && (static_cast<size_t>(done_) + 1) * L_ <= have) {
    const uint8_t* src = out_ + static_cast<size_t>(done_) * L_;
    // the window keeps the bytes as inflated (later matches read them)
    png_buffers::Copy(cur_.data(), src + 1, w);
    png_filters::Apply(src[0], cur_.data(), prev_.data(), w, plan_.bpp);
    const size_t row = plan_.bottomUp ? static_cast<size_t>(plan_.height - 1 - done_) : static_cast<size_t>(done_);
    ConvertRow(plan_, cur_.data(), result_.data() + row * plan_.dstBytes);
    cur_.swap(prev_);
    ++done_;
  }
}

void RowStream::Written(int64_t bytes) noexcept {
  RowsUpTo(bytes);
  // pages that neither a match nor a row still to restore reads
  const size_t have = static_cast<size_t>(std::max<int64_t>(bytes, 0));
  const size_t keep = std::min(have > kReach ? have - kReach : 0, static_cast<size_t>(done_) * L_);
  if (keep > released_ + (size_t{1} << 20)) {
    window_.Release(released_, keep);
    released_ = keep & ~(kPage - 1);
  }
}

void RowStream::End(int64_t bytes) noexcept {
  RowsUpTo(bytes);
  total_ = bytes;
}

bool RowStream::Complete() const noexcept {
  return done_ == plan_.height && total_ == static_cast<int64_t>(L_) * plan_.height;
}

}  // namespace xp::png_rows
