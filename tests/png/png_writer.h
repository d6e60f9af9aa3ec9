#pragma once
// Small PNG files for the tests: chunks written by hand (any order, any
// content), image data compressed by zlib, interlaced files by libpng.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pngtest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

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
  for (auto& c : test)
    if (c == '/') c = '_';
  const auto dir = std::filesystem::path(OMBRIX_BINARY_DIR) / "test-png" / test;
  std::filesystem::create_directories(dir);
  const auto path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

// A whole image through libpng: rows of packed samples as PNG stores them.
inline Bytes EncodeLibpng(uint32_t w, uint32_t h, int depth, int colorType, int interlace,
                          const std::vector<Bytes>& rows, const std::vector<png_color>& palette = {}) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  png_set_IHDR(png, info, w, h, depth, colorType, interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_write_info(png, info);
  std::vector<png_bytep> ptrs;
  for (const auto& r : rows) ptrs.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, ptrs.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace pngtest
