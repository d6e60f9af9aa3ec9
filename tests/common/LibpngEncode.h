// SPDX-License-Identifier: MIT
#pragma once
// Writing PNG files with libpng, for tests and benchmarks that need inputs
// made by another encoder.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace ombrixtest {

// A whole image through libpng: rows of packed samples as PNG stores them;
// `level` is zlib's compression level and `filters` the PNG_FILTER_ flags
// libpng chooses from (-1: libpng's defaults).
inline std::vector<uint8_t> EncodeLibpng(uint32_t w, uint32_t h, int depth, int colorType, int interlace,
                                         const std::vector<std::vector<uint8_t>>& rows, const std::vector<png_color>& palette = {},
                                         int level = -1, int filters = -1) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep d, png_size_t n) {
        auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        o->insert(o->end(), d, d + n);
      },
      nullptr);
  if (level >= 0) png_set_compression_level(png, level);
  if (filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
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

}  // namespace ombrixtest
