// Every file of the PNG suite, decoded for each setting of the alpha and
// transparency switches, against the picture computed from libpng's samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "capture_builder.h"
#include "oracle.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"

namespace {

using namespace pngtest;
namespace fs = std::filesystem;

// Decodes the files of the PNG suite with clsPNG and compares the results with the oracle's.
// SuiteFiles splits the directory into valid and corrupt files by the first letter of the name;
// the valid ones become test parameters, the corrupt ones are checked against fixed tables. Each
// decode goes through Decode, which draws into one builder shared by the whole process, so its
// results are copied out before the next decode.
std::string Suite(const std::string& name) { return std::string(OMBRIX_PNGSUITE_DIR) + "/" + name; }

// Directory order is unspecified, so the names are sorted to keep the order of the generated tests
// stable.
std::vector<std::string> SuiteFiles(bool corrupt) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(OMBRIX_PNGSUITE_DIR)) {
    const std::string n = e.path().filename().string();
    if (e.path().extension() != ".png") continue;
    if ((n[0] == 'x') == corrupt) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Check drawn before pixels: Decode clears only the flag beforehand, so after a decode that draws
// nothing the pixels may still be those of an earlier file.
struct Decoded {
  xp::Boolean ok;
  int32_t error;
  bool drawn;
  std::vector<uint32_t> pixels;
  size_t boxes;
};

// One builder for all decodes, as the bitmap tables are shared by the whole library.
CaptureBuilder& SharedBuilder() {
  static auto b = std::make_shared<CaptureBuilder>();
  return *b;
}
std::shared_ptr<CaptureBuilder> SharedBuilderRef() {
  // The deleter does nothing because the builder is already owned by the static pointer in
  // SharedBuilder; a normal one would delete it a second time.
  static std::shared_ptr<CaptureBuilder> b(&SharedBuilder(), [](CaptureBuilder*) {});
  return b;
}

Decoded Decode(const std::string& path, bool alpha, bool trans, bool ownColour, uint32_t colour) {
  // Has to exist before OpenPNG runs, so that message boxes are collected and can be counted.
  xp::platform::MessageBoxCapture boxes;
  xp::clsPNG png;
  png.SetPictureBuilder(SharedBuilderRef());
  SharedBuilder().drawn = false;
  png.SetAlpha(xp::ToBoolean(alpha));
  png.SetTrans(xp::ToBoolean(trans));
  xp::Boolean own = xp::ToBoolean(ownColour);
  png.SetOwnBkgndColor(own, static_cast<int32_t>(colour));
  std::string name = path;
  Decoded d;
  d.ok = png.OpenPNG(name);
  d.error = png.GetErrorNumber();
  d.drawn = SharedBuilder().drawn;
  d.pixels = SharedBuilder().pixels;
  d.boxes = boxes.Boxes().size();
  return d;
}

class ValidFile : public ::testing::TestWithParam<std::string> {};

// Runs eight decodes per file: own colour, alpha and transparency, each off and on.
TEST_P(ValidFile, PixelsMatchTheOracleForEverySetting) {
  const RawImage raw = ReadRaw(Suite(GetParam()));
  ASSERT_TRUE(raw.ok);
  for (int own = 0; own < 2; ++own) {
    // With the own colour off, the background is expected to come from the file's bKGD chunk, or
    // to be black without one. The own colour has three different channels (red 0x3C, green 0x5A,
    // blue 0x78), so swapped channels show up.
    const uint32_t colour = own ? 0x00785A3Cu : ExpectedBkgdColorRef(raw);
    for (int alpha = 0; alpha < 2; ++alpha)
      for (int trans = 0; trans < 2; ++trans) {
        SCOPED_TRACE(testing::Message() << "alpha " << alpha << " trans " << trans << " own colour " << own);
        const Decoded d = Decode(Suite(GetParam()), alpha, trans, own, 0x00785A3C);
        ASSERT_EQ(d.ok, xp::True);
        EXPECT_EQ(d.error, 0);
        EXPECT_EQ(d.boxes, 0u);
        ASSERT_TRUE(d.drawn);
        const auto want = ExpectedPixels(raw, alpha, trans, colour);
        // Has to stop the test on a mismatch, because the loop below indexes both vectors by the
        // size of want.
        ASSERT_EQ(d.pixels.size(), want.size());
        size_t bad = 0, first = 0;
        for (size_t i = 0; i < want.size(); ++i)
          if (d.pixels[i] != want[i] && bad++ == 0) first = i;
        EXPECT_EQ(bad, 0u) << "first difference at pixel " << first << ": got " << std::hex << d.pixels[first]
                           << " want " << want[first];
      }
  }
}

// Cuts off ".png", since a dot is not allowed in a GoogleTest parameter name.
INSTANTIATE_TEST_SUITE_P(PngSuite, ValidFile, ::testing::ValuesIn(SuiteFiles(false)),
                         [](const auto& info) { return info.param.substr(0, info.param.size() - 4); });

// An ok of True with error 0 says only that the file was read; some of these files still produce
// no picture, which a later test checks.
TEST(CorruptFiles, GiveWhatTheReaderDefines) {
  struct Case {
    const char* name;
    xp::Boolean ok;
    int32_t error;
  } cases[] = {
      {"xs1n0g01.png", xp::False, 1}, {"xs2n0g01.png", xp::False, 1}, {"xs4n0g01.png", xp::False, 1},
      {"xs7n0g01.png", xp::False, 1}, {"xcrn0g04.png", xp::False, 1}, {"xlfn0g04.png", xp::False, 1},
      {"xdtn0g01.png", xp::False, 4}, {"xcsn0g01.png", xp::True, 0},  {"xhdn0g08.png", xp::True, 0},
      {"xc1n0g08.png", xp::True, 0},  {"xc9n2c08.png", xp::True, 0},  {"xd0n2c08.png", xp::True, 0},
      {"xd3n2c08.png", xp::True, 0},  {"xd9n2c08.png", xp::True, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded d = Decode(Suite(c.name), true, true, false, 0);
    EXPECT_EQ(d.ok, c.ok);
    EXPECT_EQ(d.error, c.error);
  }
}

TEST(CorruptFiles, WrongChecksumsAreIgnored) {
  for (const char* name : {"xcsn0g01.png", "xhdn0g08.png"}) {
    SCOPED_TRACE(name);
    // ReadRaw ignores checksums too, so both sides work from the same damaged file.
    const RawImage raw = ReadRaw(Suite(name));
    ASSERT_TRUE(raw.ok);
    const Decoded d = Decode(Suite(name), true, true, false, 0);
    ASSERT_TRUE(d.drawn);
    EXPECT_EQ(d.pixels, ExpectedPixels(raw, true, true, 0));
  }
}

TEST(CorruptFiles, ImpossibleHeadersAreReportedAndNothingIsDrawn) {
  // colour types 1 and 9, bit depths 0 and 99: no bitmap can be built
  for (const char* name : {"xc1n0g08.png", "xc9n2c08.png", "xd0n2c08.png", "xd9n2c08.png"}) {
    SCOPED_TRACE(name);
    const Decoded d = Decode(Suite(name), true, true, false, 0);
    // OpenPNG still reports success for these headers, so only the drawn flag tells that there is
    // no picture.
    EXPECT_EQ(d.ok, xp::True);
    EXPECT_FALSE(d.drawn);
  }
}

TEST(CorruptFiles, AllFilesOfTheSuiteListed) {
  // Matches the 14 rows of the table in GiveWhatTheReaderDefines; a new corrupt file in the suite
  // fails here until it is added there.
  EXPECT_EQ(SuiteFiles(true).size(), 14u);
}

}  // namespace
