// SPDX-License-Identifier: MIT
// A plain image restored and converted row by row while it is inflated (see rows.h).
#include "xpPicture/png/rows.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
  plan.pixelBits = static_cast<int32_t>(bits);
  return true;
}

bool Streams(const clsPNG& png, int64_t expected, RowPlan& plan) {
  if (png.Compression != 0 || png.IdatLength < 3 || expected < StreamWorthBytes()) return false;
  if (png.Interlacing == 0) return PlanRows(png.ColorType, png.Bitdepht, png.Width, png.Height, plan);
  if (png.Interlacing != 1 || !PlanRows(png.ColorType, png.Bitdepht, png.Width, png.Height, plan)) return false;
  // the full image: one byte per sample narrower than a byte, whole samples otherwise
  plan.passes = true;
  plan.dstBytes = static_cast<size_t>(png.Width) * static_cast<size_t>(plan.pixelBits >= 8 ? plan.pixelBits / 8 : 1);
  return true;
}

bool IntoTargetForm(const clsPNG& png, const RowPlan& plan) {
  const bool key = IsTrue(png.HaveTransparence) && IsTrue(png.UseTransparency);
  if (plan.bottomUp) return !IsTrue(png.UseAlpha) || png.BackgroundPicture == png.PicBox;
  return !key || png.BackgroundPicture == png.PicBox;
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

size_t Mapping::Recycle(size_t from, size_t to, size_t at) noexcept {
  from = (from + kPage - 1) & ~(kPage - 1);
  to = std::min(to, n_) & ~(kPage - 1);
  at = (at + kPage - 1) & ~(kPage - 1);
  if (!p_ || to <= from) return at;
  const size_t len = to - from;
  // The place they leave stays mapped (fresh pages on the next touch): a
  // hole in the range, even for the moment between two calls, could be
  // taken by another thread's mapping, which a fixed mapping of ours would
  // then overwrite. A kernel without that move gives the pages back instead.
  if (movable_ && at >= to && at + len <= n_) {
    if (mremap(p_ + from, len, len, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, p_ + at) != MAP_FAILED)
      return at + len;
    movable_ = false;
  }
  madvise(p_ + from, len, MADV_DONTNEED);
  return at;
}

IdatFile::~IdatFile() {
  if (fd_ >= 0) ::close(fd_);
}

void IdatFile::Add(int64_t at, int64_t length) {
  if (length <= 0) return;
  pieces_.push_back({at, size_, length});
  size_ += length;
}

bool IdatFile::ReadAt(int64_t at, uint8_t* dst, size_t n, size_t* got) const noexcept {
  png_buffers::Fill(dst, 0, n);
  if (got) *got = 0;
  if (fd_ < 0) {
    const int64_t have = std::clamp<int64_t>(static_cast<int64_t>(whole_.size()) - at, 0, static_cast<int64_t>(n));
    if (have > 0) png_buffers::Copy(dst, whole_.data() + at, static_cast<size_t>(have));
    if (got) *got = static_cast<size_t>(have);
    return true;
  }
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd_, dst + done, n - done, at + static_cast<int64_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  if (got) *got = done;
  return true;
}

bool IdatFile::StillThere() const noexcept {
  if (fd_ < 0 || pieces_.empty()) return true;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || st.st_size < pieces_.back().at + pieces_.back().length) changed_ = true;
  return !changed_;
}

void IdatFile::Read(int64_t from, uint8_t* dst, size_t n) const noexcept {
  png_buffers::Fill(dst, 0, n);  // past the last piece
  // the first piece that ends after `from`
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), from,
                             [](int64_t v, const Piece& p) { return v < p.joined + p.length; });
  int64_t pos = from;
  const int64_t end = from + static_cast<int64_t>(n);
  // Pieces close together in the file (small chunks) are read with one read
  // of the span that holds them, and their data parts copied out.
  constexpr int64_t kSpan = int64_t{64} << 10, kGap = 64;
  std::vector<uint8_t> span;
  bool spans = true;
  // every byte asked for lies inside the file as the walk found it
  const auto readAll = [this](int64_t at, uint8_t* to, size_t count) {
    size_t got = 0;
    if (!ReadAt(at, to, count, &got) || got < count) changed_ = true;
  };
  while (it != pieces_.end() && pos < end) {
    auto last = it;
    int64_t spanEnd = it->at + it->length;
    int64_t joinedEnd = it->joined + it->length;
    while (joinedEnd < end && last + 1 != pieces_.end() && (last + 1)->at >= spanEnd &&
           (last + 1)->at - spanEnd <= kGap && (last + 1)->at + (last + 1)->length - it->at <= kSpan) {
      ++last;
      spanEnd = last->at + last->length;
      joinedEnd = last->joined + last->length;
    }
    if (last == it || !spans) {
      const int64_t off = pos - it->joined;
      const int64_t count = std::min(it->length - off, end - pos);
      readAll(it->at + off, dst + (pos - from), static_cast<size_t>(count));
      pos += count;
      ++it;
      continue;
    }
    const int64_t spanAt = it->at + (pos - it->joined);
    try {
      span.resize(static_cast<size_t>(spanEnd - spanAt));
    } catch (...) {
      spans = false;  // no memory for a span: piece by piece
      continue;
    }
    readAll(spanAt, span.data(), span.size());
    for (; it != last + 1 && pos < end; ++it) {
      const int64_t off = pos - it->joined;
      const int64_t count = std::min(it->length - off, end - pos);
      png_buffers::Copy(dst + (pos - from), span.data() + (it->at + off - spanAt), static_cast<size_t>(count));
      pos += count;
    }
  }
}

rt::ByteArray IdatFile::All() const {
  rt::ByteArray all;
  png_buffers::ReDimLarge(all, static_cast<size_t>(size_));
  Read(0, all.data(), all.size());
  return all;
}

void RowStream::IntoTarget(uint32_t* first, ptrdiff_t stride, const TargetColours& to,
                           void (*written)(void*, int32_t) noexcept, void* context) noexcept {
  target_.Set(first, stride, to);
  tellRows_ = written;
  tellContext_ = context;
}

void RowStream::Tell(int32_t done) noexcept {
  if (!tellRows_ || done <= told_) return;
  told_ = done;
  tellRows_(tellContext_, done);
}

bool RowStream::Prepare(png_threads::BufferMaker* made) noexcept {
  try {
    if (target_.first) {
      cur_.assign(plan_.srcBytes, 0);
      prev_.assign(plan_.srcBytes, 0);
      return true;
    }
    const size_t n = plan_.dstBytes * static_cast<size_t>(plan_.height);
    if (made) result_ = made->Take(n);
    if (result_.size() != n) png_buffers::ReDimLarge(result_, n);
    cur_.assign(plan_.srcBytes, 0);
    prev_.assign(plan_.srcBytes, 0);
    return true;
  } catch (...) {
    result_ = rt::ByteArray();
    return false;
  }
}

const uint8_t* Window::InputFrom(const IdatFile& file, int64_t skip) noexcept {
  inSize_ = file.Size() - skip;
  if (inSize_ <= 0 || !input_.Make(static_cast<size_t>(inSize_))) return nullptr;
  file_ = &file;
  skip_ = skip;
  return input_.data();
}

int64_t Window::Input(int64_t at, int64_t upto) noexcept {
  if (!file_) return INT64_MAX;
  // a step ahead at a time, and nothing kept that lies more than a match's
  // reach behind the reader
  const int64_t ahead = 2 * static_cast<int64_t>(step_);
  const size_t behind = at > static_cast<int64_t>(kReach) * 2 ? static_cast<size_t>(at) - 2 * kReach : 0;
  if (behind > inReleased_ + step_) {
    inAhead_ = input_.Recycle(inReleased_, behind, std::max(inAhead_, static_cast<size_t>(filled_)));
    inReleased_ = behind & ~(kPage - 1);
  }
  const int64_t to = std::min(inSize_, std::max(upto, filled_ + ahead));
  if (to > filled_) {
    file_->Read(skip_ + filled_, input_.data() + filled_, static_cast<size_t>(to - filled_));
    filled_ = to;
  }
  return filled_;
}

uint8_t* Window::Lend(int64_t size) noexcept {
  if (size <= 0 || !window_.Make(static_cast<size_t>(size))) return nullptr;
  return window_.data();
}

void RowStream::Begin(uint8_t* out, int64_t) noexcept {
  out_ = out;
  if (!threaded_) return;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (...) {
    threaded_ = false;  // no thread: the rows are made on this one
    return;
  }
  StartFaulting();
}

void RowStream::StartFaulting() noexcept {
#ifdef MADV_POPULATE_WRITE
  static constexpr size_t kWorth = size_t{4} << 20, kPiece = size_t{2} << 20;
  if (!target_.first || plan_.height <= 0) return;
  const size_t rowBytes = static_cast<size_t>(plan_.width) * sizeof(uint32_t);
  const size_t span = static_cast<size_t>(target_.stride < 0 ? -target_.stride : target_.stride) * sizeof(uint32_t);
  if (span < rowBytes) return;
  const size_t bytes = span * static_cast<size_t>(plan_.height - 1) + rowBytes;
  if (bytes < kWorth) return;
  // the target's rows lie from its lowest row to the end of its highest one
  const uintptr_t lowest = reinterpret_cast<uintptr_t>(
      target_.stride < 0 ? target_.Row(plan_.height - 1) : target_.first);
  const uintptr_t begin = lowest & ~(uintptr_t{kPage} - 1), end = lowest + bytes;
  const bool down = target_.stride < 0;  // the first rows lie at the high end
  try {
    faulter_ = std::thread([this, begin, end, down] {
      // Asked in pieces, in the order the rows come, so that it can stop
      // early. Pages that are there already are left as they are: the rows'
      // bytes are never changed by this.
      for (uintptr_t done = 0; done < end - begin && !faultStop_.load(std::memory_order_relaxed);) {
        const uintptr_t n = std::min<uintptr_t>(kPiece, end - begin - done);
        const uintptr_t at = down ? ((end - done - n) & ~(uintptr_t{kPage} - 1)) : begin + done;
        const uintptr_t len = down ? end - done - at : n;
        if (!xp::platform::FaultInPages(reinterpret_cast<void*>(at), reinterpret_cast<void*>(at + len)))
          return;  // not known to this kernel, or no memory now: the rows fault them in
        done += len;
      }
    });
  } catch (...) {
    // no thread: the rows fault the pages in themselves
  }
#endif
}

void RowStream::StopFaulting() noexcept {
  if (!faulter_.joinable()) return;
  faultStop_.store(true, std::memory_order_relaxed);
  faulter_.join();
}

void RowStream::Run() noexcept {
  for (;;) {
    const int64_t v = written_.load(std::memory_order_acquire);
    const int64_t upTo = v & (kEnded - 1);
    // in steps, each said, so that the window moves on behind them
    for (int64_t at = static_cast<int64_t>(done_) * static_cast<int64_t>(L_); at < upTo && done_ < plan_.height;) {
      at = std::min(upTo, at + kLagStep);
      RowsUpTo(at);
      shared_.store(done_, std::memory_order_release);
      shared_.notify_one();
    }
    if ((v & kEnded) || done_ == plan_.height) return;
    written_.wait(v, std::memory_order_acquire);
  }
}

void RowStream::Stop() noexcept {
  StopFaulting();
  if (!worker_.joinable()) return;
  written_.fetch_or(kEnded, std::memory_order_acq_rel);
  written_.notify_one();
  worker_.join();
}

void RowStream::RowsUpTo(int64_t bytes) noexcept {
  if (!out_ || bytes < 0) return;
  const size_t have = static_cast<size_t>(bytes);
  const size_t w = plan_.srcBytes;
  while (done_ < plan_.height && (static_cast<size_t>(done_) + 1) * L_ <= have) {
    const uint8_t* src = out_ + static_cast<size_t>(done_) * L_;
    // the window keeps the bytes as inflated (later matches read them)
    png_buffers::Copy(cur_.data(), src + 1, w);
    png_filters::Apply(src[0], cur_.data(), prev_.data(), w, plan_.bpp);
    if (target_.first) {
      // picture row done_ (the top row first) of the target
      used_ |= TargetRow(plan_, cur_.data(), target_.Row(done_), target_.to);
    } else {
      const size_t row = plan_.bottomUp ? static_cast<size_t>(plan_.height - 1 - done_) : static_cast<size_t>(done_);
      ConvertRow(plan_, cur_.data(), result_.data() + row * plan_.dstBytes);
    }
    cur_.swap(prev_);
    ++done_;
  }
}

void RowStream::Written(int64_t bytes) noexcept {
  int32_t done = 0;
  if (threaded_) {
    // A worker that waits is woken a step of new bytes at a time (a running
    // one sees every store), not after every block.
    written_.store(std::max<int64_t>(bytes, 0), std::memory_order_release);
    if (bytes - woken_ >= kLagStep) {
      woken_ = bytes;
      written_.notify_one();
    }
    done = shared_.load(std::memory_order_acquire);
    // The worker may be a few steps behind, no more (the window would grow
    // with its lag): a worker that waits is less than a row behind.
    while (bytes - static_cast<int64_t>(done) * static_cast<int64_t>(L_) > 4 * kLagStep + static_cast<int64_t>(L_)) {
      if (woken_ != bytes) {
        woken_ = bytes;
        written_.notify_one();
      }
      shared_.wait(done, std::memory_order_acquire);
      done = shared_.load(std::memory_order_acquire);
    }
  } else {
    RowsUpTo(bytes);
    done = done_;
  }
  MoveOn(bytes, static_cast<size_t>(done) * L_);
  Tell(done);
}

void Window::MoveOn(int64_t bytes, size_t read) noexcept {
  // pages that neither a match nor a row still to restore reads
  const size_t have = static_cast<size_t>(std::max<int64_t>(bytes, 0));
  const size_t keep = std::min(have > kReach ? have - kReach : 0, read);
  if (keep > released_ + step_) {
    // beyond all that the inflate may have written (a copy runs a little past its end)
    ahead_ = window_.Recycle(released_, keep, std::max(ahead_, have + kPage));
    released_ = keep & ~(kPage - 1);
  }
}

void PassStream::Written(int64_t bytes) noexcept {
  if (!out_ || failed_) return;
  try {
    MoveOn(bytes, static_cast<size_t>(walk_.RowsUpTo(out_, bytes)));
  } catch (...) {
    failed_ = true;  // no memory for a row: the whole-buffer way
  }
}

void PassStream::End(int64_t bytes) noexcept {
  total_ = bytes;
  if (!out_ || failed_) return;
  try {
    walk_.RowsUpTo(out_, bytes);
  } catch (...) {
    failed_ = true;
  }
}

void RowStream::End(int64_t bytes) noexcept {
  if (threaded_ && worker_.joinable()) {
    // the worker makes the rows up to the end and stops
    written_.store(std::max<int64_t>(bytes, 0) | kEnded, std::memory_order_release);
    written_.notify_one();
    worker_.join();
  }
  StopFaulting();
  RowsUpTo(bytes);
  total_ = bytes;
  Tell(done_);
}

bool RowStream::Complete() const noexcept {
  // an index the whole-buffer way fails on: its report and result are had that way
  if (used_ & kBadIndex) return false;
  return done_ == plan_.height && total_ == static_cast<int64_t>(L_) * plan_.height;
}

}  // namespace xp::png_rows
