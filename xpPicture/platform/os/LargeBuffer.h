// SPDX-License-Identifier: MIT
#pragma once
// Large pixel and byte buffers: asked for huge pages before they are first
// touched, so that a picture of many megabytes costs few page faults.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace xp::platform {

// An allocator whose elements are left as the memory has them when the
// vector grows by resize(n): for pixel memory that is written before it is
// read, so that the pages are first touched by the writing itself.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() noexcept = default;
  template <class U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// `v` empty with room for `n` elements; huge pages asked for where that is worth it.
template <class T, class A>
void ReserveLarge(std::vector<T, A>& v, size_t n) {
  constexpr size_t kHuge = size_t{2} << 20;
  v.clear();
  if (n * sizeof(T) < 2 * kHuge) {
    v.reserve(n);
    return;
  }
  std::vector<T, A>().swap(v);
  v.reserve(n);
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(v.data()) + n * sizeof(T)) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Gives the pages of `v` past its size back to the system (a buffer that
// shrank in place keeps its capacity otherwise). Only for a gap of a
// megabyte or more, which lies in a mapping of the buffer's own.
template <class T, class A>
void ReleaseUnused(std::vector<T, A>& v) {
  constexpr size_t kPage = 4096, kWorth = size_t{1} << 20;
  if ((v.capacity() - v.size()) * sizeof(T) < kWorth) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(v.data());
  const uintptr_t begin = (at + v.size() * sizeof(T) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (at + v.capacity() * sizeof(T)) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

// Gives the whole pages inside [begin, end) back to the system: they read as
// zero if touched again. For memory that is read no more before it is freed.
inline void ReleasePages(const void* begin, const void* end) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
  const uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(kPage - 1);
  if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_DONTNEED);
}

// Small pages for the whole pages inside [begin, end), not yet touched: for
// memory given back a little at a time as soon as it is used (a huge page
// comes whole on its first touch and goes only whole).
inline void SmallPages(const void* begin, const void* end) {
  constexpr uintptr_t kPage = 4096;
  const uintptr_t b = (reinterpret_cast<uintptr_t>(begin) + kPage - 1) & ~(kPage - 1);
  const uintptr_t e = reinterpret_cast<uintptr_t>(end) & ~(kPage - 1);
  if (e > b) madvise(reinterpret_cast<void*>(b), e - b, MADV_NOHUGEPAGE);
}

// Faults in the pages of [begin, end) that are not there yet, as zeros,
// without changing a byte of those that are: for memory about to be
// written by another thread, which then finds its pages there. Nothing
// where the kernel does not know how, or has no memory now: false then.
inline bool FaultInPages(const void* begin, const void* end) {
#ifdef MADV_POPULATE_WRITE
  constexpr uintptr_t kPage = 4096;
  const uintptr_t b = reinterpret_cast<uintptr_t>(begin) & ~(kPage - 1);
  const uintptr_t e = reinterpret_cast<uintptr_t>(end);
  return e <= b || madvise(reinterpret_cast<void*>(b), e - b, MADV_POPULATE_WRITE) == 0;
#else
  (void)begin, (void)end;
  return false;
#endif
}

}  // namespace xp::platform
