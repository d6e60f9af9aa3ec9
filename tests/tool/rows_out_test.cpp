// SPDX-License-Identifier: MIT
// ombrix decode takes a large picture out to the BMP file as its rows are
// drawn: the file is the picture libpng reads, byte for byte the BMP of the
// picture the tool writes as PNG (never taken out in rows), and a decode
// that fails on the way leaves no file and no temporary.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/common/LibpngEncode.h"
#include "tests/common/ReadPng.h"
#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using xp::test::Quote;
using xp::test::Slurp;
using xp::test::Spit;

const std::string kTool = std::string("'") + OMBRIX_BINARY_DIR + "/bin/ombrix'";

int Decode(const std::string& env, const fs::path& in, const fs::path& out) {
  return xp::test::RunCommand(env + " " + kTool + " decode " + Quote(in) + " " + Quote(out) + " 2>/dev/null").code;
}

// A 24-bit bottom-up BMP of pixels 0x00RRGGBB, as a plain oracle writes it.
std::string Bmp(const xp::test::PngImage& img) {
  const uint32_t stride = (static_cast<uint32_t>(img.width) * 3 + 3) / 4 * 4;
  const uint32_t image = stride * static_cast<uint32_t>(img.height);
  std::string v;
  auto put32 = [&v](uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<char>(x >> (8 * i)));
  };
  v = "BM";
  put32(54 + image);
  put32(0);
  put32(54);
  put32(40);
  put32(static_cast<uint32_t>(img.width));
  put32(static_cast<uint32_t>(img.height));
  put32(1 | (24u << 16));
  put32(0);
  put32(image);
  put32(3780);
  put32(3780);
  put32(0);
  put32(0);
  for (int32_t y = img.height - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int32_t x = 0; x < img.width; ++x) {
      const uint32_t p = img.At(x, y);
      row[3 * x] = static_cast<char>(p);
      row[3 * x + 1] = static_cast<char>(p >> 8);
      row[3 * x + 2] = static_cast<char>(p >> 16);
    }
    v += row;
  }
  return v;
}

// Rows of smooth noise (photo-like, so the stream has many blocks).
std::vector<std::vector<uint8_t>> Rows(uint32_t w, uint32_t h, size_t bytesPerPixel, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>(w * bytesPerPixel));
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t i = 0; i < w * bytesPerPixel; ++i)
      rows[y][i] = static_cast<uint8_t>((i * 7 + y * 3) / 5 + rng() % 16);
  return rows;
}

void Chunk(std::string& png, const char* type, const std::string& data) {
  auto put32be = [&png](uint32_t x) {
    for (int i = 3; i >= 0; --i) png.push_back(static_cast<char>(x >> (8 * i)));
  };
  put32be(static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  put32be(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// An RGB PNG whose image data holds `extra` bytes more than its rows.
std::string RgbWithMoreData(uint32_t w, uint32_t h, size_t extra) {
  std::string raw;
  for (const auto& r : Rows(w, h, 3, 5)) {
    raw.push_back('\0');
    raw.append(r.begin(), r.end());
  }
  raw.append(extra, '\x11');
  std::vector<uint8_t> z(compressBound(static_cast<uLong>(raw.size())));
  uLongf n = static_cast<uLongf>(z.size());
  compress2(z.data(), &n, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  for (uint32_t x : {w, h})
    for (int i = 3; i >= 0; --i) ihdr.push_back(static_cast<char>(x >> (8 * i)));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", std::string(reinterpret_cast<const char*>(z.data()), n));
  Chunk(png, "IEND", "");
  return png;
}

std::string Libpng(uint32_t w, uint32_t h, int depth, int type, int interlace) {
  const size_t channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGBA ? 4 : 1;
  std::vector<png_color> palette;
  if (type == PNG_COLOR_TYPE_PALETTE)
    for (int i = 0; i < 256; ++i)
      palette.push_back(png_color{static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 3)});
  const auto bytes = ombrixtest::EncodeLibpng(w, h, depth, type, interlace, Rows(w, h, channels * (depth / 8), 9), palette);
  return std::string(bytes.begin(), bytes.end());
}

class RowsOut : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = xp::test::FreshTestDir("ombrix-rows-out"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::vector<std::string> Names() const { return xp::test::EntryNames(dir_); }
  fs::path dir_;
};

TEST_F(RowsOut, TheFileIsThePictureOfEveryFormAndThread) {
  struct Case {
    const char* name;
    std::string png;
    bool libpngOracle;  // libpng's reading of the input is the picture itself (no alpha, 8 bits)
  };
  const std::vector<Case> cases = {
      {"rgb", Libpng(700, 600, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE), true},
      {"rgb odd width", Libpng(1001, 800, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE), true},
      {"rgb large", Libpng(1600, 1400, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE), true},
      {"rgba", Libpng(640, 512, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE), false},
      {"grey", Libpng(600, 500, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE), true},
      {"palette", Libpng(600, 500, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE), true},
      {"rgb 16-bit", Libpng(600, 500, 16, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE), false},
      {"rgb interlaced", Libpng(600, 500, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_ADAM7), true},
      {"rgb, more data than rows", RgbWithMoreData(700, 600, 5000), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.png.empty());
    const fs::path in = dir_ / "in.png";
    Spit(in, c.png);
    // The picture the tool writes whole, read back by libpng.
    const int whole = Decode("", in, dir_ / "whole.png");
    for (const char* env : {"", "OMBRIX_DECODE_THREADS=1"}) {
      SCOPED_TRACE(env);
      const fs::path out = dir_ / "out.bmp";
      ASSERT_EQ(Decode(env, in, out), whole);
      if (whole != 0) {
        EXPECT_FALSE(fs::exists(out));
        continue;
      }
      const std::string bmp = Slurp(out);
      // (compared as a whole: a difference would print megabytes)
      EXPECT_TRUE(bmp == Bmp(xp::test::ReadPng((dir_ / "whole.png").string())));
      if (c.libpngOracle) {
        EXPECT_TRUE(bmp == Bmp(xp::test::ReadPng(in.string())));
      }
      fs::remove(out);
    }
    fs::remove(dir_ / "whole.png");
    EXPECT_EQ(Names(), std::vector<std::string>{"in.png"});  // no temporary left
  }
}

TEST_F(RowsOut, ADecodeThatFailsOnTheWayLeavesTheOldFileAndNoTemporary) {
  const std::string png = Libpng(1200, 1000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE);
  // Cut inside the image data: many rows are drawn (and out) before it ends.
  const fs::path in = dir_ / "cut.png";
  Spit(in, png.substr(0, png.size() * 2 / 3));
  const fs::path out = dir_ / "out.bmp";
  Spit(out, "old content");
  for (const char* env : {"", "OMBRIX_DECODE_THREADS=1"}) {
    SCOPED_TRACE(env);
    EXPECT_EQ(Decode(env, in, out), 3);
    EXPECT_EQ(Slurp(out), "old content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"cut.png", "out.bmp"}));
  }
  // A folder that is not there: the write's own error, as for any picture.
  const auto r = xp::test::RunCommand(kTool + " decode " + Quote(in) + " " + Quote(dir_ / "none" / "x.bmp") + " 2>&1");
  EXPECT_EQ(r.code, 3);
  Spit(in, png);
  const auto w = xp::test::RunCommand(kTool + " decode " + Quote(in) + " " + Quote(dir_ / "none" / "x.bmp") + " 2>&1");
  EXPECT_EQ(w.code, 1);
  EXPECT_NE(w.out.find("ombrix decode: cannot write " + (dir_ / "none" / "x.bmp").string() + ": "), std::string::npos)
      << w.out;
}

// A large picture whose image data goes wrong late, after many rows went
// out (or whose stream holds more than its rows, so that the decoder draws
// it again the whole-buffer way): what the tool says and does is what it
// says and does for the same file written as PNG, which never goes out in
// rows: the same standard output and error, exit status, and no file or
// temporary where it fails.
TEST_F(RowsOut, LateTroubleIsReportedAsForAPictureWrittenWhole) {
  const std::string png = Libpng(1200, 1000, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE);
  // the last image data chunk: its data and its CRC
  const size_t last = png.rfind("IDAT");
  ASSERT_NE(last, std::string::npos);
  const size_t lastLength = (uint32_t{static_cast<uint8_t>(png[last - 4])} << 24) |
                            (uint32_t{static_cast<uint8_t>(png[last - 3])} << 16) |
                            (uint32_t{static_cast<uint8_t>(png[last - 2])} << 8) | static_cast<uint8_t>(png[last - 1]);
  ASSERT_GT(lastLength, 100u);
  std::string badCrc = png;
  badCrc[last + 4 + lastLength - 50] ^= 0x20;
  // a damaged stream with a right CRC: the deflate data itself goes wrong
  std::string badData = badCrc;
  const std::string body = badData.substr(last, 4 + lastLength);
  const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
  for (int i = 0; i < 4; ++i) badData[last + 4 + lastLength + i] = static_cast<char>(crc >> (8 * (3 - i)));
  const std::vector<std::pair<const char*, std::string>> files = {
      {"cut late", png.substr(0, last + 4 + lastLength / 2)},
      {"damaged chunk late", badCrc},
      {"damaged data late", badData},
      {"more data than rows", RgbWithMoreData(1200, 1000, 300000)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    const fs::path in = dir_ / "in.png";
    Spit(in, bytes);
    for (const char* options : {"", "--verbose "}) {
      for (const char* env : {"", "OMBRIX_DECODE_THREADS=1 "}) {
        SCOPED_TRACE(std::string(options) + env);
        auto run = [&](const char* out) {
          return xp::test::RunCommand(std::string(env) + kTool + " decode " + options + Quote(in) + " " +
                                      Quote(dir_ / out) + " 2>&1");
        };
        const auto whole = run("out.png");
        const auto rows = run("out.bmp");
        EXPECT_EQ(rows.code, whole.code);
        EXPECT_EQ(rows.out, whole.out);
        EXPECT_EQ(fs::exists(dir_ / "out.bmp"), whole.code == 0);
        if (whole.code == 0) {
          EXPECT_TRUE(Slurp(dir_ / "out.bmp") == Bmp(xp::test::ReadPng((dir_ / "out.png").string())));
        }
        fs::remove(dir_ / "out.bmp");
        fs::remove(dir_ / "out.png");
        EXPECT_EQ(Names(), std::vector<std::string>{"in.png"});
      }
    }
  }
}

}  // namespace
