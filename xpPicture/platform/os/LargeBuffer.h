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

}  // namespace xp::platform
