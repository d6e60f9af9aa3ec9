// SPDX-License-Identifier: MIT
// Plain images whose rows are restored and converted as they come out of the
// inflate give what the whole-buffer stages give, for every file: the same
// bitmap, pixels, error number and message boxes in the same order, damaged
// and cut streams included (those go the whole-buffer way again).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "decode_compare.h"
#include "oracle.h"
#include "tests/common/FormPictureBox.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/png/filters.h"
#include "xpPicture/png/rows.h"
#include "xpPicture/png/threads.h"

namespace {

using namespace pngtest;
namespace fs = std::filesystem;

// One decode with every plain image streamed, one with none; both on one thread.
Result Streamed(const std::string& path, bool alpha = true, bool trans = true, const std::string& before = {}) {
  const xp::png_rows::ScopedStreamBytes always(0);
  return Decode(path, false, alpha, trans, before);
}
// The same with the rows made on the decoder's second thread, however small the picture.
Result StreamedOnTwo(const std::string& path, bool alpha = true, bool trans = true, const std::string& before = {}) {
  const xp::png_rows::ScopedStreamBytes always(0);
  const xp::png_threads::ScopedWorthBytes tiny(1);
  return Decode(path, true, alpha, trans, before);
}
Result Whole(const std::string& path, bool alpha = true, bool trans = true, const std::string& before = {}) {
  const xp::png_rows::ScopedStreamBytes never(INT64_MAX);
  return Decode(path, false, alpha, trans, before);
}

TEST(StreamedRows, EverySuiteFileGivesTheWholeBufferResult) {
  for (const auto& e : fs::directory_iterator(OMBRIX_PNGSUITE_DIR)) {
    if (e.path().extension() != ".png") continue;
    SCOPED_TRACE(e.path().filename().string());
    for (int alpha = 0; alpha < 2; ++alpha) {
      const Result whole = Whole(e.path().string(), alpha, alpha);
      ExpectSame(whole, Streamed(e.path().string(), alpha, alpha));
      ExpectSame(whole, StreamedOnTwo(e.path().string(), alpha, alpha));
    }
  }
}

// Every conversion of a plain image, at a width that leaves row padding,
// small and large, against the whole-buffer path and libpng.
TEST(StreamedRows, EveryConversionGivesTheWholeBufferResultAndLibpngs) {
  struct Case {
    int depth, colorType;
    size_t bytesPerPixel;  // for the noise (whole bytes per pixel, or 1)
  } forms[] = {
      {1, 0, 1}, {2, 0, 1}, {4, 0, 1}, {8, 0, 1}, {16, 0, 2}, {1, 3, 1}, {2, 3, 1}, {4, 3, 1},
      {8, 3, 1}, {8, 2, 3}, {16, 2, 6}, {8, 4, 2}, {16, 4, 4}, {8, 6, 4}, {16, 6, 8},
  };
  std::vector<png_color> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
  for (const auto& f : forms) {
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{37, 23}, {1001, 700}}) {
      SCOPED_TRACE(std::to_string(f.colorType) + "/" + std::to_string(f.depth) + " " + std::to_string(w));
      Rows rows = Noise(w, h, f.bytesPerPixel, w + f.depth);
      if (f.depth < 8)  // samples the depth holds
        for (auto& r : rows) r.resize((w * f.depth + 7) / 8);
      const int entries = 1 << std::min(f.depth, 8);
      const Bytes file =
          EncodeLibpng(w, h, f.depth, f.colorType, 0, rows,
                       f.colorType == 3 ? std::vector<png_color>(palette.begin(), palette.begin() + entries)
                                        : std::vector<png_color>{},
                       6);
      ASSERT_FALSE(file.empty());
      const std::string path = TempFile(file, "form.png");
      const Result whole = Whole(path), streamed = Streamed(path);
      ExpectSame(whole, streamed);
      ExpectSame(whole, StreamedOnTwo(path));
      EXPECT_TRUE(streamed.boxes.empty());
      const RawImage raw = ReadRaw(path);
      ASSERT_TRUE(raw.ok);
      EXPECT_TRUE(streamed.pixels == ExpectedPixels(raw, true, true, ExpectedBkgdColorRef(raw))) << "not libpng's";
      // with the alpha and transparency switches off too
      ExpectSame(Whole(path, false, false), Streamed(path, false, false));
    }
  }
}

// The file with its image data in new IDAT chunks of `size` bytes, an
// empty IDAT and an unknown chunk between every few.
Bytes Rechunked(const Bytes& png, size_t size, const std::function<void(Bytes&)>& change = {}) {
  Bytes data, before, after;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t len = (size_t{png[at]} << 24) | (size_t{png[at + 1]} << 16) | (size_t{png[at + 2]} << 8) | png[at + 3];
    const std::string type(png.begin() + static_cast<ptrdiff_t>(at + 4), png.begin() + static_cast<ptrdiff_t>(at + 8));
    const Bytes chunk(png.begin() + static_cast<ptrdiff_t>(at), png.begin() + static_cast<ptrdiff_t>(at + 12 + len));
    if (type == "IDAT") data.insert(data.end(), chunk.begin() + 8, chunk.end() - 4);
    else (data.empty() ? before : after).insert((data.empty() ? before : after).end(), chunk.begin(), chunk.end());
    at += 12 + len;
  }
  if (change) change(data);
  Bytes out(png.begin(), png.begin() + 8);
  out.insert(out.end(), before.begin(), before.end());
  for (size_t at = 0, n = 0; at < data.size(); at += size, ++n) {
    const Bytes part = Chunk("IDAT", Bytes(data.begin() + static_cast<ptrdiff_t>(at),
                                           data.begin() + static_cast<ptrdiff_t>(std::min(data.size(), at + size))));
    out.insert(out.end(), part.begin(), part.end());
    if (n % 7 == 3) {
      for (const Bytes& c : {Chunk("IDAT", {}), Chunk("zzZz", {1, 2, 3})}) out.insert(out.end(), c.begin(), c.end());
    }
  }
  out.insert(out.end(), after.begin(), after.end());
  return out;
}

// Image data in chunks of any size reads as in one.
TEST(StreamedRows, ImageDataInChunksOfAnySizeGivesThePicture) {
  const Bytes file = EncodeLibpng(900, 700, 8, 2, 0, Noise(900, 700, 3, 21), {}, 6);
  const std::string one = TempFile(Rechunked(file, size_t{1} << 30), "one.png");
  const Result expected = Whole(one);
  const RawImage raw = ReadRaw(one);
  ASSERT_TRUE(raw.ok);
  EXPECT_TRUE(expected.pixels == ExpectedPixels(raw, true, true, ExpectedBkgdColorRef(raw))) << "not libpng's";
  for (size_t size : {1, 7, 256, 8192, 70000}) {
    SCOPED_TRACE(size);
    const std::string path = TempFile(Rechunked(file, size), "chunks.png");
    ExpectSame(expected, Streamed(path));
    ExpectSame(expected, StreamedOnTwo(path));
    ExpectSame(expected, Whole(path));
  }
}

// Interlaced images have their passes restored as they are inflated: the
// whole-buffer result and libpng's, whole, cut, short or damaged.
TEST(StreamedRows, InterlacedImagesGiveTheWholeBufferResult) {
  struct Case {
    int depth, colorType;
    size_t bytesPerPixel;
  } forms[] = {{1, 0, 1}, {2, 3, 1}, {4, 0, 1}, {8, 3, 1}, {16, 0, 2}, {8, 2, 3}, {16, 2, 6}, {8, 4, 2}, {16, 6, 8}};
  std::vector<png_color> palette;
  for (int i = 0; i < 256; ++i) palette.push_back({uint8_t(i * 5), uint8_t(255 - i), uint8_t(i * 3)});
  for (const auto& f : forms) {
    SCOPED_TRACE(std::to_string(f.colorType) + "/" + std::to_string(f.depth));
    const uint32_t w = 333, h = 257;
    Rows rows = Noise(w, h, f.bytesPerPixel, 5 + f.depth);
    if (f.depth < 8)
      for (auto& r : rows) r.resize((w * f.depth + 7) / 8);
    const Bytes file = EncodeLibpng(
        w, h, f.depth, f.colorType, 1, rows,
        f.colorType == 3 ? std::vector<png_color>(palette.begin(), palette.begin() + (1 << std::min(f.depth, 8)))
                         : std::vector<png_color>{},
        6);
    ASSERT_FALSE(file.empty());
    const std::string path = TempFile(file, "interlaced.png");
    const Result whole = Whole(path);
    ExpectSame(whole, Streamed(path));
    const RawImage raw = ReadRaw(path);
    ASSERT_TRUE(raw.ok);
    EXPECT_TRUE(whole.pixels == ExpectedPixels(raw, true, true, ExpectedBkgdColorRef(raw))) << "not libpng's";
    const std::function<void(Bytes&)> changes[] = {
        [](Bytes& d) { d.resize(d.size() / 2); },
        [](Bytes& d) { d.resize(d.size() - 9); },
        [](Bytes& d) {
          for (size_t i = d.size() / 2; i < d.size() / 2 + 40; ++i) d[i] ^= 0x5A;
        },
    };
    for (const auto& change : changes) {
      const std::string bad = TempFile(Rechunked(file, 8192, change), "interlaced-bad.png");
      ExpectSame(Whole(bad), Streamed(bad));
    }
  }
}

// Into a picture box of one colour with the library's own builder, sized by
// the header as the tool does: the rows go into the box itself where they
// may. The box ends as the whole-buffer way leaves it.
struct Boxed {
  xp::Boolean ok = xp::False;
  int32_t error = 0;
  bool picture = false;
  int16_t scaleMode = 0;
  std::vector<uint32_t> pixels;
  std::vector<std::string> boxes;
};
Boxed IntoBox(const std::string& path, int64_t streamBytes, bool threads, bool alpha, bool trans) {
  const xp::png_rows::ScopedStreamBytes stream(streamBytes);
  const xp::png_threads::ScopedWorthBytes tiny(threads ? 1 : xp::png_threads::WorthBytes());
  xp::clsPNG::SetDecodeThreads(threads);
  Boxed r;
  {
    xp::platform::MessageBoxCapture boxes;
    xp::test::FormPictureBox target(1, 1, 0xFF00FF);
    xp::clsPNG png;
    AimAtBox(png, target, true, alpha, trans);
    std::string name = path;
    r.ok = png.OpenPNG(name);
    r.error = png.GetErrorNumber();
    r.picture = target.box->Picture() != nullptr;
    r.scaleMode = target.box->ScaleMode();
    const xp::platform::Surface& px = target.Pixels();
    for (int32_t y = 0; y < px.height; ++y)
      for (int32_t x = 0; x < px.width; ++x) r.pixels.push_back(px.Row(y)[x] & 0xFFFFFF);
    for (const auto& b : boxes.Boxes()) r.boxes.push_back(b.text);
  }
  xp::clsPNG::SetDecodeThreads(true);
  return r;
}
void ExpectSameBox(const Boxed& one, const Boxed& two) {
  EXPECT_EQ(one.ok, two.ok);
  EXPECT_EQ(one.error, two.error);
  EXPECT_EQ(one.picture, two.picture);
  EXPECT_EQ(one.scaleMode, two.scaleMode);
  EXPECT_TRUE(one.pixels == two.pixels) << "the box's pixels differ";
  EXPECT_EQ(one.boxes, two.boxes);
}

// A restored row straight to the box's pixels is the row converted for a
// bitmap and that bitmap's pixels (24-bit blue, green, red; 32-bit mixed with
// the colour under it or not; an index's colour), in every vector form and
// at every width around the forms' steps.
TEST(StreamedRows, ARowIntoTheBoxIsItsBitmapRowsPixels) {
  namespace pr = xp::png_rows;
  namespace pf = xp::png_filters;
  const struct {
    int colorType, depth;
  } forms[] = {{2, 8}, {2, 16}, {6, 8}, {6, 16}, {4, 8}, {4, 16}, {0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {3, 8}};
  std::mt19937 rng(5);
  uint32_t colours[256];
  for (auto& c : colours) c = rng() & 0xFFFFFF;
  for (const auto code : {pf::Code::Scalar, pf::Code::Sse2, pf::Code::Sse41}) {
    pf::ScopedCode use(code);
    if (!use.Applied()) continue;
    for (const auto& f : forms) {
      for (int32_t w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 16, 17, 21, 333}) {
        for (const bool mix : {false, true}) {
          SCOPED_TRACE(std::to_string(f.colorType) + "/" + std::to_string(f.depth) + " w " + std::to_string(w) +
                       (mix ? " mixed" : ""));
          pr::RowPlan plan;
          ASSERT_TRUE(pr::PlanRows(f.colorType, f.depth, w, 3, plan));
          Bytes src(plan.srcBytes);
          for (auto& b : src) b = static_cast<uint8_t>(rng());
          Bytes bitmap(plan.dstBytes + 8);
          pr::ConvertRow(plan, src.data(), bitmap.data());
          const uint32_t background = rng() & 0xFFFFFF;
          std::vector<uint32_t> expected(static_cast<size_t>(w));
          for (int32_t x = 0; x < w; ++x) {
            uint32_t px = 0;
            if (f.colorType == 0 || f.colorType == 3) {
              const int bits = f.depth == 1 || f.depth == 4 ? f.depth : 8;
              const unsigned i = bits == 8 ? bitmap[x] : bits == 4 ? (bitmap[x / 2] >> (x % 2 ? 0 : 4)) & 15
                                                                   : (bitmap[x / 8] >> (7 - x % 8)) & 1;
              px = colours[i];
            } else {
              const uint8_t* q = bitmap.data() + (plan.bottomUp ? 4 : 3) * x;
              px = (uint32_t{q[2]} << 16) | (uint32_t{q[1]} << 8) | q[0];
              if (plan.bottomUp && mix) {
                const uint32_t a = q[3];
                px = 0;
                for (int k = 0; k < 3; ++k)
                  px |= ((q[k] * a + ((background >> (8 * k)) & 0xFF) * (255 - a) + 255) >> 8) << (8 * k);
              }
            }
            expected[static_cast<size_t>(x)] = px;
          }
          std::vector<uint32_t> out(static_cast<size_t>(w) + 1, 0xABCDEF12u);
          const pr::TargetColours to{background, mix, colours};
          pr::TargetRow(plan, src.data(), out.data(), to);
          EXPECT_EQ(out.back(), 0xABCDEF12u) << "written past the row";
          out.pop_back();
          EXPECT_EQ(out, expected);
        }
      }
    }
  }
}

// A palette of `n` entries, each its own colour.
Bytes PaletteOf(int n) {
  Bytes p;
  for (int i = 0; i < n; ++i)
    for (int k : {i * 5 + 3, 255 - i, i * 11 + 7}) p.push_back(static_cast<uint8_t>(k));
  return Chunk("PLTE", p);
}
Bytes Alphas(int n) {
  Bytes a;
  for (int i = 0; i < n; ++i) a.push_back(static_cast<uint8_t>(i * 37 + 1));
  return Chunk("tRNS", a);
}

TEST(StreamedRows, RowsWrittenIntoTheBoxGiveTheBoxOfTheWholeBufferWay) {
  struct Case {
    int depth, colorType;
    int samples;  // per pixel
    std::vector<Bytes> chunks;  // before the image data
    const char* name;
    bool keyOfFirstPixel = false;  // a tRNS colour key of the first pixel's colour (whose row is unfiltered)
  };
  // keys of grey pictures: a level that turns up, one past the levels of
  // the depth (the key's table cannot be made), one too short to read
  const Case forms[] = {
      {8, 2, 3, {}, "rgb"},
      {16, 2, 3, {}, "rgb16"},
      {8, 2, 3, {}, "rgb key", true},
      {16, 2, 3, {}, "rgb16 key", true},
      {8, 2, 3, {Chunk("tRNS", {0, 17, 0, 30})}, "rgb key too short"},
      {8, 6, 4, {}, "rgba"},
      {16, 6, 4, {}, "rgba16"},
      {8, 4, 2, {}, "grey alpha"},
      {16, 4, 2, {}, "grey alpha 16"},
      {1, 0, 1, {}, "grey 1"},
      {2, 0, 1, {}, "grey 2"},
      {4, 0, 1, {}, "grey 4"},
      {8, 0, 1, {}, "grey 8"},
      {16, 0, 1, {}, "grey 16"},
      {1, 0, 1, {Chunk("tRNS", {0, 1})}, "grey 1 key"},
      {2, 0, 1, {Chunk("tRNS", {0, 2})}, "grey 2 key"},
      {4, 0, 1, {Chunk("tRNS", {0, 200})}, "grey 4 key past its levels"},
      {8, 0, 1, {Chunk("tRNS", {0, 40})}, "grey 8 key"},
      {8, 0, 1, {Chunk("tRNS", {0})}, "grey 8 key too short"},
      {16, 0, 1, {Chunk("tRNS", {30, 0})}, "grey 16 key"},
      {1, 3, 1, {PaletteOf(2)}, "palette 1"},
      {1, 3, 1, {}, "palette 1 without a palette"},
      {2, 3, 1, {PaletteOf(4)}, "palette 2"},
      {4, 3, 1, {PaletteOf(16)}, "palette 4"},
      {4, 3, 1, {PaletteOf(9)}, "palette 4 of 9 entries"},
      {8, 3, 1, {PaletteOf(256)}, "palette 8"},
      {8, 3, 1, {PaletteOf(100)}, "palette 8 of 100 entries"},
      {2, 3, 1, {PaletteOf(4), Alphas(3)}, "palette 2 alphas"},
      {4, 3, 1, {PaletteOf(16), Alphas(10)}, "palette 4 alphas"},
      {8, 3, 1, {PaletteOf(256), Alphas(200)}, "palette 8 alphas"},
      {8, 3, 1, {PaletteOf(100), Alphas(5)}, "palette 8 alphas, indices past the palette"},
  };
  for (const auto& f : forms) {
    for (int interlace : {0, 1}) {
      SCOPED_TRACE(std::string(f.name) + (interlace ? " interlaced" : ""));
      const uint32_t w = 333, h = 211;  // a box that keeps one colour unmade until drawn
      const uint32_t bits = static_cast<uint32_t>(f.depth * f.samples);
      Bytes raw;
      // the rows of the picture, or of its seven passes one after the other
      const auto addRows = [&](uint32_t pw, uint32_t ph, uint32_t seed) {
        if (pw == 0 || ph == 0) return;
        for (const auto& r : Noise((pw * bits + 7) / 8, ph, 1, seed)) {
          raw.push_back(static_cast<uint8_t>(r[0] % 5));
          raw.insert(raw.end(), r.begin(), r.end());
        }
      };
      if (!interlace) {
        addRows(w, h, 17);
      } else {
        const uint32_t passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes)
          addRows(w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0, h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0, p[0] + p[1]);
      }
      std::vector<Bytes> chunks = f.chunks;
      if (f.keyOfFirstPixel) {
        raw[0] = 0;
        chunks.push_back(f.depth == 16 ? Chunk("tRNS", Bytes(raw.begin() + 1, raw.begin() + 7))
                                       : Chunk("tRNS", {0, raw[1], 0, raw[2], 0, raw[3]}));
      }
      const Bytes whole = Zlib(raw);
      const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() * 2 / 3));
      for (const Bytes& stream : {whole, cut, Zlib(Bytes(raw.begin(), raw.end() - 5))}) {
        Bytes file = Png({Ihdr(w, h, f.depth, f.colorType, interlace)});
        for (const Bytes& c : chunks) file.insert(file.end(), c.begin(), c.end());
        for (const Bytes& c : {Chunk("IDAT", stream), Iend()}) file.insert(file.end(), c.begin(), c.end());
        const std::string path = TempFile(file, "box.png");
        for (int sw = 0; sw < 2; ++sw) {
          const Boxed usual = IntoBox(path, INT64_MAX, false, sw, sw);
          ExpectSameBox(usual, IntoBox(path, 0, false, sw, sw));
          ExpectSameBox(usual, IntoBox(path, 0, true, sw, sw));
        }
      }
    }
  }
}

// A box of several megabytes, whose pages a second worker faults in ahead
// of the rows: the same box as the whole-buffer way, whole and cut.
TEST(StreamedRows, LargeBoxFaultedInAheadGivesTheSameBox) {
  const uint32_t w = 1100, h = 1000;
  const Rows rows = Noise(w, h, 4, 29);
  Bytes raw;
  for (const auto& r : rows) {
    raw.push_back(static_cast<uint8_t>(r[0] % 5));
    raw.insert(raw.end(), r.begin(), r.end());
  }
  const Bytes whole = Zlib(raw);
  const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2));
  for (const Bytes& stream : {whole, cut}) {
    const std::string path = TempFile(Png({Ihdr(w, h, 8, 6), Chunk("IDAT", stream), Iend()}), "large.png");
    for (int sw = 0; sw < 2; ++sw) {
      const Boxed usual = IntoBox(path, INT64_MAX, false, sw, false);
      ExpectSameBox(usual, IntoBox(path, 0, true, sw, false));
    }
  }
}

// A raw deflate stream of `raw`, flushed to a byte boundary but not ended,
// and a zlib header before it.
Bytes OpenDeflate(const Bytes& raw) {
  z_stream z{};
  deflateInit(&z, 6);
  Bytes out(compressBound(raw.size()) + 64);
  z.next_in = const_cast<uint8_t*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_SYNC_FLUSH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

struct Damaged {
  std::string name;
  Bytes file;
};

// Streams that are not exactly the image's rows, for a picture of w x h
// pixels of the colour type and depth: short, long (by an odd count, by the
// inflate's margin and past it), cut in the middle, damaged, and a tree
// that fails after most rows.
std::vector<Damaged> DamagedStreams(uint32_t w, uint32_t h, int depth, int colorType, size_t bytesPerPixel) {
  const Rows rows = Noise(w, h, bytesPerPixel, 11);
  Bytes raw;
  for (const auto& r : rows) {
    raw.push_back(static_cast<uint8_t>(r[0] % 5));  // all filter types
    raw.insert(raw.end(), r.begin(), r.end());
  }
  const Bytes whole = Zlib(raw);
  auto file = [&](const Bytes& stream) {
    return Png({Ihdr(w, h, depth, colorType), Chunk("IDAT", stream), Iend()});
  };
  auto longer = [&](size_t extra) {
    Bytes more = raw;
    more.insert(more.end(), extra, 0x42);
    return file(Zlib(more));
  };
  Bytes bad = whole;
  for (size_t i = whole.size() / 2; i < whole.size() / 2 + 64; ++i) bad[i] = 0xFF;
  // 3/4 of the rows in open blocks, then a dynamic block whose code length
  // code is empty (no lengths at all): the tree cannot be made
  Bytes tree = OpenDeflate(Bytes(raw.begin(), raw.begin() + static_cast<ptrdiff_t>(raw.size() * 3 / 4)));
  for (uint8_t b : {0x05, 0x00, 0x00, 0x00, 0x00, 0x00}) tree.push_back(b);
  return {
      {"short", file(Zlib(Bytes(raw.begin(), raw.begin() + static_cast<ptrdiff_t>(raw.size() / 2))))},
      {"one byte short", file(Zlib(Bytes(raw.begin(), raw.end() - 1)))},
      {"three more", longer(3)},
      {"the margin more", longer(101)},
      {"past the margin", longer(500)},
      {"cut", file(Bytes(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(whole.size() / 2)))},
      {"damaged", file(bad)},
      {"tree fails late", file(tree)},
      {"no stream", file(Bytes{0x78, 0x9C})},
  };
}

TEST(StreamedRows, StreamsThatAreNotTheRowsGiveTheWholeBufferResult) {
  const struct {
    uint32_t w, h;
    int depth, colorType;
    size_t bytesPerPixel;
  } pictures[] = {{700, 500, 8, 2, 3}, {301, 400, 16, 2, 6}, {257, 300, 16, 6, 8}, {513, 300, 8, 4, 2},
                  {999, 300, 2, 3, 1}, {640, 480, 16, 0, 2}};
  for (const auto& pic : pictures) {
    for (const auto& d : DamagedStreams(pic.w, pic.h, pic.depth, pic.colorType, pic.bytesPerPixel)) {
      SCOPED_TRACE(std::to_string(pic.colorType) + "/" + std::to_string(pic.depth) + " " + d.name);
      const std::string path = TempFile(d.file, "damaged.png");
      for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "reported");
        xp::SilentSwitch() = xp::ToBoolean(silent);
        const Result whole = Whole(path), streamed = Streamed(path), onTwo = StreamedOnTwo(path);
        xp::SilentSwitch() = xp::False;
        ExpectSame(whole, streamed);
        ExpectSame(whole, onTwo);
      }
    }
  }
}

// The inflate's state that one file leaves in the object (its code length
// bounds, its fixed tables) is the same after a stream that went the
// whole-buffer way again, so the next file decodes alike.
TEST(StreamedRows, AFileAfterADamagedOneOnTheSameObjectDecodesAlike) {
  const auto damaged = DamagedStreams(300, 200, 8, 2, 3);
  const Bytes next = EncodeLibpng(320, 240, 8, 2, 0, Noise(320, 240, 3, 3), {}, 1);
  const std::string nextPath = TempFile(next, "next.png");
  for (const auto& d : damaged) {
    SCOPED_TRACE(d.name);
    const std::string path = TempFile(d.file, "first.png");
    ExpectSame(Whole(nextPath, true, true, path), Streamed(nextPath, true, true, path));
  }
}

}  // namespace

namespace {
// A file cut (or emptied) after its chunks were read and before its image
// data is: one read error reported by the picture's assembly, nothing drawn.
// (A picture made the whole-buffer way has its data read with the chunks:
// the cut comes too late to matter.)
TEST(StreamedRows, ImageDataTheFileNoLongerHasIsAReadErrorAndNothingIsDrawn) {
  const Bytes file = EncodeLibpng(300, 200, 8, 2, 0, Noise(300, 200, 3, 5), {}, 6);
  ASSERT_GT(file.size(), 100000u);
  for (const int64_t keep : {int64_t(file.size()) / 2, int64_t(60), int64_t(0)}) {
    for (const int64_t streamFrom : {int64_t(0), INT64_MAX}) {
      SCOPED_TRACE("kept " + std::to_string(keep) + (streamFrom ? ", whole buffer" : ", streamed"));
      const xp::png_rows::ScopedStreamBytes ways(streamFrom);
      const std::string path = TempFile(file, "cut.png");
      std::vector<std::string> boxes;
      auto previous = xp::platform::SetMessageBoxHandler([&](const xp::platform::MessageBoxRecord& box) {
        boxes.push_back(box.text);
        return xp::platform::IDOK;
      });
      auto builder = std::make_shared<CaptureBuilder>();
      xp::clsPNG png;
      png.SetPictureBuilder(builder);
      png.SetHeaderHandler([&](int32_t, int32_t) {
        fs::resize_file(path, static_cast<uintmax_t>(keep));
        return true;
      });
      std::string name = path;
      EXPECT_EQ(png.OpenPNG(name), xp::True);
      xp::platform::SetMessageBoxHandler(std::move(previous));
      EXPECT_EQ(png.GetErrorNumber(), 0);
      if (streamFrom == INT64_MAX) {
        EXPECT_TRUE(builder->drawn);
        EXPECT_TRUE(boxes.empty());
        continue;
      }
      EXPECT_FALSE(builder->drawn);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find("Error no.: 57"), std::string::npos) << boxes[0];
      EXPECT_NE(boxes[0].find("MakePicture"), std::string::npos) << boxes[0];
    }
  }
}
}  // namespace

namespace {

// Whether every byte of [p, p + n) lies in a mapping of this process.
bool AllMapped(const uint8_t* p, size_t n) {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;
  for (std::string line; std::getline(maps, line);) {
    uintptr_t a = 0, b = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &a, &b) == 2) spans.push_back({a, b});
  }
  std::sort(spans.begin(), spans.end());
  uintptr_t at = reinterpret_cast<uintptr_t>(p);
  const uintptr_t end = at + n;
  for (const auto& [a, b] : spans) {
    if (a <= at && b > at) at = b;
  }
  return at >= end;
}

}  // namespace

TEST(StreamedRows, PagesPutToUseAgainLeaveNoHoleBehindThem) {
  // Another thread may map memory at any moment: the place recycled pages
  // leave must never be free for it, not even between two calls.
  constexpr size_t kPage = 4096;
  xp::png_rows::Mapping m;
  ASSERT_TRUE(m.Make(64 * kPage));
  uint8_t* p = m.data();
  for (size_t i = 0; i < 64 * kPage; ++i) p[i] = static_cast<uint8_t>(i * 7 + i / kPage);
  std::vector<uint8_t> before(p + 4 * kPage, p + 12 * kPage);
  // a partial page at each end stays where it is
  const size_t moved = m.Recycle(4 * kPage - 100, 12 * kPage + 100, 40 * kPage);
  EXPECT_TRUE(AllMapped(p, 64 * kPage));
  ASSERT_TRUE(moved == 48 * kPage || moved == 40 * kPage) << moved;
  if (moved == 48 * kPage) {
    EXPECT_TRUE(std::equal(before.begin(), before.end(), p + 40 * kPage));
  }
  for (size_t i = 4 * kPage; i < 12 * kPage; ++i) {
    ASSERT_EQ(p[i], 0) << i;  // fresh pages where they were
  }
  EXPECT_EQ(p[4 * kPage - 1], static_cast<uint8_t>((4 * kPage - 1) * 7 + 3));
  EXPECT_EQ(p[12 * kPage], static_cast<uint8_t>(12 * kPage * 7 + 12));
  // a second move of pages already moved once, and one that does not fit
  EXPECT_LE(m.Recycle(40 * kPage, 44 * kPage, 50 * kPage), 54 * kPage);
  EXPECT_EQ(m.Recycle(0, 8 * kPage, 60 * kPage), 60 * kPage);
  EXPECT_TRUE(AllMapped(p, 64 * kPage));
}
