// Scenarios through `ombrix script`: the rows of the mouse transition table
// and of Redraw's choice, seen in the event lines and in the screenshots.
#include <unistd.h>

#include <sstream>

#include "tests/common/ControlFixture.h"

using namespace ctltest;

namespace {

// Colours here are 0xRRGGBB, the order ShotPixel returns, while the script's Point prints decimal
// numbers with red in the low byte. So kNormal, 0xFF0000, prints as 255 and kDown, 0x0000FF, as
// 16711680; kOver is 65280 either way.
constexpr uint32_t kNormal = 0xFF0000, kOver = 0x00FF00, kDown = 0x0000FF, kDis = 0x808080;
// The form's face colour (button face of the XP scheme).
constexpr uint32_t kFace = 0xECE9D8;

// Each test runs a script to its end and only then looks at the output lines and the PNG files the
// script left in dir, so ShotPixel has to come after Run. What the control looked like midway can
// be seen only through a shot or print placed at that step of the script.
class ScenarioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run side by side out of each other's files. Tests
    // within one process reuse the same path, which works because TearDown empties it between
    // them.
    dir = std::filesystem::temp_directory_path() / ("ctl_scenario_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::pair<const char*, uint32_t> pics[] = {
        {"normal.bmp", kNormal}, {"over.bmp", kOver}, {"down.bmp", kDown}, {"dis.bmp", kDis}};
    // The names must match those Prelude loads. At 20 x 10 a picture covers only part of the 60 x
    // 44 scale area, which leaves bare background for the see-through and auto-size tests.
    for (auto [name, rgb] : pics) pf::SavePicture(Solid(20, 10, rgb), (dir / name).string());
  }
  // remove_all deletes a symbolic link itself and does not follow it, so the tour test's link to
  // the examples leaves the source tree untouched.
  void TearDown() override { std::filesystem::remove_all(dir); }

  // A form with P1 at (10, 10), 64 x 48 with its border, so its scale area
  // starts at (12, 12); the four state pictures are set.
  static std::string Prelude() {
    return "form 120 80\n"
           "add xpPicture P1 10 10 64 48\n"
           "Set P1.Picture = LoadPicture(\"normal.bmp\")\n"
           "Set P1.PictureOver = LoadPicture(\"over.bmp\")\n"
           "Set P1.PictureDown = LoadPicture(\"down.bmp\")\n"
           "Set P1.PictureDis = LoadPicture(\"dis.bmp\")\n";
  }
  // A bad exit status is recorded but the lines are still returned, so the caller's comparison
  // also shows how far the script came. Splitting is at \n only: a \r stays at the end of its
  // line, and no output gives an empty list.
  std::vector<std::string> Run(const std::string& body) {
    const ScriptResult r = RunScript(Prelude() + body, dir);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  uint32_t ShotPixel(const char* shot, int32_t x, int32_t y) {
    const PngImage img = ReadPng((dir / shot).string());
    EXPECT_GT(img.width, x);
    // A point outside the image gives 0xFFFFFFFF, larger than any 0xRRGGBB value, so a check for
    // an expected colour fails instead of reading past the pixels.
    return img.width > x && img.height > y ? img.At(x, y) : 0xFFFFFFFFu;
  }
  std::filesystem::path dir;
};

using Lines = std::vector<std::string>;

// Event coordinates count from the scale area: the move to (20, 20) reports 8 8, since the area
// starts at (12, 12). The unstretched picture covers (12, 12) to (31, 21) of the shot, so (15, 15)
// samples it.
TEST_F(ScenarioTest, FirstMoveOnlyMovesThenTheNextEntersBeforeItsMove) {
  const Lines out = Run(
      "move 20 20\n"
      "shot \"a.png\"\n"
      "wait 10\n"
      "shot \"b.png\"\n"
      "move 21 22\n"
      "shot \"c.png\"\n");
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 8 8", "event P1.MouseEnter", "event P1.MouseMove 0 0 9 10"}));
  EXPECT_EQ(ShotPixel("a.png", 15, 15), kNormal);
  EXPECT_EQ(ShotPixel("b.png", 15, 15), kNormal);  // over, but not shown before a move
  EXPECT_EQ(ShotPixel("c.png", 15, 15), kOver);
}

// The shot before the wait still has the over picture, because leaving is noticed by the tick and
// not by the move. The closing wait of 100 gives a timer left running the time to raise a second
// MouseLeave, which the exact list of lines would expose.
TEST_F(ScenarioTest, LeavingRaisesMouseLeaveAtTheNextTickAndStopsTheTimer) {
  const Lines out = Run(
      "move 20 20\n"
      "wait 10\n"
      "move 21 21\n"
      "move 100 70\n"
      "shot \"a.png\"\n"
      "wait 10\n"
      "shot \"b.png\"\n"
      "print P1.Point(1, 1)\n"
      "wait 100\n");
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 8 8", "event P1.MouseEnter", "event P1.MouseMove 0 0 9 9",
                        "event P1.MouseLeave", "255"}));
  EXPECT_EQ(ShotPixel("a.png", 15, 15), kOver);
  EXPECT_EQ(ShotPixel("b.png", 15, 15), kNormal);
}

// The pointer is gone before any tick has found it over the control, so there is no entry for a
// MouseLeave to pair with.
TEST_F(ScenarioTest, LeavingWithoutEnteringRaisesNothing) {
  const Lines out = Run(
      "move 20 20\n"
      "move 100 70\n"
      "wait 10\n"
      "wait 10\n");
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 8 8"}));
}

TEST_F(ScenarioTest, PressShowsThePressedPictureBeforeTheEvent) {
  const Lines out = Run(
      "move 20 20\n"
      "down left\n"
      "print P1.Point(1, 1)\n"
      "shot \"a.png\"\n"
      "down right\n"
      "up right\n"
      "print P1.Point(1, 1)\n"
      "up left\n"
      "wait 10\n"
      "move 22 22\n"
      "shot \"b.png\"\n");
  // The first number of a button event is the button, 1 for left and 2 for right. Releasing the
  // right one brings the over picture, 65280, although the left is still held, and raises no
  // Click; MouseEnter waits for the move after the tick.
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 8 8", "event P1.MouseDown 1 0 8 8", "16711680",
                        "event P1.MouseUp 2 0 8 8", "65280", "event P1.MouseUp 1 0 8 8", "event P1.Click",
                        "event P1.MouseEnter", "event P1.MouseMove 0 0 10 10"}));
  EXPECT_EQ(ShotPixel("a.png", 15, 15), kDown);
  EXPECT_EQ(ShotPixel("b.png", 15, 15), kOver);
}

TEST_F(ScenarioTest, PressedAndOutsideShowsNormalThenPressedWhenBack) {
  const Lines out = Run(
      "move 20 20\n"
      "down left\n"
      "move 100 70\n"
      "wait 10\n"
      "shot \"a.png\"\n"
      "move 20 20\n"
      "wait 10\n"
      "move 21 20\n"
      "shot \"b.png\"\n"
      "up left\n");
  // The press set bOver without an entry: the next move, captured outside,
  // enters first; the tick then finds the pointer out.
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 8 8", "event P1.MouseDown 1 0 8 8", "event P1.MouseEnter",
                        "event P1.MouseMove 1 0 88 58",
                        "event P1.MouseLeave", "event P1.MouseMove 1 0 8 8", "event P1.MouseEnter",
                        "event P1.MouseMove 1 0 9 8", "event P1.MouseUp 1 0 9 8", "event P1.Click"}));
  EXPECT_EQ(ShotPixel("a.png", 15, 15), kNormal);
  EXPECT_EQ(ShotPixel("b.png", 15, 15), kDown);
}

// The disabled picture is removed while AllPicturesSame hides it, so its absence shows only once
// that property is off again.
TEST_F(ScenarioTest, DisabledAndAllPicturesSame) {
  const Lines out = Run(
      "P1.Enabled = False\n"
      "shot \"a.png\"\n"
      "move 20 20\n"
      "down left\n"
      "up left\n"
      "P1.AllPicturesSame = True\n"
      "shot \"b.png\"\n"
      "Set P1.PictureDis = Nothing\n"
      "P1.AllPicturesSame = False\n"
      "shot \"c.png\"\n");
  EXPECT_EQ(out, Lines{});  // a disabled surface gets no input
  EXPECT_EQ(ShotPixel("a.png", 15, 15), kDis);
  EXPECT_EQ(ShotPixel("b.png", 15, 15), kNormal);
  EXPECT_EQ(ShotPixel("c.png", 15, 15), kFace);  // nothing but the back colour
}

// (50, 40) is inside the control but beyond the 20 x 10 picture. The control gets no MouseMove
// there, yet no MouseLeave follows the tick either; that comes only once the pointer is outside
// the control's rectangle.
TEST_F(ScenarioTest, TransparentStyleCountsSeeThroughPartsAsOver) {
  const Lines out = Run(
      "P1.BackStyle = 0\n"
      "shot \"a.png\"\n"
      "move 15 15\n"
      "wait 10\n"
      "move 16 15\n"
      "move 50 40\n"  // a see-through part: the form gets the move
      "wait 10\n"
      "print \"still over\"\n"
      "move 100 70\n"
      "wait 10\n");
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 3 3", "event P1.MouseEnter", "event P1.MouseMove 0 0 4 3",
                        "still over", "event P1.MouseLeave"}));
  EXPECT_EQ(ShotPixel("a.png", 15, 15), kNormal);
  EXPECT_EQ(ShotPixel("a.png", 50, 40), kFace);  // outside the picture: the form
}

TEST_F(ScenarioTest, StretchAndAutoSize) {
  const Lines out = Run(
      "P1.Stretch = True\n"
      "shot \"a.png\"\n"
      "P1.AutoSize = True\n"
      "print P1.Width \\ 15 & \"x\" & P1.Height \\ 15\n"
      "shot \"b.png\"\n");
  // Width and Height are in twips, 15 to the pixel here. The picture's 20 x 10 plus a border of 2
  // on each side makes 24 x 14.
  EXPECT_EQ(out, (Lines{"24x14"}));
  // The scale area is 60 x 44 and ends at (71, 55), so this point lies in its last row, far
  // outside the unstretched picture.
  EXPECT_EQ(ShotPixel("a.png", 70, 55), kNormal);  // stretched over the whole scale area
  EXPECT_EQ(ShotPixel("b.png", 31, 21), kNormal);
  EXPECT_EQ(ShotPixel("b.png", 40, 30), kFace);  // the control has shrunk
}

TEST_F(ScenarioTest, SettingsRoundTripThroughASavedForm) {
  const Lines out = Run(
      "P1.BackStyle = 0\n"
      "P1.MaskColor = &HFF&\n"
      "P1.MaskColorMode = 2\n"
      "P1.BorderStyle = 0\n"
      "P1.PlixToolTip = \"a\" & vbCrLf & \"b\"\n"
      "P1.PlixToolTipDelay = 900\n"
      "P1.MousePointer = 2\n"
      "save \"form.frm\"\n"
      "shot \"a.png\"\n"
      "load \"form.frm\"\n"
      "shot \"b.png\"\n"
      "print P1.BackStyle & P1.MaskColor & P1.MaskColorMode & P1.BorderStyle & P1.PlixToolTipDelay\n"
      "print P1.MousePointer & P1.Enabled & P1.PictureOver.Width & P1.PlixToolTip\n");
  // The first line joins 0, 255, 2, 0 and 900. In the second, 529 is the width of 20 pixels in
  // HiMetric units at 96 dpi (20 * 2540 / 96), and the tooltip's vbCrLf is cut at its \n, which
  // leaves the \r and puts b on a line of its own.
  EXPECT_EQ(out, (Lines{"025520900", "2True529a\r", "b"}));
  const PngImage a = ReadPng((dir / "a.png").string()), b = ReadPng((dir / "b.png").string());
  // Two images without pixels would compare equal, so one must be known to have some first.
  ASSERT_GT(a.width, 0);
  EXPECT_EQ(a.rgb, b.rgb);
}

TEST_F(ScenarioTest, ClickAndKeys) {
  const Lines out = Run(
      "move 20 20\n"
      "click\n"
      "key F1\n"
      "click right\n"
      "print P1.Point(100, 100)\n");
  // Only the left button's release is followed by Click, and F1 adds no line. Point(100, 100) is
  // outside the control and gives -1.
  EXPECT_EQ(out, (Lines{"event P1.MouseMove 0 0 8 8", "event P1.MouseDown 1 0 8 8", "event P1.MouseUp 1 0 8 8",
                        "event P1.Click", "event P1.MouseDown 2 0 8 8", "event P1.MouseUp 2 0 8 8", "-1"}));
}

TEST_F(ScenarioTest, FailuresShowAsMessageBoxesUnlessSilent) {
  const Lines out = Run(
      "P1.MousePointer = 70000\n"
      "Error.SilentError = True\n"
      "P1.BackStyle = 2\n"
      "print P1.MousePointer & \" \" & P1.BackStyle & \" \" & SpEv.FileExists(\"normal.bmp\")\n");
  // The box's line breaks arrive as a written \n, which keeps it one output line. Both values read
  // back as assigned, so an error in setting MousePointer does not undo the assignment.
  EXPECT_EQ(out, (Lines{"msgbox Error: Error no.: 6\\nError description: Overflow\\nProject: OmbrixPicture\\n"
                        "Module: Benutzersteuerelement xpPicture\\nLine/Procedure: 0/MousePointer\\nVersion: 2.8.0",
                        "70000 2 True"}));
}

TEST_F(ScenarioTest, ScriptErrorNamesItsLine) {
  const ScriptResult r = RunScript(Prelude() + "print 1\nP1.NoSuchMember = 1\nprint 2\n", dir);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "1\n");
  std::ifstream f(dir / "stderr.txt");
  const std::string err((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(err.find("line 8:"), std::string::npos) << err;
}

}  // namespace

namespace {

// The tour runs as the main job does and shows its states.
TEST_F(ScenarioTest, TheTourRunsAndShowsEveryState) {
  // The tour runs in dir like the other scripts, so the link lets relative paths under examples
  // resolve while its shots land in dir/out.
  std::filesystem::create_directory_symlink(OMBRIX_SOURCE_DIR "/examples", dir / "examples");
  std::ifstream f(OMBRIX_SOURCE_DIR "/examples/tour.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const ScriptResult r = RunScript(text, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("event Play.MouseEnter\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("event Play.MouseLeave\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("replaced: FFFF\n"), std::string::npos) << r.out;
  // the play symbol's pixel at (16 + 20, 16 + 16) in each state
  const uint32_t normal = ShotPixel("out/01-normal.png", 36, 32), over = ShotPixel("out/02-over.png", 36, 32),
                 down = ShotPixel("out/03-down.png", 36, 32), dis = ShotPixel("out/05-disabled.png", 36, 32);
  EXPECT_EQ(normal, 0xFFFFFFu);
  EXPECT_EQ(over, 0xFFF6A0u);
  EXPECT_EQ(ShotPixel("out/04-left.png", 36, 32), normal);
  EXPECT_EQ(down, 0xFFFFFFu);
  // The symbol is white both normal and pressed, so only a pixel of the face beside it can tell
  // the two states apart.
  EXPECT_NE(ShotPixel("out/03-down.png", 21, 21), ShotPixel("out/01-normal.png", 21, 21));  // darker face
  EXPECT_EQ(dis, 0xF2F2F2u);
  EXPECT_EQ(ShotPixel("out/01-normal.png", 16, 16), kFace);  // the key-coloured corner is see-through
  const PngImage all = ReadPng((dir / "out/06-all.png").string()), again = ReadPng((dir / "out/08-reloaded.png").string());
  ASSERT_EQ(all.width, 320);
  EXPECT_EQ(again.width, 320);
}

}  // namespace
