// SPDX-License-Identifier: MIT
// ombrix decode and info name the cause of a file that does not decode, in
// one line of their own; the library's error box shows only with --verbose.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using xp::test::Quote;
using xp::test::RunCommand;
using xp::test::Slurp;
using xp::test::Spit;

const std::string kTool = std::string("'") + OMBRIX_BINARY_DIR + "/bin/ombrix'";

std::string Suite(const char* name) { return Slurp(fs::path(OMBRIX_PNGSUITE_DIR) / name); }

// A copy of `bytes` with the byte at `at` changed.
std::string Flip(std::string bytes, size_t at) {
  bytes.at(at) = static_cast<char>(bytes.at(at) ^ 0x55);
  return bytes;
}

class Cause : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = xp::test::FreshTestDir("ombrix-cause"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Cause, EachFileSaysItsOwnCause) {
  const std::string png = Suite("basn6a16.png");  // IHDR, gAMA, IDAT of 3362 bytes at byte 49, IEND
  ASSERT_GT(png.size(), 3400u);
  const std::string sig = png.substr(0, 8);
  struct Case {
    const char* name;
    std::string bytes;  // "" and no file for the missing one
    bool exists;
    std::string cause;
  } cases[] = {
      {"photo.jpg", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00", 14), true,
       "not a PNG file (no PNG signature)"},
      {"missing.png", "", false, "no such file"},
      {"empty.png", "", true, "empty file"},
      {"sig-cut.png", sig.substr(0, 5), true, "cut short at byte 5, inside the PNG signature"},
      {"idat-cut.png", png.substr(0, 1000), true, "cut short at byte 1000, inside chunk IDAT at byte 49 of 3362 data bytes"},
      {"head-cut.png", png.substr(0, 40), true, "cut short at byte 40, inside a chunk's length and type"},
      {"no-iend.png", png.substr(0, png.size() - 12), true,
       "cut short at byte " + std::to_string(png.size() - 12) + ", where a chunk (or IEND) should begin"},
      {"idat-damaged.png", Flip(png, 100), true, "damaged chunk IDAT at byte 49 (its CRC does not match)"},
      {"type-damaged.png", Flip(png, 53), true, "damaged chunk at byte 49 (its type is not four letters)"},
      {"no-idat.png", Suite("xdtn0g01.png"), true, "no image data (no IDAT chunk before IEND)"},
      {"bad-depth.png", Suite("xd9n2c08.png"), true,
       "damaged chunk IHDR (no valid size, colour type, bit depth or method)"},
  };
  const std::string out = (dir_ / "out.bmp").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path in = dir_ / c.name;
    if (c.exists) Spit(in, c.bytes);
    fs::remove(out);
    const auto decode = RunCommand(kTool + " decode " + Quote(in) + " " + Quote(out) + " 2>&1");
    EXPECT_EQ(decode.code, 3);
    // one line, the cause and nothing of the library's box
    EXPECT_EQ(decode.out, "ombrix decode: " + in.string() + ": " + c.cause + "; nothing written\n");
    EXPECT_FALSE(fs::exists(out));
    const auto info = RunCommand(kTool + " info --json " + Quote(in) + " 2>&1 >/dev/null");
    EXPECT_EQ(info.code, 3);
    EXPECT_EQ(info.out, "ombrix info: " + in.string() + ": " + c.cause + "\n");
  }
}

// The box the decoder's failure raised appears with --verbose, before the
// tool's own line; without it only that line.
TEST_F(Cause, LibraryErrorBoxOnlyWhenVerbose) {
  const fs::path in = dir_ / "damaged.png", out = dir_ / "out.bmp";
  Spit(in, Flip(Suite("basn6a16.png"), 100));
  for (const char* command : {"decode", "info"}) {
    SCOPED_TRACE(command);
    const std::string args = std::string(command) + " " + Quote(in) + (command == std::string("decode") ? " " + Quote(out) : "");
    const auto quiet = RunCommand(kTool + " " + args + " 2>&1 >/dev/null");
    const auto verbose = RunCommand(kTool + " " + std::string(command) + " --verbose " + args.substr(args.find(' ') + 1) +
                                    " 2>&1 >/dev/null");
    EXPECT_EQ(quiet.code, 3);
    EXPECT_EQ(verbose.code, 3);
    EXPECT_EQ(quiet.out.find("Error no.: "), std::string::npos) << quiet.out;
    EXPECT_EQ(quiet.out.find('\n'), quiet.out.size() - 1) << quiet.out;
    const size_t box = verbose.out.find("Error no.: ");
    ASSERT_NE(box, std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("Module: Klassenmodul clsPNG"), std::string::npos) << verbose.out;
    // the tool's line last
    EXPECT_EQ(verbose.out.substr(verbose.out.rfind("ombrix ")), quiet.out);
    EXPECT_GT(verbose.out.rfind("ombrix "), box);
  }
}

// A file whose CRCs all match but whose image data does not inflate is the
// IDAT's fault, named with what the decoder reported.
TEST_F(Cause, ImageDataThatDoesNotDecodeNamesTheFailure) {
  const fs::path in = dir_ / "zlib.png", out = dir_ / "out.bmp";
  // PngSuite's file with a wrong zlib check value is whole, CRCs included;
  // our decoder does not check the Adler-32 sum, so use one with a bad stream.
  std::string png = Suite("basn0g08.png");
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const uint32_t length = static_cast<uint8_t>(png[idat - 4]) << 24 | static_cast<uint8_t>(png[idat - 3]) << 16 |
                          static_cast<uint8_t>(png[idat - 2]) << 8 | static_cast<uint8_t>(png[idat - 1]);
  // a stored block header that claims more than the chunk has: LEN 0xFFFF, NLEN 0
  for (size_t i = 0; i < 5; ++i) png[idat + 6 + i] = "\x00\xff\xff\x00\x00"[i];
  // the CRC made right again, so that the data alone is at fault
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = idat; i < idat + 4 + length; ++i) {
    crc ^= static_cast<uint8_t>(png[i]);
    for (int k = 0; k < 8; ++k) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) png[idat + 4 + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  Spit(in, png);
  const auto r = RunCommand(kTool + " decode " + Quote(in) + " " + Quote(out) + " 2>&1");
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out.rfind("ombrix decode: " + in.string() + ": damaged chunk IDAT (the image data does not decode: ", 0), 0u)
      << r.out;
}

}  // namespace
