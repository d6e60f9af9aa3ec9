// SPDX-License-Identifier: MIT
#pragma once
// Small PNG files for the tests: chunks written by hand (any order, any
// content), image data compressed by zlib, interlaced files by libpng.
#include <gtest/gtest.h>

#include "tests/common/LibpngEncode.h"
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pngtest {

using ::ombrixtest::EncodeLibpng;

using Bytes = std::vector<uint8_t>;

// Puts together PNG files as byte vectors, so that a test can choose the order, content and
// checksum of the chunks. Chunk frames a type and its data, Ihdr, Iend and Zlib supply the usual
// contents, and Png joins the parts behind the signature without checking them. TempFile then
// writes the result to disk for readers that need a path.
inline void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

// The type must have four characters, as the checksum reads exactly that many. The stored length
// counts the data alone. With goodCrc false one bit of the checksum is flipped.
inline Bytes Chunk(const std::string& type, const Bytes& data, bool goodCrc = true) {
  Bytes c;
  Put32(c, static_cast<uint32_t>(data.size()));
  c.insert(c.end(), type.begin(), type.end());
  c.insert(c.end(), data.begin(), data.end());
  uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4));
  crc = static_cast<uint32_t>(crc32(crc, data.data(), static_cast<uInt>(data.size())));
  Put32(c, goodCrc ? crc : crc ^ 1);
  return c;
}

inline Bytes Ihdr(uint32_t w, uint32_t h, int depth, int colorType, int interlace = 0) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  d.push_back(static_cast<uint8_t>(depth));
  d.push_back(static_cast<uint8_t>(colorType));
  d.push_back(0);
  d.push_back(0);
  d.push_back(static_cast<uint8_t>(interlace));
  return Chunk("IHDR", d);
}

// The caller supplies the filter byte at the start of each row. The buffer starts at zlib's upper
// bound and is cut to the length compress2 reports.
inline Bytes Zlib(const Bytes& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(n);
  compress2(out.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 9);
  out.resize(n);
  return out;
}

inline Bytes Png(std::initializer_list<Bytes> chunks) {
  Bytes f = {137, 80, 78, 71, 13, 10, 26, 10};
  for (const auto& c : chunks) f.insert(f.end(), c.begin(), c.end());
  return f;
}

inline Bytes Iend() { return Chunk("IEND", {}); }

// A file of its own per test (the tests run in parallel processes).
inline std::string TempFile(const Bytes& bytes, const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Parametrised tests have a slash in their names, which would otherwise add a directory level.
  for (auto& c : test)
    if (c == '/') c = '_';
  const auto dir = std::filesystem::path(OMBRIX_BINARY_DIR) / "test-png" / test;
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  // The stream is a temporary, so the file is flushed and closed before the path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

}  // namespace pngtest
