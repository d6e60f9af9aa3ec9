#pragma once
// Large working buffers: asked for huge pages before they are first
// touched, so that a picture of many megabytes costs few page faults.
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "xpPicture/platform/runtime/ByteArray.h"

namespace xp::png_buffers {

// `a` becomes `n` zero bytes.
inline void ReDimLarge(rt::ByteArray& a, size_t n) {
  constexpr size_t kHuge = size_t{2} << 20;
  std::vector<uint8_t>& v = a.vec();
  v.clear();
  if (n >= 2 * kHuge) {
    std::vector<uint8_t>().swap(v);
    v.reserve(n);
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(v.data()) + kHuge - 1) & ~(kHuge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(v.data()) + n) & ~(kHuge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
  v.resize(n);
}

// memset, memcpy and memmove that take an empty range at any pointer
// (an empty array has none).
inline void Fill(void* p, int v, size_t n) {
  if (n) std::memset(p, v, n);
}
inline void Copy(void* d, const void* s, size_t n) {
  if (n) std::memcpy(d, s, n);
}
inline void Move(void* d, const void* s, size_t n) {
  if (n) std::memmove(d, s, n);
}

}  // namespace xp::png_buffers
