#pragma once
// Large working buffers (huge pages, see platform/os/LargeBuffer.h) and the
// memory helpers of the decoder.
#include <cstdint>
#include <cstring>
#include <vector>

#include "xpPicture/platform/os/LargeBuffer.h"
#include "xpPicture/platform/runtime/ByteArray.h"

namespace xp::png_buffers {

// `a` becomes `n` zero bytes.
inline void ReDimLarge(rt::ByteArray& a, size_t n) {
  platform::ReserveLarge(a.vec(), n);
  a.vec().resize(n);
}

using platform::ReleaseUnused;

// `v` grown to `n` bytes with its content where it was (new bytes zero), in
// a buffer of its own mapping when large. Unchanged if that fails.
inline void GrowKeeping(std::vector<uint8_t>& v, size_t n) {
  if (v.capacity() < n) {
    std::vector<uint8_t> grown;
    platform::ReserveLarge(grown, n);
    grown.assign(v.begin(), v.end());
    v.swap(grown);
  }
  if (v.size() < n) v.resize(n);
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
