#pragma once
// The decoder's second core: while the caller's thread inflates a large
// picture, a worker of the decoder's own restores the rows one stage behind
// it, and later stages may split their rows between the two. The workers
// touch nothing but the decoder's buffers: no callback, report, timer or
// shared state, and each is joined before the stage that started it returns.
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <functional>
#include <thread>

#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/png/inflate_tables.h"

namespace xp::png_threads {

// Whether a decode may use a second thread: on unless switched off for the
// process (clsPNG::SetDecodeThreads, or OMBRIX_DECODE_THREADS=1 in the
// environment), and only where the process may run on two processors.
bool Allowed() noexcept;

// Below this much work (bytes of a buffer) a second thread costs more than
// it saves: 2 MiB, or what a ScopedWorthBytes of the tests says.
int64_t WorthBytes() noexcept;
class ScopedWorthBytes {
 public:
  explicit ScopedWorthBytes(int64_t bytes) noexcept;
  ~ScopedWorthBytes();
  ScopedWorthBytes(const ScopedWorthBytes&) = delete;
  ScopedWorthBytes& operator=(const ScopedWorthBytes&) = delete;

 private:
  int64_t previous_;
};

// `rows(first, last)` over [0, n) in two halves, the second on a worker
// when allowed and `bytes` is worth it; otherwise all on this thread.
// `rows` must not raise.
void SplitRows(int64_t n, int64_t bytes, const std::function<void(int64_t, int64_t)>& rows) noexcept;

// Restoring rows behind the inflate pays later than other work: measured,
// it lost a few per cent on 4-megapixel pictures (the worker slows the
// inflate more than it saves) and won as much on 15-megapixel ones. 16 x
// WorthBytes(): 32 MiB of inflated data.
inline int64_t FollowWorthBytes() noexcept { return 16 * WorthBytes(); }

// Makes a buffer of zero bytes on a worker while the caller's thread does
// other work (the first touch of fresh memory is most of its cost): the
// inflate's output while the caller sizes its target.
class BufferMaker {
 public:
  BufferMaker() = default;
  ~BufferMaker();
  BufferMaker(const BufferMaker&) = delete;
  BufferMaker& operator=(const BufferMaker&) = delete;
  // Starts making `n` bytes where a second thread is allowed and worth it.
  void Start(size_t n) noexcept;
  // The buffer once made, if it has `n` bytes; otherwise an empty one.
  rt::ByteArray Take(size_t n) noexcept;

 private:
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  rt::ByteArray made_;
  size_t size_ = 0;
  bool ok_ = false;
};

// Restores the rows of a plain (not interlaced) image in the inflated
// buffer while the inflate writes it, on a worker that stays more than a
// match's reach (64 KiB) behind the bytes written. Row r moves from
// r x L + 1 to r x (L - 1) as the one-thread unfiltering moves it. End
// stops the worker where it is: RowsDone() rows are restored (none when no
// thread was to be had), the rest is the caller's.
class RowFollower final : public clsPNG::InflateWatch {
 public:
  RowFollower(int32_t height, int32_t rowBytes, int32_t bpp) : h_(height), l_(rowBytes), bpp_(bpp) {}
  ~RowFollower() override { End(0); }
  void Begin(uint8_t* out, int64_t size) noexcept override;
  void Written(int64_t bytes) noexcept override;
  void End(int64_t bytes) noexcept override;
  int32_t RowsDone() const noexcept { return done_.load(std::memory_order_acquire); }

 private:
  void Run() noexcept;
  static constexpr int64_t kEnded = int64_t{1} << 62;
  const int32_t h_, l_, bpp_;
  uint8_t* d_ = nullptr;
  int64_t size_ = 0;
  std::atomic<int64_t> written_{0};
  std::atomic<int32_t> done_{0};
  std::thread worker_;
};

}  // namespace xp::png_threads
