// SPDX-License-Identifier: MIT
// The library's PNG decoder against libpng, libspng, stb_image and lodepng,
// its inflate against zlib and libdeflate, and the whole path a user runs
// (decode and draw as `ombrix decode` and LoadPNG do it), with peak memory.
//
//   bench_png [benchmark options] [FILE.png ...]
//
// Without files it makes its own set from the wallpapers under
// /usr/share/wallpapers (one of every kind: RGB, RGBA, 16-bit, interlaced,
// palettes of 8, 4 and 1 bits, grey, grey with alpha, zlib levels 0, 1 and
// 9, IDAT chunks of 256 bytes, a tall picture) in the build folder. Times are CPU
// times, the best of the repetitions (the machine may be shared); the
// tables at the end give them as ratios.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <lodepng.h>
#include <png.h>
#include <spng.h>
#include <unistd.h>
#include <zlib.h>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/common/LibpngEncode.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"

namespace {

namespace fs = std::filesystem;
namespace pf = xp::platform;
using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// Measures PNG decoding, the full decode-and-draw path and bare inflate, then prints the results
// as ratios and peak memory. The inputs are collected first, from the command line or from a
// generated set, each with its header fields and joined image data. Benchmarks are then registered
// for every input under names of the form group/input/variant, and the reporter stores the best
// time under that name. The tables at the end look the times up by the same names, so the two must
// change together. Peak memory comes from starting this program again for each figure.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// PNG stores numbers big-endian: the bytes 00 00 0A 00 give 2560. Four bytes must be readable; the
// callers check the length first.
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// --- inputs ---

struct Input {
  std::string name;
  std::vector<std::string> paths;  // one file, or many small ones
  int colorType = 0, depth = 0, interlace = 0;
  // Still has its 2-byte zlib header and 4-byte Adler-32 sum; the raw DEFLATE readers step over
  // them.
  Bytes zlibStream;  // the joined IDAT data of the first file
  size_t rawSize = 0;  // its inflated size
  int64_t pixels = 0;  // of all files
};

// Walks the chunks after the 8-byte signature; each has 12 bytes around its data (length, type,
// CRC). PNG may split one zlib stream over several IDAT chunks at any byte, so their data has to
// be joined before inflating. The CRCs are not checked.
Bytes JoinedIdat(const Bytes& f) {
  Bytes z;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t len = Be32(&f[at]);
    // A chunk that runs past the end of the file stops the walk, and what was collected so far is
    // returned.
    if (at + 12 + size_t{len} > f.size()) break;
    if (std::memcmp(&f[at + 4], "IDAT", 4) == 0) z.insert(z.end(), f.begin() + at + 8, f.begin() + at + 8 + len);
    at += 12 + len;
  }
  return z;
}

// Counts the output by inflating into one 1 MiB chunk that is overwritten every round. A damaged
// or cut-off stream ends the loop with a code other than Z_OK, and the count reached by then is
// returned.
size_t InflatedSize(const Bytes& z) {
  z_stream s{};
  inflateInit(&s);
  Bytes chunk(1 << 20);
  s.next_in = const_cast<uint8_t*>(z.data());
  s.avail_in = static_cast<uInt>(z.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    s.next_out = chunk.data();
    s.avail_out = static_cast<uInt>(chunk.size());
    rc = inflate(&s, Z_NO_FLUSH);
  }
  const size_t n = s.total_out;
  inflateEnd(&s);
  return n;
}

// The registered benchmarks keep pointers to the elements, so nothing may be added once
// registration has begun: a growing vector would move them.
std::vector<Input>& Inputs() {
  static std::vector<Input> inputs;
  return inputs;
}

// Needs at least one path. If one of them is missing the whole input is dropped with a note, so a
// set is measured complete or not at all. Type, depth and stream come from the first file; only
// the pixel count covers all of them.
void AddInput(const std::string& name, std::vector<std::string> paths) {
  for (const auto& p : paths)
    if (!fs::exists(p)) {
      std::fprintf(stderr, "skipping %s: %s is missing\n", name.c_str(), p.c_str());
      return;
    }
  Input in;
  in.name = name;
  in.paths = std::move(paths);
  const Bytes first = ReadFile(in.paths[0]);
  // 33 bytes are the signature (8) and the complete IHDR chunk (25), so the fixed offsets read
  // below are inside the file.
  if (first.size() < 33 || std::memcmp(&first[12], "IHDR", 4) != 0) {
    std::fprintf(stderr, "skipping %s: not a PNG file\n", in.paths[0].c_str());
    return;
  }
  in.depth = first[24];
  in.colorType = first[25];
  in.interlace = first[28];
  in.zlibStream = JoinedIdat(first);
  in.rawSize = InflatedSize(in.zlibStream);
  for (const auto& p : in.paths) {
    const Bytes f = ReadFile(p);
    // Width and height stand at offsets 16 and 20; the product is taken in 64 bits.
    if (f.size() >= 24) in.pixels += int64_t{Be32(&f[16])} * Be32(&f[20]);
  }
  Inputs().push_back(std::move(in));
}

fs::path InputDir() { return fs::path(OMBRIX_BINARY_DIR) / "bench-inputs"; }

// Writes a made input once (later runs reuse it).
template <class Make>
std::string Made(const std::string& file, Make make) {
  fs::create_directories(InputDir());
  const fs::path p = InputDir() / file;
  // Only the file name is checked, so after a change to how an input is made the old file must be
  // deleted by hand.
  if (!fs::exists(p)) {
    const Bytes png = make();
    if (png.empty()) return p.string();  // missing: AddInput says so
    // Written under another name and renamed when complete, so an interrupted run leaves no
    // partial file that a later one would reuse. The temporary stream is closed at the end of its
    // statement, before the rename.
    const fs::path tmp = p.string() + ".part";
    std::ofstream(tmp, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    fs::rename(tmp, p);
  }
  return p.string();
}

// The middle w x h pixels of a picture as 8-bit RGB or RGBA rows (empty when unreadable).
Rows Crop(const std::string& path, uint32_t w, uint32_t h, bool alpha) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return {};
  // The format must be set before PNG_IMAGE_SIZE, which computes from it; libpng then converts
  // whatever the file holds to these 8-bit samples.
  img.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  const size_t ch = alpha ? 4 : 3;
  Bytes all(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, all.data(), 0, nullptr) || img.width < w || img.height < h) return {};
  // For 2560 x 1440 out of 5120 x 2880 the crop starts at x 1280, y 720. The size test above keeps
  // the unsigned differences from wrapping.
  const size_t x0 = (img.width - w) / 2, y0 = (img.height - h) / 2;
  Rows rows(h);
  for (uint32_t y = 0; y < h; ++y) {
    const size_t at = ((y0 + y) * size_t{img.width} + x0) * ch;
    rows[y].assign(all.begin() + at, all.begin() + at + size_t{w} * ch);
  }
  return rows;
}

// Flat areas, frames and text-like strokes, as a screen shot has them.
Rows Screenshot(uint32_t w, uint32_t h) {
  // The seed is fixed, so the same picture comes out on every run.
  std::mt19937 rng(3);
  Rows rows(h, Bytes(size_t(w) * 3));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t r = 236, g = 233, b = 216;
      if (y < 30) r = 0, g = 84, b = 227;
      else if (x > 200 && x < w - 40 && y > 60 && y < h - 60) {
        r = g = b = 255;
        // Strokes appear in every other band of 14 rows, where the pattern hits 4 of 11 positions
        // and the generator keeps about two thirds of those. The generator is asked only when the
        // first two tests hold, so reordering them changes the picture.
        if ((y / 14) % 2 == 0 && (x * 7 + y * 3) % 11 < 4 && rng() % 3) r = g = b = 20;
      }
      uint8_t* p = &rows[y][size_t(x) * 3];
      p[0] = r, p[1] = g, p[2] = b;
    }
  return rows;
}

// A smooth picture with noise, in `channels` 8-bit samples.
Rows Photo(uint32_t w, uint32_t h, int channels, uint32_t seed) {
  std::mt19937 rng(seed);
  Rows rows(h, Bytes(size_t(w) * channels));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < channels; ++c) {
        // The sine part runs from 27 to 227 and the noise adds 0 to 8, so values stay between 27
        // and 235. Every channel has its own horizontal frequency, which keeps the channels from
        // being equal.
        const double v = 127 + 100 * std::sin(x * 0.01 * (c + 1) + y * 0.013) + (rng() % 9);
        rows[y][size_t(x) * channels + c] = static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
      }
  return rows;
}

// 16-bit samples: the 8-bit ones as high bytes, noise as low bytes (as a
// scan or a raw photo has them).
Rows To16(const Rows& rows, uint32_t seed) {
  std::mt19937 rng(seed);
  Rows out;
  for (const auto& r : rows) {
    Bytes o(r.size() * 2);
    // PNG samples are big-endian, so the high byte goes first; dropping the low bytes gives the
    // 8-bit picture back.
    for (size_t i = 0; i < r.size(); ++i) o[2 * i] = r[i], o[2 * i + 1] = static_cast<uint8_t>(rng());
    out.push_back(std::move(o));
  }
  return out;
}

// The grey level of the red, green and blue bytes at `p`.
uint8_t Luma(const uint8_t* p) { return static_cast<uint8_t>((p[0] * 77 + p[1] * 150 + p[2] * 29) >> 8); }

Rows ToGrey(const Rows& rgb) {
  Rows out;
  for (const auto& r : rgb) {
    Bytes o(r.size() / 3);
    for (size_t i = 0; i < o.size(); ++i) o[i] = Luma(&r[3 * i]);
    out.push_back(std::move(o));
  }
  return out;
}

// Grey samples reduced to `bits` (1 or 4) and packed as PNG stores them,
// the first pixel in the highest bits; dithered with a 4 x 4 pattern.
Rows PackGrey(const Rows& grey, int bits) {
  static constexpr int kOrder[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int levels = (1 << bits) - 1, perByte = 8 / bits;
  Rows out;
  for (size_t y = 0; y < grey.size(); ++y) {
    Bytes o((grey[y].size() + perByte - 1) / perByte, 0);
    for (size_t x = 0; x < grey[y].size(); ++x) {
      const int v = std::min(levels, (grey[y][x] * levels + kOrder[y % 4][x % 4] * 16) / 255);
      o[x / perByte] |= static_cast<uint8_t>(v << (8 - bits * (int(x % perByte) + 1)));
    }
    out.push_back(std::move(o));
  }
  return out;
}

// Grey and alpha pairs from RGBA rows.
Rows ToGreyAlpha(const Rows& rgba) {
  Rows out;
  for (const auto& r : rgba) {
    Bytes o(r.size() / 2);
    for (size_t i = 0; i < r.size() / 4; ++i) {
      o[2 * i] = Luma(&r[4 * i]);
      o[2 * i + 1] = r[4 * i + 3];
    }
    out.push_back(std::move(o));
  }
  return out;
}

// The same file with its image data in IDAT chunks of at most `size` bytes.
Bytes Rechunk(const Bytes& f, size_t size) {
  if (f.size() < 8) return {};
  const Bytes z = JoinedIdat(f);
  Bytes out(f.begin(), f.begin() + 8);
  auto chunk = [&](const char* type, const uint8_t* d, size_t n) {
    Bytes c = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), d, d + n);
    const uint32_t crc = static_cast<uint32_t>(crc32(crc32(0, reinterpret_cast<const Bytef*>(type), 4), d, static_cast<uInt>(n)));
    for (int s = 24; s >= 0; s -= 8) c.push_back(uint8_t(crc >> s));
    out.insert(out.end(), c.begin(), c.end());
  };
  bool written = false;
  for (size_t at = 8; at + 12 <= f.size();) {
    const uint32_t len = Be32(&f[at]);
    if (at + 12 + size_t{len} > f.size()) break;
    if (std::memcmp(&f[at + 4], "IDAT", 4) != 0) {
      out.insert(out.end(), f.begin() + at, f.begin() + at + 12 + len);
    } else if (!written) {
      for (size_t i = 0; i < z.size(); i += size) chunk("IDAT", z.data() + i, std::min(size, z.size() - i));
      written = true;
    }
    at += 12 + len;
  }
  return out;
}

// 3-3-2 bits of red, green and blue as palette indices.
Rows ToPalette(const Rows& rgb, std::vector<png_color>& palette) {
  palette.clear();
  // Spreads each bit field over 0 to 255, the inverse of the packing below. Index 204 (binary 110
  // 011 00) becomes 6 * 255 / 7 = 218, 3 * 255 / 7 = 109 and 0.
  for (int i = 0; i < 256; ++i)
    palette.push_back({uint8_t((i >> 5) * 255 / 7), uint8_t(((i >> 2) & 7) * 255 / 7), uint8_t((i & 3) * 255 / 3)});
  Rows out;
  for (const auto& r : rgb) {
    Bytes o(r.size() / 3);
    // Keeps the top 3, 3 and 2 bits: (200, 100, 50) gives 192 | 12 | 0 = 204.
    for (size_t i = 0; i < o.size(); ++i) o[i] = static_cast<uint8_t>((r[3 * i] & 0xE0) | ((r[3 * i + 1] >> 3) & 0x1C) | (r[3 * i + 2] >> 6));
    out.push_back(std::move(o));
  }
  return out;
}

void MakeOwnInputs() {
  const std::string wp = "/usr/share/wallpapers/";
  const std::string altai = wp + "Altai/contents/images/5120x2880.png";
  const std::string kay = wp + "Kay/contents/images/5120x2880.png";
  AddInput("rgb_5120_altai", {altai});
  AddInput("rgb_3840_canopee", {wp + "Canopee/contents/images/3840x2160.png"});
  AddInput("rgba_5120_patak", {wp + "Patak/contents/images/5120x2880.png"});
  AddInput("rgba_5120_kay", {kay});
  // the other kinds from a quarter of a wallpaper
  const uint32_t w = 2560, h = 1440;
  static Rows rgb, rgba;
  auto crop = [&]() -> const Rows& {
    if (rgb.empty()) rgb = Crop(altai, w, h, false);
    return rgb;
  };
  auto cropAlpha = [&]() -> const Rows& {
    if (rgba.empty()) rgba = Crop(kay, w, h, true);
    return rgba;
  };
  auto encode = [&](const Rows& rows, int depth, int type, int interlace, const std::vector<png_color>& pal = {},
                    int level = -1) { return rows.empty() ? Bytes() : ombrixtest::EncodeLibpng(w, h, depth, type, interlace, rows, pal, level); };
  AddInput("rgb16_2560", {Made("rgb16_2560.png", [&] { return encode(To16(crop(), 1), 16, 2, 0); })});
  AddInput("rgba16_2560", {Made("rgba16_2560.png", [&] { return encode(To16(cropAlpha(), 2), 16, 6, 0); })});
  AddInput("interlaced_2560", {Made("interlaced_2560.png", [&] { return encode(crop(), 8, 2, 1); })});
  // ImageMagick's 256 colours with dithering where it is installed, else 3-3-2 bits
  AddInput("palette_2560", {Made("palette_2560.png", [&] {
             const std::string tmp = (InputDir() / "palette-im.png").string();
             const std::string cmd = "convert '" + altai + "' -gravity center -crop " + std::to_string(w) + "x" +
                                     std::to_string(h) + "+0+0 +repage -colors 256 PNG8:'" + tmp + "' 2>/dev/null";
             Bytes made;
             if (std::system(cmd.c_str()) == 0) made = ReadFile(tmp);
             fs::remove(tmp);
             if (made.size() > 33 && made[25] == 3) return made;
             std::vector<png_color> pal;
             const Rows idx = crop().empty() ? Rows() : ToPalette(crop(), pal);
             return encode(idx, 8, 3, 0, pal);
           })});
  AddInput("grey_2560", {Made("grey_2560.png", [&] { return encode(crop().empty() ? Rows() : ToGrey(crop()), 8, 0, 0); })});
  AddInput("level1_2560", {Made("level1_2560.png", [&] { return encode(cropAlpha(), 8, 6, 0, {}, 1); })});
  AddInput("level9_2560", {Made("level9_2560.png", [&] { return encode(cropAlpha(), 8, 6, 0, {}, 9); })});
  // palettes of 1 and 4 bits, grey with alpha, small IDAT chunks, stored
  // blocks and a tall picture, as files from elsewhere have them
  AddInput("palette1_2560", {Made("palette1_2560.png", [&] {
             return crop().empty() ? Bytes() : encode(PackGrey(ToGrey(crop()), 1), 1, 3, 0, {{0, 0, 0}, {255, 255, 255}});
           })});
  AddInput("palette4_2560", {Made("palette4_2560.png", [&] {
             std::vector<png_color> pal;
             for (int i = 0; i < 16; ++i) pal.push_back({uint8_t(i * 17), uint8_t(255 - i * 17), uint8_t(i * 9)});
             return crop().empty() ? Bytes() : encode(PackGrey(ToGrey(crop()), 4), 4, 3, 0, pal);
           })});
  AddInput("greyalpha_2560", {Made("greyalpha_2560.png", [&] {
             return cropAlpha().empty() ? Bytes() : encode(ToGreyAlpha(cropAlpha()), 8, 4, 0);
           })});
  AddInput("smallidat_2560", {Made("smallidat_2560.png", [&] { return Rechunk(encode(crop(), 8, 2, 0), 256); })});
  AddInput("stored_2560", {Made("stored_2560.png", [&] { return encode(crop(), 8, 2, 0, {}, 0); })});
  AddInput("tall_320x10240", {Made("tall_320x10240.png", [&] {
             if (crop().empty()) return Bytes();
             // the crop cut into eight columns of 320 pixels, one below the other
             Rows tall;
             for (uint32_t part = 0; part < 8; ++part)
               for (const auto& r : crop()) tall.emplace_back(r.begin() + part * 320 * 3, r.begin() + (part + 1) * 320 * 3);
             tall.resize(10240);
             return ombrixtest::EncodeLibpng(320, 10240, 8, 2, 0, tall);
           })});
  // literal-poor and noisy streams, and many small ones
  AddInput("screenshot_1920", {Made("screenshot.png", [] { return ombrixtest::EncodeLibpng(1920, 1080, 8, 2, 0, Screenshot(1920, 1080)); })});
  AddInput("rgb16_noise_1920", {Made("rgb16.png", [] { return ombrixtest::EncodeLibpng(1920, 1080, 16, 2, 0, To16(Photo(1920, 1080, 3, 2), 2)); })});
  std::vector<std::string> icons;
  for (int i = 0; i < 500; ++i)
    icons.push_back(Made("icon" + std::to_string(i) + ".png",
                         [i] { return ombrixtest::EncodeLibpng(32, 32, 8, 6, 0, Photo(32, 32, 4, 100 + i)); }));
  AddInput("icons_500x32", icons);
}

// --- the decoder cores, each to the same pixel format ---
//
// The library's decoder without the alpha mix and the colour key (as
// `ombrix decode --no-alpha --no-transparency`): palette and grey images
// stay one index byte a pixel, colour becomes blue-green-red(-alpha) with
// 8-bit samples. Every peer is asked for that (red-green-blue order where
// it has no other), or is left out where it cannot give it.

enum class Layout { Index8, Rgb8, Rgba8 };

// Grey with alpha (type 4) falls under Rgba8 along with type 6. The bit depth plays no part, as
// 16-bit samples are to be reduced to 8.
Layout LayoutOf(const Input& in) {
  switch (in.colorType) {
    case 0: case 3: return Layout::Index8;
    case 2: return Layout::Rgb8;
    default: return Layout::Rgba8;
  }
}

// Takes the finished buffer instead of drawing it.
class KeepBuffer : public xp::PictureBuilder {
 public:
  size_t bytes = 0;
  // Returns a real table, unlike the empty overrides around it, with three equal bytes an entry.
  // The step is 255 / (n - 1): 4 bits give 16 entries 17 apart, 8 bits give 256 entries 1 apart.
  // Depth 16 uses the 8-bit table.
  xp::rt::ByteArray InitColorTable_Grey(int16_t depth, xp::Boolean) override {
    const int n = depth == 16 ? 256 : 1 << depth;
    xp::rt::ByteArray t(size_t(n) * 3);
    for (int i = 0; i < n; ++i) t.data()[3 * i] = t.data()[3 * i + 1] = t.data()[3 * i + 2] = uint8_t(i * (255 / (n - 1)));
    return t;
  }
  void InitColorTable_1(int16_t) override {}
  void InitColorTable_1Palette(xp::rt::ByteArray&) override {}
  void InitColorTable_4(xp::rt::ByteArray&) override {}
  void InitColorTable_8(xp::rt::ByteArray&) override {}
  void CreateBitmap_1(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int32_t) override { bytes = d.size(); }
  void CreateBitmap_4(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int32_t) override { bytes = d.size(); }
  void CreateBitmap_8(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int32_t) override { bytes = d.size(); }
  void CreateBitmap_24(xp::rt::ByteArray& d, int32_t, int32_t, int16_t, int16_t) override { bytes = d.size(); }
  void DrawBitmap(int32_t, int32_t, const xp::rt::ObjectRef&, int16_t, int32_t, int32_t, xp::Boolean) override {}
  // 15 twips a pixel corresponds to 96 dpi, as an inch has 1440 twips.
  int32_t TwipsPerPixelX() override { return 15; }
  int32_t TwipsPerPixelY() override { return 15; }
  void CaptureBackground(int32_t, int32_t, int32_t, int32_t, int32_t, xp::rt::ByteArray&) override {}
};

size_t DecodeOmbrix(const std::string& path, Layout) {
  // One builder serves all calls; it holds just the size of the last buffer handed to it.
  static auto keep = std::make_shared<KeepBuffer>();
  xp::clsPNG png;
  png.SetPictureBuilder(keep);
  png.SetAlpha(xp::False);
  png.SetTrans(xp::False);
  std::string p = path;
  png.OpenPNG(p);
  return keep->bytes;
}

// A read position in a buffer owned by the caller, which must outlive the decoding.
struct MemoryReader {
  const Bytes* f;
  size_t at;
};

// Reads the file inside the timed call, as the other peers do, because the library's own decoder
// is also given a path.
size_t DecodeLibpng(const std::string& path, Layout) {
  const Bytes f = ReadFile(path);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  Bytes out;
  std::vector<png_bytep> rows;
  // libpng reports errors by jumping back here; such a file counts as zero bytes.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 0;
  }
  MemoryReader reader{&f, 0};
  png_set_read_fn(png, &reader, [](png_structp p, png_bytep d, png_size_t n) {
    auto* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
    // png_error does not return, so the copy below runs only when all n bytes are there.
    if (r->at + n > r->f->size()) png_error(p, "short file");
    std::memcpy(d, r->f->data() + r->at, n);
    r->at += n;
  });
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  png_set_strip_16(png);
  // Brings grey with alpha to four channels, as Rgba8 asks. The next line tests the type stored in
  // the file, where this kind has no colour bit, and may pass it by: its three colour samples are
  // equal in any order.
  if (type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (type & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // Valid only after png_read_update_info, which applies the transforms to the row size: a 2560
  // pixel RGB row of 16-bit samples shrinks from 15360 to 7680 bytes.
  const size_t stride = png_get_rowbytes(png, info);
  const uint32_t h = png_get_image_height(png, info);
  out.resize(stride * h);
  for (uint32_t y = 0; y < h; ++y) rows.push_back(out.data() + y * stride);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return out.size();
}

size_t DecodeSpng(const std::string& path, Layout layout) {
  const Bytes f = ReadFile(path);
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, f.data(), f.size());
  spng_ihdr ihdr{};
  spng_get_ihdr(ctx, &ihdr);
  int fmt = SPNG_FMT_RGB8;
  if (layout == Layout::Rgba8) fmt = SPNG_FMT_RGBA8;
  // SPNG_FMT_PNG keeps the file's own format, so palette images stay indices instead of being
  // expanded to colours.
  if (layout == Layout::Index8) fmt = ihdr.color_type == 3 ? SPNG_FMT_PNG : SPNG_FMT_G8;
  size_t n = 0;
  spng_decoded_image_size(ctx, fmt, &n);
  Bytes out(n);
  spng_decode_image(ctx, out.data(), n, fmt, 0);
  spng_ctx_free(ctx);
  return n;
}

size_t DecodeStb(const std::string& path, Layout layout) {
  const Bytes f = ReadFile(path);
  int w, h, c;
  const int want = layout == Layout::Index8 ? 1 : layout == Layout::Rgb8 ? 3 : 4;
  stbi_uc* p = stbi_load_from_memory(f.data(), static_cast<int>(f.size()), &w, &h, &c, want);
  stbi_image_free(p);
  // c is the channel count in the file, while the result has the count asked for, so the size uses
  // want.
  return size_t(w) * h * want;
}

size_t DecodeLodepng(const std::string& path, Layout layout) {
  const Bytes f = ReadFile(path);
  lodepng::State state;
  unsigned w = 0, h = 0;
  lodepng_inspect(&w, &h, &state, f.data(), f.size());
  const LodePNGColorType png = state.info_png.color.colortype;
  state.info_raw.bitdepth = 8;
  state.info_raw.colortype = layout == Layout::Rgb8 ? LCT_RGB : layout == Layout::Rgba8 ? LCT_RGBA : png == LCT_PALETTE ? LCT_PALETTE : LCT_GREY;
  // Palette indices as the file has them: the header alone has no palette
  // to copy a colour mode from (decoding to one without entries fails).
  if (png == LCT_PALETTE && layout == Layout::Index8) state.decoder.color_convert = 0;
  unsigned char* out = nullptr;
  const unsigned error = lodepng_decode(&out, &w, &h, &state, f.data(), f.size());
  std::free(out);
  return error ? 0 : size_t(w) * h;
}

using DecodeFn = size_t (*)(const std::string&, Layout);

struct Decoder {
  const char* name;
  DecodeFn fn;
  // Where this is false, main registers no benchmark for palette inputs and the table shows a
  // dash.
  bool palette;  // gives palette indices
};

// The names become the last part of the benchmark names, and the report looks up "libpng" as the
// base of its ratios.
const Decoder kDecoders[] = {{"ombrix", DecodeOmbrix, true},
                             {"libpng", DecodeLibpng, true},
                             {"spng", DecodeSpng, true},
                             {"stb", DecodeStb, false},
                             {"lodepng", DecodeLodepng, true}};

void BM_Decode(benchmark::State& state, const Input* in, DecodeFn fn) {
  const Layout layout = LayoutOf(*in);
  // a decoder that fails is not timed
  for (const auto& p : in->paths)
    if (fn(p, layout) == 0) {
      state.SkipWithError("the decoder fails on this input");
      return;
    }
  for (auto _ : state)
    for (const auto& p : in->paths) benchmark::DoNotOptimize(fn(p, layout));
}

// --- the whole path, through the library's public calls ---

bool HeaderSize(const std::string& path, int32_t& w, int32_t& h) {
  // 24 bytes reach just to the end of the height field, so the image data is not read here.
  uint8_t head[24];
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(head), 24) || std::memcmp(head + 12, "IHDR", 4) != 0) return false;
  w = static_cast<int32_t>(Be32(head + 16));
  h = static_cast<int32_t>(Be32(head + 20));
  // A size above 2147483647 turns negative in the cast and is refused here together with zero.
  return w > 0 && h > 0;
}

// `ombrix decode IN OUT.bmp`: a picture box of the image's size on a form,
// the decoder drawing into it over the mask colour, the box's picture as
// BMP (kept in memory).
size_t DecodeAndDraw(const std::string& path) {
  int32_t w = 1, h = 1;
  // An unreadable header still gets a box, of one pixel, and the decoder is run all the same.
  if (!HeaderSize(path, w, h)) w = h = 1;
  auto form = std::make_shared<pf::Form>("frmDecode");
  auto box = form->Add<pf::PictureBox>("picBox");
  box->SetWidth(pf::PixelsToTwipsX(w));
  box->SetHeight(pf::PixelsToTwipsY(h));
  box->SetBackColor(0xFF00FF);
  xp::clsPNG png;
  png.SetPicBox(box);
  png.SetBackgroundPicture(box);
  png.SetToBkgrnd(xp::True);
  png.SetAlpha(xp::True);
  png.SetTrans(xp::True);
  std::string p = path;
  png.OpenPNG(p);
  // Uses the box's picture if there is one, otherwise the box's own pixels.
  const pf::Surface& pixels = box->Picture() ? box->Picture()->Pixels() : *box->Pixels();
  return pf::EncodeBmp24(pixels).size();
}

// LoadPNG of a picture control on a shown form of the headless desktop.
size_t LoadPng(const std::string& path) {
  auto form = std::make_shared<pf::Form>("Form1");
  form->SetClientPixels(320, 200);
  form->Show();
  auto surface = std::dynamic_pointer_cast<pf::UserControl>(form->AddControl("xpPicture", "P1"));
  surface->SetPixelBounds(10, 10, 64, 48);
  auto pic = std::dynamic_pointer_cast<xp::xpPicture>(surface->Code());
  const bool ok = xp::IsTrue(pic->LoadPNG(path));
  // Every call shows a form of its own, so it is hidden again before the next call.
  form->Hide();
  return ok;
}

void BM_Path(benchmark::State& state, const Input* in, size_t (*fn)(const std::string&)) {
  for (auto _ : state)
    for (const auto& p : in->paths) benchmark::DoNotOptimize(fn(p));
}

// --- inflate ---

// The stream read where it lies, as picture assembly does: into a new
// buffer per call, or into the one the call before gave back.
template <bool kNewBuffer>
void BM_InflateOmbrix(benchmark::State& state, const Input* in) {
  xp::clsPNG png;
  xp::rt::ByteArray kept;
  for (auto _ : state) {
    xp::rt::ByteArray fresh;
    xp::rt::ByteArray& out = kNewBuffer ? fresh : kept;
    bool delivered = false;
    int32_t expected = static_cast<int32_t>(in->rawSize);
    png.DecompressInto(in->zlibStream.data() + 2, in->zlibStream.size() - 2, out, delivered, expected);
    benchmark::DoNotOptimize(out.data());
  }
}

void BM_InflateZlib(benchmark::State& state, const Input* in) {
  Bytes out(in->rawSize + 100);
  for (auto _ : state) {
    // n is the capacity on entry and the length written on return, so it is set afresh in every
    // pass.
    uLongf n = out.size();
    uncompress(out.data(), &n, in->zlibStream.data(), in->zlibStream.size());
    benchmark::DoNotOptimize(out.data());
  }
}

// Into one buffer made before (its best case), or into a new one per call
// made as the library's own output is (what Decompress hands back). The raw
// DEFLATE data between the zlib header and the Adler-32 sum, as ours reads
// it: the image data's sum is not checked, so libdeflate does not pay for it
// either. (zlib's uncompress above does check it.)
template <bool kNewBuffer>
void BM_InflateLibdeflate(benchmark::State& state, const Input* in) {
  xp::rt::ByteArray kept(in->rawSize + 100);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  size_t made = 0;
  // A trial run outside the timing: a stream that libdeflate rejects, or whose length differs from
  // what zlib counted, is reported as an error instead of timed. The 6 bytes taken off are the
  // header (2) and the sum (4). It also writes to the kept buffer once before the clock starts.
  if (libdeflate_deflate_decompress(d, in->zlibStream.data() + 2, in->zlibStream.size() - 6, kept.data(), kept.size(),
                                    &made) != LIBDEFLATE_SUCCESS ||
      made != in->rawSize) {
    state.SkipWithError("libdeflate does not read the stream");
    libdeflate_free_decompressor(d);
    return;
  }
  for (auto _ : state) {
    xp::rt::ByteArray fresh;
    // Allocated inside the timed loop on purpose, as the cost of a new buffer is what this variant
    // adds.
    if (kNewBuffer) xp::png_buffers::ReDimLarge(fresh, in->rawSize + 100);
    xp::rt::ByteArray& out = kNewBuffer ? fresh : kept;
    size_t n = 0;
    libdeflate_deflate_decompress(d, in->zlibStream.data() + 2, in->zlibStream.size() - 6, out.data(), out.size(), &n);
    benchmark::DoNotOptimize(out.data());
  }
  libdeflate_free_decompressor(d);
}

// Ours and libdeflate's, both into a kept buffer, one call of each in turn
// (who goes first alternates): the median of the per-pair ratios does not
// drift with the load of a shared machine as two separate runs do.
void BM_InflatePaired(benchmark::State& state, const Input* in) {
  xp::clsPNG png;
  xp::rt::ByteArray ours, theirs(in->rawSize + 100);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  const auto oursOnce = [&] {
    bool delivered = false;
    int32_t expected = static_cast<int32_t>(in->rawSize);
    png.DecompressInto(in->zlibStream.data() + 2, in->zlibStream.size() - 2, ours, delivered, expected);
    benchmark::DoNotOptimize(ours.data());
  };
  const auto theirsOnce = [&] {
    size_t n = 0;
    libdeflate_deflate_decompress(d, in->zlibStream.data() + 2, in->zlibStream.size() - 6, theirs.data(), theirs.size(),
                                  &n);
    benchmark::DoNotOptimize(theirs.data());
  };
  oursOnce();
  std::vector<double> ratios;
  bool oursFirst = true;
  for (auto _ : state) {
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    oursFirst ? oursOnce() : theirsOnce();
    const auto t1 = Clock::now();
    oursFirst ? theirsOnce() : oursOnce();
    const auto t2 = Clock::now();
    const double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    if (a > 0 && b > 0) ratios.push_back(oursFirst ? a / b : b / a);
    oursFirst = !oursFirst;
  }
  libdeflate_free_decompressor(d);
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["ratio"] = ratios[ratios.size() / 2];
}

// --- peak memory, in a fresh process (this program again) ---

long StatusKilobytes(const char* key) {
  // Lines look like "VmRSS:   1234 kB"; atol skips the blanks and stops at the unit. The key must
  // include the colon. Without such a line the result is -1.
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  return -1;
}

// The peak resident memory, in kilobytes, that one run of `what` adds.
long PeakKilobytes(const std::string& what, const std::string& path) {
  // The path names this process by its number, because popen runs a shell, in which /proc/self
  // would no longer be this program. A fresh process is needed since the peak never falls: here it
  // would include all earlier benchmarks. Failure to start or to read a number gives -1.
  const std::string cmd = "/proc/" + std::to_string(getpid()) + "/exe --peak " + what + " '" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  long kb = -1;
  if (std::fscanf(p, "%ld", &kb) != 1) kb = -1;
  pclose(p);
  return kb;
}

// The child's side of PeakKilobytes. The parent reads the first thing on standard output as the
// number, so nothing may be printed before it. Any word other than core and decode selects
// LoadPNG.
int PeakMain(const std::string& what, const std::string& path) {
  pf::headless::ResetDesktop();
  // Taken after the desktop is set up, so that the program and its desktop are not counted in the
  // difference.
  const long before = StatusKilobytes("VmRSS:");
  if (what == "core") DecodeOmbrix(path, Layout::Rgba8);
  else if (what == "decode") DecodeAndDraw(path);
  else LoadPng(path);
  std::printf("%ld\n", StatusKilobytes("VmHWM:") - before);
  return 0;
}

// --- report ---

constexpr int kRepetitions = 5;

// The extra arguments are passed to fn after the state. The library has no minimum among its own
// aggregates, so it is added under the name "min", which BestReporter searches for.
benchmark::internal::Benchmark* Register(const std::string& name, auto fn, auto... args) {
  return benchmark::RegisterBenchmark(name.c_str(), fn, args...)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.2)
      ->Repetitions(kRepetitions)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

// Keeps the best CPU time of every benchmark.
class BestReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;  // ms
  std::map<std::string, double> ratios;  // the median over repetitions of a paired run's ratio
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min")
        times[r.run_name.function_name] = r.GetAdjustedCPUTime();
      const auto ratio = r.counters.find("ratio");
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && ratio != r.counters.end())
        ratios[r.run_name.function_name] = ratio->second;
    }
  }
  double Ratio(const std::string& name) const {
    auto it = ratios.find(name);
    return it == ratios.end() ? 0 : it->second;
  }
  double Time(const std::string& name) const {
    auto it = times.find(name);
    return it == times.end() ? 0 : it->second;
  }
};

void PrintRatio(double t, double base) {
  if (t > 0 && base > 0) std::printf(" %9.2f", t / base);
  else std::printf(" %9s", "-");
}

}  // namespace

int main(int argc, char** argv) {
  pf::SetMessageBoxHandler([](const pf::MessageBoxRecord&) { return 1; });
  xp::Error::App()->SetSilentError(xp::True);
  if (argc == 4 && std::string(argv[1]) == "--peak") return PeakMain(argv[2], argv[3]);
  benchmark::Initialize(&argc, argv);
  pf::headless::ResetDesktop();
  // what the benchmark library left are the files to measure
  if (argc > 1)
    for (int i = 1; i < argc; ++i) AddInput(fs::path(argv[i]).filename().string(), {argv[i]});
  else
    MakeOwnInputs();

  for (const auto& in : Inputs()) {
    for (const auto& d : kDecoders)
      if (d.palette || in.colorType != 3)
        Register("decode/" + in.name + "/" + d.name, BM_Decode, &in, d.fn);
    Register("path/" + in.name + "/decode", BM_Path, &in, DecodeAndDraw);
    Register("path/" + in.name + "/LoadPNG", BM_Path, &in, LoadPng);
    Register("inflate/" + in.name + "/ombrix", BM_InflateOmbrix<true>, &in);
    Register("inflate/" + in.name + "/ombrix_kept", BM_InflateOmbrix<false>, &in);
    Register("inflate/" + in.name + "/zlib", BM_InflateZlib, &in);
    Register("inflate/" + in.name + "/libdeflate", BM_InflateLibdeflate<false>, &in);
    Register("inflate/" + in.name + "/libdeflate_new", BM_InflateLibdeflate<true>, &in);
    Register("inflate/" + in.name + "/paired", BM_InflatePaired, &in);
  }
  BestReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  std::printf("\nBest CPU time of %d repetitions.\n", kRepetitions);
  std::printf("\nDecoder core, each to the same pixel format, time as a ratio to libpng (libpng's ms):\n%-20s %-7s",
              "input", "kind");
  for (const auto& d : kDecoders) std::printf(" %9s", d.name);
  std::printf(" %9s\n", "libpng ms");
  auto kind = [](const Input& in) {
    static const char* names[] = {"grey", "?", "rgb", "palette", "grey+a", "?", "rgba"};
    return std::string(in.colorType <= 6 ? names[in.colorType] : "?") + (in.depth == 16 ? "16" : "") + (in.interlace ? "i" : "");
  };
  for (const auto& in : Inputs()) {
    const double base = reporter.Time("decode/" + in.name + "/libpng");
    std::printf("%-20s %-7s", in.name.c_str(), kind(in).c_str());
    for (const auto& d : kDecoders) PrintRatio(reporter.Time("decode/" + in.name + "/" + d.name), base);
    std::printf(" %9.2f\n", base);
  }

  std::printf("\nWhole path: decode and draw as `ombrix decode` runs it, and LoadPNG (ms; peak memory in MB and\n"
              "as a multiple of the 32-bit image):\n%-20s %9s %9s %9s %9s %9s %9s %9s\n",
              "input", "core ms", "decode", "LoadPNG", "Load/dec", "core MB", "decode MB", "Load MB");
  for (const auto& in : Inputs()) {
    const double dec = reporter.Time("path/" + in.name + "/decode"), load = reporter.Time("path/" + in.name + "/LoadPNG");
    std::printf("%-20s %9.2f %9.2f %9.2f", in.name.c_str(), reporter.Time("decode/" + in.name + "/ombrix"), dec, load);
    PrintRatio(load, dec);
    if (in.paths.size() == 1) {
      const double image = double(in.pixels) * 4 / 1024;  // kilobytes
      for (const char* what : {"core", "decode", "loadpng"}) {
        const long kb = PeakKilobytes(what, in.paths[0]);
        std::printf(" %4.0f %4.2fx", kb / 1024.0, kb / image);
      }
    }
    std::printf("\n");
  }

  std::printf("\nInflate of the joined IDAT stream, time as a ratio to libdeflate into a new buffer per call\n"
              "(as Decompress hands one back) and, both, into one buffer kept from call to call; `paired`:\n"
              "the kept-buffer ratio from calls of both in turn (median), steadier on a shared machine:\n"
              "%-20s %9s %9s %9s %9s %9s %9s\n",
              "input", "ombrix", "zlib", "new buf", "ombrix", "kept buf", "paired");
  for (const auto& in : Inputs()) {
    const std::string k = "inflate/" + in.name + "/";
    const double fresh = reporter.Time(k + "libdeflate_new"), kept = reporter.Time(k + "libdeflate");
    std::printf("%-20s", in.name.c_str());
    PrintRatio(reporter.Time(k + "ombrix"), fresh);
    PrintRatio(reporter.Time(k + "zlib"), fresh);
    std::printf(" %9.2f", fresh);
    PrintRatio(reporter.Time(k + "ombrix_kept"), kept);
    std::printf(" %9.2f", kept);
    const double paired = reporter.Ratio(k + "paired");
    if (paired > 0) std::printf(" %9.2f\n", paired);
    else std::printf(" %9s\n", "-");
  }
  return 0;
}
