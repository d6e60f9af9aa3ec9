// A form's window under a window manager (twm, started by the test): placed
// as applications are, with its frame on the screen, and the form where the
// window manager put its inside.
#include "tests/common/TestCommand.h"
#include "RealXTest.h"

namespace realx {
namespace {

using xp::test::ChildProcess;

const std::string kOmbrix = OMBRIX_BINARY_DIR "/bin/ombrix";

class PlacementTest : public RealXTest {
 protected:
  void SetUp() override {
    if (!OMBRIX_REALX_SHOW) GTEST_SKIP() << "ombrix is built without a desktop backend (-DOMBRIX_QT=OFF)";
    if (xp::test::RunCommand("command -v twm").code != 0) GTEST_SKIP() << "no twm (Debian's twm)";
    RealXTest::SetUp();
  }
};

// A form saved at (0, 0): twm puts its frame at the top-left corner of the
// screen, title bar and all, and a press on a control lands on the control
// where the window manager put it.
TEST_F(PlacementTest, AFormSavedAtTheCornerHasItsFrameAndTitleBarOnTheScreen) {
  // twm places windows where they ask to be, without asking the person, and
  // writes with the server's own font.
  std::string rc = "NoGrabServer\nUsePPosition \"on\"\nRandomPlacement\n";
  for (const char* font : {"TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"})
    rc += std::string(font) + " \"fixed\"\n";
  xp::test::Spit(Dir() / "twmrc", rc);
  ChildProcess& twm = Start("twm", {"twm", "-f", (Dir() / "twmrc").string()});
  ASSERT_TRUE(X().WaitForWindowManager(&twm)) << "twm does not run";

  xp::test::Spit(Dir() / "make.txt",
                 "form 200 120\n"
                 "add xpPicture P1 20 30 60 40\n"
                 "save \"form.frm\"\n");
  const auto made = xp::test::Shell("cd " + xp::test::Quote(Dir()) + " && '" + kOmbrix + "' script make.txt");
  ASSERT_EQ(made.code, 0) << made.out;
  ChildProcess& show = Start("show", {kOmbrix, "show", "form.frm"});
  const auto framed = X().WaitForFramedWindow("Form1", &show);
  ASSERT_TRUE(framed) << "no framed window \"Form1\"";
  const TopWindow& frame = framed->frame;
  const TopWindow& client = framed->client;
  // The frame's outer edge (its X border included) at the corner.
  EXPECT_EQ(frame.x - frame.border, 0);
  EXPECT_EQ(frame.y - frame.border, 0);
  EXPECT_GT(client.y, frame.y + 10) << "no title bar above the form";
  EXPECT_EQ(std::pair(client.width, client.height), std::pair(200, 120));

  // The control answers at its own place inside the frame.
  ASSERT_TRUE(X().MovePointer(client.x + 20 + 10, client.y + 30 + 12));
  ASSERT_TRUE(X().Button(1, true));
  ASSERT_TRUE(X().Button(1, false));
  // Inside P1's two-pixel border.
  EXPECT_TRUE(show.WaitForLine("event P1.MouseDown 1 0 8 10", kPatience)) << show.Out();
}

}  // namespace
}  // namespace realx
