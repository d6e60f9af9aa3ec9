// SPDX-License-Identifier: MIT
#pragma once
// The expected picture of a PNG file, computed from libpng's raw samples
// with the decoder's rules written out independently.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace pngtest {

// Reads a PNG through libpng with its samples unscaled, then works out by plain arithmetic which
// pixels and which background colour a decoder should give. ReadRaw fills a RawImage, and
// ExpectedBkgdColorRef and ExpectedPixels only read it. Callers have to check ok first, since a
// failed read can leave the other fields partly set. Two colour orders are in use: backgrounds are
// 0x00BBGGRR, while the finished pixels are 0x00RRGGBB.
struct RawImage {
  bool ok = false;
  uint32_t width = 0, height = 0;
  int depth = 0, colorType = 0, interlace = 0, channels = 0;
  std::vector<uint16_t> samples;  // per pixel and channel, as stored (16-bit whole)
  std::vector<png_color> palette;
  bool hasTrns = false;
  std::vector<uint8_t> trnsAlpha;
  png_color_16 trnsKey{};
  bool hasBkgd = false;
  png_color_16 bkgd{};
};

inline RawImage ReadRaw(const std::string& path) {
  RawImage img;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<std::vector<uint8_t>> rows;
  // A libpng error in the calls below jumps back to this point, so the structs and the file are
  // released here and the caller gets ok == false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    img.ok = false;
    return img;
  }
  png_init_io(png, f);
  // Chunks with a wrong CRC, critical or not, are used without a warning, so files with damaged
  // checksums still yield samples to compare against.
  png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
  png_read_info(png, info);
  img.width = png_get_image_width(png, info);
  img.height = png_get_image_height(png, info);
  img.depth = png_get_bit_depth(png, info);
  img.colorType = png_get_color_type(png, info);
  img.interlace = png_get_interlace_type(png, info);
  // Gives samples of 1, 2 or 4 bits a byte each but leaves their value alone: 4-bit grey stays 0
  // to 15 and a palette index stays an index. ExpectedPixels does the scaling.
  if (img.depth < 8) png_set_packing(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  img.channels = png_get_channels(png, info);
  png_colorp pal = nullptr;
  int npal = 0;
  // The pointer belongs to libpng's info struct, so the entries are copied before that struct is
  // destroyed.
  if (png_get_PLTE(png, info, &pal, &npal)) img.palette.assign(pal, pal + npal);
  png_bytep ta = nullptr;
  int nt = 0;
  png_color_16p tk = nullptr;
  if (png_get_tRNS(png, info, &ta, &nt, &tk)) {
    img.hasTrns = true;
    // Palette images carry a list of alphas here, which may be shorter than the palette; grey and
    // RGB images carry one key colour instead.
    if (ta && img.colorType == PNG_COLOR_TYPE_PALETTE) img.trnsAlpha.assign(ta, ta + nt);
    if (tk) img.trnsKey = *tk;
  }
  png_color_16p bk = nullptr;
  if (png_get_bKGD(png, info, &bk)) {
    img.hasBkgd = true;
    img.bkgd = *bk;
  }
  const size_t rowBytes = png_get_rowbytes(png, info);
  rows.assign(img.height, std::vector<uint8_t>(rowBytes));
  std::vector<png_bytep> ptrs;
  for (auto& r : rows) ptrs.push_back(r.data());
  png_read_image(png, ptrs.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  // Samples per row, not bytes. Samples of 16 bits arrive high byte first, so the bytes 0x12 0x34
  // become 0x1234.
  const size_t per = static_cast<size_t>(img.width) * img.channels;
  img.samples.resize(per * img.height);
  for (uint32_t y = 0; y < img.height; ++y)
    for (size_t i = 0; i < per; ++i)
      img.samples[y * per + i] =
          img.depth == 16 ? static_cast<uint16_t>((rows[y][2 * i] << 8) | rows[y][2 * i + 1]) : rows[y][i];
  img.ok = true;
  return img;
}

// 0x00RRGGBB
inline uint32_t Rgb(int r, int g, int b) { return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b); }

// Lays sample s over background g with alpha a, rounding down after adding 255: s 200, a 128, g
// 100 gives (25600 + 12700 + 255) / 256 = 150. The early returns agree with the formula at both
// ends.
inline int Mix(int s, int a, int g) {
  if (a == 255) return s;
  if (a == 0) return g;
  return (s * a + g * (255 - a) + 255) / 256;
}

// The colour of the bKGD chunk as the reader derives it (0x00BBGGRR).
inline uint32_t ExpectedBkgdColorRef(const RawImage& im) {
  if (!im.hasBkgd) return 0;
  const double max = std::pow(2.0, im.depth) - 1;
  switch (im.colorType) {
    case 0:
    case 4: {
      int g = im.bkgd.gray;
      if (g > max) return 0;
      // Grey is scaled by truncating division: 5 at depth 4 gives 5 * 255 / 15 = 85, or 0x555555.
      // At depth 16 only the high byte counts.
      int level = im.depth == 16 ? (g >> 8) : static_cast<int>(g * 255 / static_cast<int>(max));
      return level | (level << 8) | (level << 16);
    }
    case 2:
    case 6: {
      // RGB is rounded and capped, unlike grey. The chunk stores 16 bits per sample whatever the
      // depth, so at depth 8 a stored 256 ends as 255.
      auto s = [&](int v) { return std::min(255, static_cast<int>(std::nearbyint(v / max * 255))); };
      return s(im.bkgd.red) | (s(im.bkgd.green) << 8) | (s(im.bkgd.blue) << 16);
    }
    case 3:
      if (im.bkgd.index >= im.palette.size()) return 0;
      return im.palette[im.bkgd.index].red | (im.palette[im.bkgd.index].green << 8) |
             (im.palette[im.bkgd.index].blue << 16);
  }
  return 0;
}

// The drawn picture for the given switches over a solid background (COLORREF).
inline std::vector<uint32_t> ExpectedPixels(const RawImage& im, bool useAlpha, bool useTrans, uint32_t bgRef) {
  const int gr = bgRef & 0xFF, gg = (bgRef >> 8) & 0xFF, gb = (bgRef >> 16) & 0xFF;
  std::vector<uint32_t> out(static_cast<size_t>(im.width) * im.height);
  const bool hi = im.depth == 16;
  auto to8 = [&](uint16_t v) { return hi ? v >> 8 : v; };
  const bool trans = im.hasTrns && useTrans;
  for (size_t p = 0; p < out.size(); ++p) {
    const uint16_t* s = &im.samples[p * im.channels];
    int r = 0, g = 0, b = 0, a = 255;
    switch (im.colorType) {
      case 0: {
        const int v = to8(s[0]);
        const int level = im.depth < 8 ? v * 255 / ((1 << im.depth) - 1) : v;
        r = g = b = level;
        if (trans) {
          // The key is compared with the sample before scaling. At depth 16 only the high bytes
          // are compared, so a key of 0x1200 also hides 0x12FF.
          const int key = hi ? im.trnsKey.gray >> 8 : im.trnsKey.gray & 0xFF;
          if (v == key) a = 0;
        }
        break;
      }
      case 2: {
        r = to8(s[0]), g = to8(s[1]), b = to8(s[2]);
        if (trans) {
          auto k = [&](uint16_t v) { return hi ? v >> 8 : v & 0xFF; };
          if (r == k(im.trnsKey.red) && g == k(im.trnsKey.green) && b == k(im.trnsKey.blue)) a = 0;
        }
        break;
      }
      case 3: {
        const unsigned i = s[0];
        // An index beyond the palette stays black, and one beyond the alpha list stays opaque.
        if (i < im.palette.size()) r = im.palette[i].red, g = im.palette[i].green, b = im.palette[i].blue;
        if (trans && i < im.trnsAlpha.size()) a = im.trnsAlpha[i];
        break;
      }
      case 4:
        r = g = b = to8(s[0]);
        if (useAlpha) a = to8(s[1]);
        break;
      case 6:
        r = to8(s[0]), g = to8(s[1]), b = to8(s[2]);
        if (useAlpha) a = to8(s[3]);
        break;
    }
    out[p] = Rgb(Mix(r, a, gr), Mix(g, a, gg), Mix(b, a, gb));
  }
  return out;
}

}  // namespace pngtest
