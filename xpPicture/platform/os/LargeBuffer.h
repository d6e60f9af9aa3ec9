#pragma once
// Large pixel and byte buffers: asked for huge pages before they are first
// touched, so that a picture of many megabytes costs few page faults.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace xp::platform {

// `v` empty with room for `n` elements; huge pages asked for where that is worth it.
template <class T>
void ReserveLarge(std::vector<T>& v, size_t n) {
  constexpr size_t kHuge = size_t{2} << 20;
  v.clear();
  if (n * sizeof(T) < 2 * kHuge) {
    v.reserve(n);
    return;
  }
  std::vector<T>().swap(v);
  v.reserve(n);
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(v.data()) + n * sizeof(T)) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Gives the pages of `v` past its size back to the system (a buffer that
// shrank in place keeps its capacity otherwise). Only for a gap of a
// megabyte or more, which lies in a mapping of the buffer's own.
template <class T>
void ReleaseUnused(std::vector<T>& v) {
  constexpr size_t kPage = 4096, kWorth = size_t{1} << 20;
  if ((v.capacity() - v.size()) * sizeof(T) < kWorth) return;
  const uintptr_t at = reinterpret_cast<uintptr_t>(v.data());
  const uintptr_t begin = (at + v.size() * sizeof(T) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (at + v.capacity() * sizeof(T)) & ~(kPage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace xp::platform
