// Playback driven as a host drives it: `ombrix script` with a picture
// control, its MultiMedia object, the virtual clock and screenshots.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/common/ReadPng.h"
#include "tests/common/FakeMciHost.h"
#include "tests/common/MediaTestUtil.h"

using mediatest::RunTool;
using mediatest::TempDir;

namespace {

constexpr uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kFace = 0xECE9D8;

struct Shot : xp::test::PngImage {
  // True when every pixel of the rectangle has the colour.
  bool Solid(int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t c) const {
    // Right and lower edges are exclusive: Solid(12, 12, 8, 6, c) reads x 12 to 19 and y 12 to 17.
    // An empty rectangle gives True.
    for (int32_t y = y0; y < y0 + h; ++y)
      for (int32_t x = x0; x < x0 + w; ++x)
        if (At(x, y) != c) return false;
    return true;
  }
};

Shot ReadShot(const std::string& path) {
  Shot s;
  // ReadPng returns the base type; Shot adds no data, so filling the base part completes it.
  static_cast<xp::test::PngImage&>(s) = xp::test::ReadPng(path);
  return s;
}

class MediaScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT here keeps the test body from running without its media. The delay of 10
    // gives 100 ms a frame, which the waits in the scripts build on.
    ASSERT_TRUE(RunTool({"convert", "-size", "8x6", "-delay", "10", "xc:red", "xc:lime", "xc:blue", "-loop", "0",
                         dir_ / "anim.gif"}));
    ASSERT_TRUE(mediatest::MakeClip(dir_, "clip.avi"));
  }
  // Runs the script after a form with P1 (64 x 48, border 2) at (10, 10);
  // the lines that `print` wrote.
  std::vector<std::string> Run(const std::string& body) {
    const std::string script = dir_ / "script.txt";
    {
      // The inner block closes the stream, so the whole script is written before the tool starts.
      std::ofstream f(script);
      f << "form 120 80\nadd xpPicture P1 10 10 64 48\n" << body;
    }
    const std::string out = dir_ / "out.txt";
    // Runs in the test's own folder, so scripts can use bare file names. A failing tool is
    // recorded, and the lines it printed are still returned.
    EXPECT_TRUE(RunTool({OMBRIX_BINARY_DIR "/bin/ombrix", "script", script}, out, dir_.path().string()));
    std::vector<std::string> lines;
    std::ifstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  Shot Read(const std::string& name) { return ReadShot(dir_ / name); }
  TempDir dir_{std::string("scenario-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
};

using Lines = std::vector<std::string>;

}  // namespace

// The GIF's corner is at (12, 12): the control's position 10 plus its border of 2.
TEST_F(MediaScenarioTest, GifPlaysInTheControlOnTheClock) {
  const Lines out = Run(
      "print P1.MultiMedia.Init(\"anim.gif\", 0)\n"
      "P1.MultiMedia.Play\n"
      "shot \"f0.png\"\n"
      "wait 100\n"
      "shot \"f1.png\"\n"
      "wait 150\n"
      "shot \"f2.png\"\n"
      "P1.MultiMedia.Pause\n"
      "wait 1000\n"
      "shot \"f3.png\"\n"
      "P1.MultiMedia.Terminate\n"
      "shot \"f4.png\"\n");
  EXPECT_EQ(out, (Lines{"True"}));
  // Init started it; Play moved it on by one frame at once.
  EXPECT_TRUE(Read("f0.png").Solid(12, 12, 8, 6, kLime));
  EXPECT_TRUE(Read("f1.png").Solid(12, 12, 8, 6, kBlue));
  // 250 ms after Play: lime from 0, blue from 100, red from 200.
  EXPECT_TRUE(Read("f2.png").Solid(12, 12, 8, 6, kRed));
  // Had it played on, 1250 ms would show lime, which starts at 1200, so red proves the pause.
  EXPECT_TRUE(Read("f3.png").Solid(12, 12, 8, 6, kRed));
  EXPECT_EQ(Read("f4.png").At(12, 12), kFace);  // the player is hidden again
}

TEST_F(MediaScenarioTest, TheScriptOfTheManual) {
  Run("P1.MultiMedia.Init \"anim.gif\", 0\n"
      "P1.MultiMedia.Play\n"
      "wait 250\n"
      "shot \"f.png\"\n");
  EXPECT_TRUE(Read("f.png").Solid(12, 12, 8, 6, kRed));
}

TEST_F(MediaScenarioTest, AutoSizeFollowsThePlayingGif) {
  const Lines out = Run(
      "P1.AutoSize = True\n"
      "print P1.MultiMedia.Init(\"anim.gif\", 0)\n"
      "P1.MultiMedia.Play\n"
      "print P1.Width\n"
      "print P1.Height\n");
  // The 8 x 6 GIF with a border of 2 on both sides makes 12 x 10 pixels; at 15 units to the pixel
  // that is 180 by 150.
  EXPECT_EQ(out, (Lines{"True", std::to_string((8 + 4) * 15), std::to_string((6 + 4) * 15)}));
}

TEST_F(MediaScenarioTest, AviPlaysIntoTheControlsWindowAndPauseClosesIt) {
  const Lines out = Run(
      "shot \"b.png\"\n"
      "print P1.MultiMedia.Init(\"clip.avi\", 1)\n"
      "P1.MultiMedia.Play\n"
      "shot \"a0.png\"\n"
      "wait 100\n"
      "shot \"a1.png\"\n"
      "wait 200\n"
      "shot \"a2.png\"\n"
      "P1.MultiMedia.Pause\n"
      "P1.MultiMedia.Play\n"
      "wait 500\n"
      "shot \"a3.png\"\n"
      "print P1.MultiMedia.Init(\"clip.avi\", 1)\n");
  EXPECT_EQ(out, (Lines{"True", "True"}));
  // Inside the border, at the top-left corner of the control's inside, at the clip's own size.
  const Shot before = Read("b.png"), a0 = Read("a0.png");
  EXPECT_TRUE(a0.Solid(12, 12, 16, 12, kRed));
  EXPECT_NE(a0.At(28, 24), kRed);
  EXPECT_NE(a0.At(28, 14), kRed);
  EXPECT_NE(a0.At(14, 24), kRed);
  // The border's two rows and columns are as they were before the clip.
  int changed = 0;
  for (int32_t i = 0; i < 64; ++i)
    for (int32_t b = 0; b < 2; ++b) {
      changed += a0.At(10 + i, 10 + b) != before.At(10 + i, 10 + b);
      if (i < 48) changed += a0.At(10 + b, 10 + i) != before.At(10 + b, 10 + i);
    }
  EXPECT_EQ(changed, 0) << "border pixels the clip drew over";
  EXPECT_NE(before.At(10, 10), kRed);
  EXPECT_TRUE(Read("a1.png").Solid(12, 12, 16, 12, kLime));
  EXPECT_TRUE(Read("a2.png").Solid(12, 12, 16, 12, kWhite));
  // Closed: the second Play finds no clip, and the control's redraw shows its own face.
  EXPECT_TRUE(Read("a3.png").Solid(12, 12, 16, 12, kFace));
}

TEST_F(MediaScenarioTest, DamagedFilesLeaveTheControlWorking) {
  std::vector<uint8_t> gif = mediatest::ReadBytes(dir_ / "anim.gif");
  // Keeps the first 24 bytes; the source must be at least that long for the iterator range to be
  // valid, as the clip must be for 300 below.
  mediatest::WriteBytes(dir_ / "bad.gif", std::vector<uint8_t>(gif.begin(), gif.begin() + 24));
  std::vector<uint8_t> avi = mediatest::ReadBytes(dir_ / "clip.avi");
  mediatest::WriteBytes(dir_ / "bad.avi", std::vector<uint8_t>(avi.begin(), avi.begin() + 300));
  // The failed files are played too, since Play and Pause with nothing loaded must not spoil the
  // Init that follows.
  const Lines out = Run(
      "print P1.MultiMedia.Init(\"bad.gif\", 0)\n"
      "P1.MultiMedia.Play\n"
      "print P1.MultiMedia.Init(\"bad.avi\", 1)\n"
      "P1.MultiMedia.Play\n"
      "P1.MultiMedia.Pause\n"
      "print P1.MultiMedia.Init(\"anim.gif\", 0)\n"
      "P1.MultiMedia.Play\n"
      "shot \"g.png\"\n");
  EXPECT_EQ(out, (Lines{"False", "False", "True"}));
  // No wait comes before the shot: Init starts on red and Play steps to lime at once.
  EXPECT_TRUE(Read("g.png").Solid(12, 12, 8, 6, kLime));
}
