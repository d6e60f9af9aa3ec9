// SPDX-License-Identifier: MIT
#pragma once
// PNG files (screenshots, saved pictures) read back with libpng.
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace xp::test {

// RGB (or RGBA) pixels of a PNG file through libpng; alpha is dropped.
struct PngImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0x00RRGGBB
  uint32_t At(int32_t x, int32_t y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};

inline PngImage ReadPng(const std::string& path) {
  PngImage img;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return img;
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) return img;
  img.width = static_cast<int32_t>(image.width);
  img.height = static_cast<int32_t>(image.height);
  img.rgb.resize(static_cast<size_t>(img.width) * img.height);
  for (size_t i = 0; i < img.rgb.size(); ++i)
    img.rgb[i] = (uint32_t{buf[3 * i]} << 16) | (uint32_t{buf[3 * i + 1]} << 8) | buf[3 * i + 2];
  return img;
}

}  // namespace xp::test
