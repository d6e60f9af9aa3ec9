// The decoder's second core (see threads.h) and the switch that keeps a
// decode on one thread.
#include "xpPicture/png/threads.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"

namespace xp {
namespace {

std::atomic<bool> gThreads{true};
std::atomic<int64_t> gWorth{int64_t{2} << 20};

// Two processors or more that this process may run on, and no switch in
// the environment; read once.
bool MachineAllows() {
  static const bool allows = [] {
    const char* e = std::getenv("OMBRIX_DECODE_THREADS");
    if (e && std::strcmp(e, "1") == 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) >= 2;
    return std::thread::hardware_concurrency() >= 2;
  }();
  return allows;
}

}  // namespace

void clsPNG::SetDecodeThreads(bool many) noexcept { gThreads.store(many, std::memory_order_relaxed); }
bool clsPNG::DecodeThreads() noexcept { return gThreads.load(std::memory_order_relaxed); }

namespace png_threads {

bool Allowed() noexcept { return clsPNG::DecodeThreads() && MachineAllows(); }

int64_t WorthBytes() noexcept { return gWorth.load(std::memory_order_relaxed); }
ScopedWorthBytes::ScopedWorthBytes(int64_t bytes) noexcept : previous_(gWorth.exchange(bytes)) {}
ScopedWorthBytes::~ScopedWorthBytes() { gWorth.store(previous_); }

void SplitRows(int64_t n, int64_t bytes, const std::function<void(int64_t, int64_t)>& rows) noexcept {
  if (n >= 2 && bytes >= WorthBytes() && Allowed()) {
    const int64_t half = n / 2;
    try {
      std::thread second([&] { rows(half, n); });
      rows(0, half);
      second.join();
      return;
    } catch (...) {
      // no thread to be had: all on this one
    }
  }
  rows(0, n);
}

BufferMaker::~BufferMaker() {
  // a buffer no one takes (the caller refused the header) is not finished
  cancel_.store(true, std::memory_order_relaxed);
  if (worker_.joinable()) worker_.join();
}

void BufferMaker::Start(size_t n) noexcept {
  if (worker_.joinable() || static_cast<int64_t>(n) < WorthBytes() || !Allowed()) return;
  size_ = n;
  try {
    worker_ = std::thread([this] {
      try {
        // zeroed a few megabytes at a time, so that a cancel ends it soon
        constexpr size_t kStep = size_t{4} << 20;
        std::vector<uint8_t>& v = made_.vec();
        platform::ReserveLarge(v, size_);
        for (size_t at = 0; at < size_; at += kStep) {
          if (cancel_.load(std::memory_order_relaxed)) {
            made_ = rt::ByteArray();
            return;
          }
          v.resize(std::min(size_, at + kStep));
        }
        ok_ = true;
      } catch (...) {
        made_ = rt::ByteArray();
      }
    });
  } catch (...) {
    // no thread: the inflate makes its buffer itself
  }
}

rt::ByteArray BufferMaker::Take(size_t n) noexcept {
  if (worker_.joinable()) worker_.join();
  rt::ByteArray out;
  if (ok_ && made_.size() == n) out = std::move(made_);
  made_ = rt::ByteArray();
  ok_ = false;
  return out;
}

}  // namespace png_threads
}  // namespace xp
