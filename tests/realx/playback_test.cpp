// A clip playing in a picture control on the real screen: the headless
// desktop's screenshots of the same script are the oracle.
#include <algorithm>

#include "tests/common/ReadPng.h"
#include "tests/common/TestCommand.h"
#include "RealXTest.h"

namespace realx {
namespace {

const std::string kOmbrix = OMBRIX_BINARY_DIR "/bin/ombrix";

// P1 (64 x 48 with its two-pixel border) at (10, 10) of the form; the clip is
// 16 x 12 pixels, four frames at 10 a second, the last one white.
constexpr int32_t kLeft = 10, kTop = 10, kWidth = 64, kHeight = 48, kBorder = 2;
constexpr uint32_t kWhite = 0xFFFFFF;
const std::string kForm = "form 120 80\nadd xpPicture P1 10 10 64 48\n";

class PlaybackTest : public RealXTest {
 protected:
  void SetUp() override {
    if (!OMBRIX_REALX_SHOW) GTEST_SKIP() << "ombrix is built without a desktop backend (-DOMBRIX_QT=OFF)";
    RealXTest::SetUp();
    if (HasFatalFailure()) return;
    const auto made = xp::test::Shell("cd " + xp::test::Quote(Dir()) +
                                      " && convert -size 16x12 xc:red 0.png && convert -size 16x12 xc:lime 1.png"
                                      " && convert -size 16x12 xc:blue 2.png && convert -size 16x12 xc:white 3.png"
                                      " && ffmpeg -v error -y -framerate 10 -i %d.png -c:v rawvideo -pix_fmt bgr24"
                                      " clip.avi </dev/null");
    ASSERT_EQ(made.code, 0) << made.out;
  }
};

// The clip shows inside the control's border; the border's pixels stay what
// they were before it played, on the screen as in the headless shot.
TEST_F(PlaybackTest, AClipLeavesTheBorderAsItWas) {
  xp::test::Spit(Dir() / "headless.txt", kForm +
                                             "shot \"before.png\"\n"
                                             "P1.MultiMedia.Init \"clip.avi\", 1\n"
                                             "P1.MultiMedia.Play\n"
                                             "wait 1000\n"
                                             "shot \"after.png\"\n");
  const auto headless = xp::test::Shell("cd " + xp::test::Quote(Dir()) + " && '" + kOmbrix + "' script headless.txt");
  ASSERT_EQ(headless.code, 0) << headless.out;
  const xp::test::PngImage before = xp::test::ReadPng((Dir() / "before.png").string());
  const xp::test::PngImage after = xp::test::ReadPng((Dir() / "after.png").string());
  ASSERT_EQ(before.width, 120);
  ASSERT_EQ(after.width, 120);
  for (int32_t y = kTop + kBorder; y < kTop + kBorder + 12; ++y)
    for (int32_t x = kLeft + kBorder; x < kLeft + kBorder + 16; ++x) ASSERT_EQ(after.At(x, y), kWhite) << x << ", " << y;

  xp::test::Spit(Dir() / "show.txt", kForm +
                                         "P1.MultiMedia.Init \"clip.avi\", 1\n"
                                         "P1.MultiMedia.Play\n"
                                         "print \"playing\"\n"
                                         "wait 600000\n");
  xp::test::ChildProcess& show = Start("script", {kOmbrix, "script", "--show", "show.txt"});
  const auto form = X().WaitForWindow("Form1", &show);
  ASSERT_TRUE(form) << show.Out();
  // Until the clip has played to its last frame.
  const int32_t x0 = form->x + kLeft, y0 = form->y + kTop;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const xp::platform::Surface s = X().Grab(x0 + kBorder, y0 + kBorder, 16, 12);
        return s.width == 16 && std::all_of(s.pixels.begin(), s.pixels.end(), [](uint32_t p) { return p == kWhite; });
      },
      kPatience))
      << show.Out();
  const xp::platform::Surface s = X().Grab(x0, y0, kWidth, kHeight);
  ASSERT_EQ(s.width, kWidth);
  int border = 0, inside = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) {
      const bool edge = x < kBorder || y < kBorder || x >= kWidth - kBorder || y >= kHeight - kBorder;
      const uint32_t p = s.Row(y)[x];
      if (edge) border += p != before.At(kLeft + x, kTop + y);
      else inside += p != after.At(kLeft + x, kTop + y);
    }
  EXPECT_EQ(border, 0) << "border pixels that differ from the border before the clip";
  EXPECT_EQ(inside, 0) << "pixels inside the border that differ from the headless shot";
}

}  // namespace
}  // namespace realx
