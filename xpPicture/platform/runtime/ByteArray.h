// SPDX-License-Identifier: MIT
#pragma once
// Zero-based byte array with checked indexing (error 9), as the decoder
// stages pass their working buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "xpPicture/platform/runtime/Errors.h"

namespace xp::rt {

class ByteArray {
 public:
  ByteArray() = default;
  explicit ByteArray(size_t size) : data_(size) {}
  ByteArray(const uint8_t* p, size_t n) : data_(p, p + n) {}
  explicit ByteArray(std::vector<uint8_t> v) : data_(std::move(v)) {}

  size_t size() const noexcept { return data_.size(); }
  bool empty() const noexcept { return data_.empty(); }
  // Upper bound as `UBound` gives it: -1 for an empty array.
  int64_t UBound() const noexcept { return static_cast<int64_t>(data_.size()) - 1; }

  uint8_t& operator[](int64_t i) {
    if (i < 0 || static_cast<uint64_t>(i) >= data_.size()) Raise(errSubscript);
    return data_[static_cast<size_t>(i)];
  }
  uint8_t operator[](int64_t i) const {
    if (i < 0 || static_cast<uint64_t>(i) >= data_.size()) Raise(errSubscript);
    return data_[static_cast<size_t>(i)];
  }

  // Range checks for whole-buffer loops: one check, then raw access.
  void CheckRange(int64_t first, int64_t count) const {
    if (first < 0 || count < 0 || static_cast<uint64_t>(first) + static_cast<uint64_t>(count) > data_.size())
      Raise(errSubscript);
  }
  uint8_t* Span(int64_t first, int64_t count) {
    CheckRange(first, count);
    return data_.data() + first;
  }
  const uint8_t* Span(int64_t first, int64_t count) const {
    CheckRange(first, count);
    return data_.data() + first;
  }

  // ReDim: a new zeroed array of `size` bytes (ReDim Preserve keeps the prefix).
  void ReDim(size_t size) { data_.assign(size, 0); }
  void ReDimPreserve(size_t size) { data_.resize(size, 0); }
  void Erase() noexcept { data_.clear(); data_.shrink_to_fit(); }

  uint8_t* data() noexcept { return data_.data(); }
  const uint8_t* data() const noexcept { return data_.data(); }
  std::vector<uint8_t>& vec() noexcept { return data_; }
  const std::vector<uint8_t>& vec() const noexcept { return data_; }
  bool operator==(const ByteArray&) const = default;

 private:
  std::vector<uint8_t> data_;
};

}  // namespace xp::rt
