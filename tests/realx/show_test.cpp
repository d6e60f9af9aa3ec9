// SPDX-License-Identifier: MIT
// `ombrix show` and `ombrix script --show` on a real X server: a form saved by
// `ombrix script`, the real pointer and buttons, and the screen read back.
#include <signal.h>

#include <algorithm>
#include <thread>

#include "tests/common/ReadPng.h"
#include "tests/common/TestCommand.h"
#include "FormOnScreen.h"
#include "xpPicture/platform/gdi/Font.h"

namespace realx {
namespace {

using xp::test::ChildProcess;
using Clock = std::chrono::steady_clock;

const std::string kOmbrix = OMBRIX_BINARY_DIR "/bin/ombrix";
const std::string kExamples = OMBRIX_SOURCE_DIR "/examples/";

// Pixels of the example pictures (examples/draw_assets.sh): a face pixel of
// the gradient and the centre of the play symbol tell the states apart.
constexpr int32_t kFaceX = 6, kFaceY = 16, kSymbolX = 24, kSymbolY = 16;
constexpr uint32_t kNormalFace = 0x3E71CE, kOverFace = 0x6494E5, kDownFace = 0x3565BC;
constexpr uint32_t kOverSymbol = 0xFFF6A0, kPlainSymbol = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000, kTipFrame = 0x000000, kTipBack = 0xFFFFE1;

// The form: P1 with the four example pictures over the opaque red control
// Below. P1's top row is key colour, see-through in the transparent style,
// so Below shows through it and takes presses there.
constexpr int32_t kP1X = 40, kP1Y = 20, kBelowX = 10, kBelowY = 10;
const std::string kTipText = "First line\r\nSecond line";
constexpr int32_t kTipDelay = 1500;
const std::string kFormScript =
    "form 320 200\n"
    "add xpPicture Below 10 10 100 40\n"
    "Below.BorderStyle = 0\n"
    "Below.BackColor = &HFF&\n"
    "add xpPicture P1 40 20 48 32\n"
    "P1.BorderStyle = 0\n"
    "P1.BackStyle = 0\n"
    "print P1.LoadPNG(\"" + kExamples + "normal.png\")\n"
    "Set P1.PictureOver = LoadPicture(\"" + kExamples + "over.bmp\")\n"
    "Set P1.PictureDown = LoadPicture(\"" + kExamples + "down.bmp\")\n"
    "Set P1.PictureDis = LoadPicture(\"" + kExamples + "dis.bmp\")\n"
    "P1.PlixToolTip = \"First line\" & vbCrLf & \"Second line\"\n"
    "P1.PlixToolTipDelay = " + std::to_string(kTipDelay) + "\n";

// form.frm in the folder, saved by `ombrix script` on the headless desktop.
void MakeForm(const std::filesystem::path& dir) {
  xp::test::Spit(dir / "make.txt", kFormScript + "save \"form.frm\"\n");
  const auto made = xp::test::RunCommand("cd '" + dir.string() + "' && '" + kOmbrix + "' script make.txt 2>make.err");
  ASSERT_EQ(made.code, 0) << made.out << xp::test::Slurp(dir / "make.err");
  ASSERT_EQ(made.out, "True\n");
}

// The windows besides the form: its popups.
std::vector<TopWindow> Popups(const std::vector<TopWindow>& all, unsigned long form) {
  std::vector<TopWindow> p;
  for (const TopWindow& w : all)
    if (w.id != form) p.push_back(w);
  return p;
}

// The first popup of the form, once it shows a tip's frame and background
// (a window is on the screen a moment before its first picture), and its
// pixels.
std::optional<TopWindow> WaitForTip(XServer& x, ChildProcess& show, unsigned long form, xp::platform::Surface& pixels) {
  std::optional<TopWindow> tip;
  x.WaitForWindows(
      [&](const std::vector<TopWindow>& all) {
        const std::vector<TopWindow> p = Popups(all, form);
        if (p.empty()) return false;
        pixels = x.Grab(p[0].x, p[0].y, p[0].width, p[0].height);
        if (pixels.width != p[0].width || pixels.Row(0)[0] != kTipFrame || pixels.Row(1)[1] != kTipBack) return false;
        tip = p[0];
        return true;
      },
      &show);
  return tip;
}

// Points of the tour's form: Play's symbol and see-through corner, the suns,
// the stretched and the auto-sized pictures, the colour replacement, the
// form's face.
const std::vector<std::pair<int32_t, int32_t>> kTourPoints = {{40, 32},  {16, 16},  {120, 36}, {176, 36}, {76, 102},
                                                              {30, 80},  {162, 82}, {236, 88}, {300, 190}};

class ShowTest : public FormOnScreenTest {
 protected:
  void SetUp() override {
    if (!OMBRIX_REALX_SHOW) GTEST_SKIP() << "ombrix is built without a desktop backend (-DOMBRIX_QT=OFF)";
    RealXTest::SetUp();
    if (!HasFatalFailure()) MakeForm(Dir());
  }

  // `ombrix show FILE`, its form on the screen.
  ChildProcess& Show(const std::string& file = "form.frm",
                     const std::vector<std::pair<std::string, std::optional<std::string>>>& env = {}) {
    ChildProcess& show = Start("show", {kOmbrix, "show", file}, env);
    FindForm(show);
    return show;
  }

  bool WaitForPixel(int32_t cx, int32_t cy, uint32_t rgb) {
    if (WaitUntil([&] { return Pixel(cx, cy) == rgb; }, kPatience)) return true;
    Snap("pixel");
    ADD_FAILURE() << "pixel (" << cx << ", " << cy << ") of the form is " << std::hex << Pixel(cx, cy)
                  << ", not " << rgb;
    return false;
  }
  // The tour run on the headless desktop, as the demo runs it: out/tour.frm,
  // and the screenshot of the form loaded again.
  xp::test::PngImage RunTour() {
    std::filesystem::create_directory_symlink(OMBRIX_SOURCE_DIR "/examples", Dir() / "examples");
    const auto tour = xp::test::RunCommand("cd '" + Dir().string() + "' && '" + kOmbrix +
                                           "' script examples/tour.txt 2>tour.err");
    EXPECT_EQ(tour.code, 0) << tour.out << xp::test::Slurp(Dir() / "tour.err");
    return xp::test::ReadPng((Dir() / "out/08-reloaded.png").string());
  }
  // The form's window shows the headless pixels at the tour's points, each
  // `scale` times as large.
  bool ShowsTourPoints(const xp::test::PngImage& headless, int32_t scale) {
    const xp::platform::Surface s = X().Grab(form_.x, form_.y, 320 * scale, 200 * scale);
    if (s.width != 320 * scale) return false;
    for (const auto& [x, y] : kTourPoints)
      if (s.Row(y * scale)[x * scale] != headless.At(x, y)) return false;
    return true;
  }
  // Where the pointer is over the control, in the control's pixels.
  std::string At() const {
    return std::to_string(pointer_.first - kP1X) + " " + std::to_string(pointer_.second - kP1Y);
  }

};

TEST_F(ShowTest, TheControlAnswersTheRealPointerWithItsPicturesAndEvents) {
  ChildProcess& show = Show();
  ASSERT_NE(form_.id, 0u);
  ASSERT_TRUE(WaitForPixel(kP1X + kFaceX, kP1Y + kFaceY, kNormalFace));
  EXPECT_EQ(Pixel(kP1X + kSymbolX, kP1Y + kSymbolY), kPlainSymbol);
  ASSERT_TRUE(Enter(show, "P1", kP1X + 20, kP1Y + 12)) << show.Out();
  EXPECT_TRUE(WaitForPixel(kP1X + kSymbolX, kP1Y + kSymbolY, kOverSymbol));
  EXPECT_EQ(Pixel(kP1X + kFaceX, kP1Y + kFaceY), kOverFace);

  const std::string at = At();
  ASSERT_TRUE(X().Button(1, true));
  EXPECT_TRUE(show.WaitForLine("event P1.MouseDown 1 0 " + at, kPatience)) << show.Out();
  EXPECT_TRUE(WaitForPixel(kP1X + kFaceX, kP1Y + kFaceY, kDownFace));  // while the button is held
  EXPECT_EQ(Pixel(kP1X + kSymbolX, kP1Y + kSymbolY), kPlainSymbol);
  ASSERT_TRUE(X().Button(1, false));
  EXPECT_TRUE(show.WaitForLine("event P1.Click", kPatience)) << show.Out();
  EXPECT_TRUE(WaitForPixel(kP1X + kSymbolX, kP1Y + kSymbolY, kOverSymbol));  // still over it

  ASSERT_TRUE(MoveTo(250, 150));
  EXPECT_TRUE(show.WaitForLine("event P1.MouseLeave", kPatience)) << show.Out();
  EXPECT_TRUE(WaitForPixel(kP1X + kFaceX, kP1Y + kFaceY, kNormalFace));
  EXPECT_EQ(Events(show), (std::vector<std::string>{"P1.MouseEnter", "P1.MouseDown 1 0 " + at,
                                                    "P1.MouseUp 1 0 " + at, "P1.Click", "P1.MouseLeave"}));
}

TEST_F(ShowTest, APressOnTheKeyColourReachesTheControlBelow) {
  ChildProcess& show = Show();
  ASSERT_NE(form_.id, 0u);
  // P1's top row is see-through: Below's red shows there, and P1's own
  // picture begins right under it.
  const int32_t x = kP1X + 10, y = kP1Y;
  ASSERT_TRUE(WaitForPixel(x, y, kRed));
  EXPECT_NE(Pixel(x, y + 2), kRed);
  ASSERT_TRUE(MoveTo(x, y));
  ASSERT_TRUE(X().Button(1, true));
  ASSERT_TRUE(X().Button(1, false));
  const std::string below = std::to_string(x - kBelowX) + " " + std::to_string(y - kBelowY);
  EXPECT_TRUE(show.WaitForLine("event Below.Click", kPatience)) << show.Out();
  // Below may have seen the pointer arrive (its hover timer starts with the
  // form); the press is all that counts here.
  std::vector<std::string> presses;
  for (const std::string& e : Events(show))
    if (e != "Below.MouseEnter") presses.push_back(e);
  EXPECT_EQ(presses, (std::vector<std::string>{"Below.MouseDown 1 0 " + below, "Below.MouseUp 1 0 " + below,
                                               "Below.Click"}));
}

// The tip: two lines in a frame, 20 pixels below the pointer, about 500 ms
// after the pointer came to rest, for PlixToolTipDelay. Times are checked
// from below only: a slow machine makes the tip late, never early.
TEST_F(ShowTest, TheTwoLineTipShowsWhenThePointerRestsAndGoesAfterItsDelay) {
  auto font = xp::platform::Font::Default();
  ASSERT_TRUE(font);
  int32_t textWidth = 0, textHeight = 0;
  font->MeasureLines(font->BreakLines(kTipText, 240), textWidth, textHeight);
  ASSERT_EQ(textHeight, 2 * font->LineHeight());
  ChildProcess& show = Show();
  ASSERT_NE(form_.id, 0u);
  ASSERT_TRUE(WaitForPixel(kP1X + kFaceX, kP1Y + kFaceY, kNormalFace));
  ASSERT_TRUE(Enter(show, "P1", kP1X + 20, kP1Y + 12)) << show.Out();
  const Clock::time_point rest = lastMove_;
  xp::platform::Surface s;
  const std::optional<TopWindow> tip = WaitForTip(X(), show, form_.id, s);
  ASSERT_TRUE(tip) << "no tooltip";
  EXPECT_GE(Clock::now() - rest, 450ms);
  EXPECT_EQ(tip->width, textWidth + 6);
  EXPECT_EQ(tip->height, textHeight + 6);
  EXPECT_EQ(tip->x, form_.x + pointer_.first);
  EXPECT_EQ(tip->y, form_.y + pointer_.second + 20);
  // The frame all round, text in both lines.
  EXPECT_EQ(s.Row(s.height - 1)[s.width - 1], kTipFrame);
  for (int line = 0; line < 2; ++line) {
    int ink = 0;
    for (int32_t y = 3 + line * font->LineHeight(); y < 3 + (line + 1) * font->LineHeight(); ++y)
      for (int32_t x = 3; x < s.width - 3; ++x) ink += s.Row(y)[x] != kTipBack;
    EXPECT_GT(ink, 20) << "line " << line + 1 << " of the tip is empty";
  }
  ASSERT_TRUE(X().WaitForWindows([&](const std::vector<TopWindow>& all) { return Popups(all, form_.id).empty(); }, &show))
      << "the tip stays";
  EXPECT_GE(Clock::now() - rest, std::chrono::milliseconds(500 + kTipDelay - 50));
  EXPECT_EQ(Events(show), (std::vector<std::string>{"P1.MouseEnter"}));  // the pointer never moved
}

// The About box: modal (the form takes no press while it shows), centred on
// the screen, closed by a click on its background.
TEST_F(ShowTest, TheAboutBoxOpensModalAndAClickClosesIt) {
  xp::test::Spit(Dir() / "about.txt", kFormScript + "print \"open\"\nP1.About\nprint \"closed\"\n");
  ChildProcess& script = Start("script", {kOmbrix, "script", "--show", "about.txt"});
  ASSERT_TRUE(script.WaitForLine("open", kPatience)) << script.Out();
  const auto form = X().WaitForWindow("Form1", &script);
  const auto about = X().WaitForWindow("Ombrix About", &script);
  ASSERT_TRUE(form && about) << script.Out();
  EXPECT_NEAR(about->x + about->width / 2, X().Width() / 2, 2);
  EXPECT_NEAR(about->y + about->height / 2, X().Height() / 2, 2);
  // Its picture is drawn: the black of the empty screen is gone from most of it.
  ASSERT_TRUE(WaitUntil(
      [&] {
        const xp::platform::Surface s = X().Grab(about->x, about->y, about->width, about->height);
        return std::count(s.pixels.begin(), s.pixels.end(), 0u) < static_cast<long>(s.pixels.size() / 2);
      },
      kPatience));
  Keep("about", about->x, about->y, about->width, about->height);
  form_ = *form;
  ASSERT_TRUE(MoveTo(kP1X + 20, kP1Y + 12));  // the form is disabled
  ASSERT_TRUE(X().Button(1, true));
  ASSERT_TRUE(X().Button(1, false));
  ASSERT_TRUE(X().MovePointer(about->x + 200, about->y + 220));
  ASSERT_TRUE(X().Button(1, true));
  ASSERT_TRUE(X().Button(1, false));
  EXPECT_TRUE(script.WaitForLine("closed", kPatience)) << script.Out();
  const std::vector<std::string> lines = script.Lines();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "event P1.MouseDown 1 0 20 12"), lines.end()) << script.Out();
  EXPECT_EQ(script.WaitForExit(kPatience), 0);
}

// A signal or the window manager's close ends the program with status 0.
TEST_F(ShowTest, ASignalOrACloseEndsItWithStatusZero) {
  for (const int sig : {SIGINT, SIGTERM, 0}) {
    SCOPED_TRACE(sig ? strsignal(sig) : "close");
    ChildProcess& show = Show();
    ASSERT_NE(form_.id, 0u);
    if (sig) show.Signal(sig);
    else ASSERT_TRUE(X().Close(form_.id));
    EXPECT_EQ(show.WaitForExit(kPatience), 0);
    EXPECT_TRUE(X().WaitForWindows([](const std::vector<TopWindow>& all) { return all.empty(); }));
    show.Stop();
  }
}

// The tour's form, as the demo shows it: the real window holds what the
// headless desktop composed, and its button answers the pointer.
TEST_F(ShowTest, TheToursSavedFormShowsAsOnTheHeadlessDesktop) {
  const xp::test::PngImage headless = RunTour();
  ASSERT_EQ(headless.width, 320);
  ChildProcess& show = Show("out/tour.frm");
  ASSERT_NE(form_.id, 0u);
  ASSERT_EQ(std::pair(form_.width, form_.height), std::pair(320, 200));
  EXPECT_TRUE(WaitUntil([&] { return ShowsTourPoints(headless, 1); }, kPatience));
  for (const auto& [x, y] : kTourPoints) EXPECT_EQ(Pixel(x, y), headless.At(x, y)) << x << ", " << y;

  // Over, the tooltip of the resting pointer, pressed (Play lies at 16, 16).
  ASSERT_TRUE(Enter(show, "Play", 30, 28)) << show.Out();
  EXPECT_TRUE(WaitForPixel(16 + kSymbolX, 16 + kSymbolY, kOverSymbol));
  Keep("form-over", form_.x, form_.y, 320, 200);
  xp::platform::Surface tipPixels;
  EXPECT_TRUE(WaitForTip(X(), show, form_.id, tipPixels)) << "no tooltip";
  Keep("form-tooltip", form_.x, form_.y, 320, 200);
  ASSERT_TRUE(X().Button(1, true));  // a press hides the tip
  EXPECT_TRUE(WaitForPixel(16 + kFaceX, 16 + kFaceY, kDownFace));
  EXPECT_TRUE(X().WaitForWindows([&](const std::vector<TopWindow>& all) { return Popups(all, form_.id).empty(); }, &show));
  Keep("form-pressed", form_.x, form_.y, 320, 200);
  ASSERT_TRUE(X().Button(1, false));
  EXPECT_TRUE(show.WaitForLine("event Play.Click", kPatience)) << show.Out();
}

// At twice the density (Qt's scale factor 2) the pictures grow by whole
// pixels: every 2 x 2 block of the window is one colour, the one the headless
// desktop composed, and the pointer's screen pixels reach the control halved.
TEST_F(ShowTest, AtTwiceTheDensityEachPixelBecomesATwoByTwoBlock) {
  const xp::test::PngImage headless = RunTour();
  ASSERT_EQ(headless.width, 320);
  ChildProcess& show = Show("out/tour.frm", {{"QT_SCALE_FACTOR", "2"}});
  ASSERT_NE(form_.id, 0u);
  ASSERT_EQ(std::pair(form_.width, form_.height), std::pair(640, 400));
  EXPECT_TRUE(WaitUntil([&] { return ShowsTourPoints(headless, 2); }, kPatience));
  const xp::platform::Surface s = X().Grab(form_.x, form_.y, 640, 400);
  ASSERT_EQ(s.width, 640);
  int blurred = 0;
  for (int32_t y = 0; y < 400; y += 2)
    for (int32_t x = 0; x < 640; x += 2) {
      const uint32_t c = s.Row(y)[x];
      blurred += s.Row(y)[x + 1] != c || s.Row(y + 1)[x] != c || s.Row(y + 1)[x + 1] != c;
    }
  EXPECT_EQ(blurred, 0) << "blocks of 2 x 2 pixels that are not one colour";
  // Each screen pixel of a block is on that form pixel (the edges are in
  // input_test.cpp).
  ASSERT_TRUE(Enter(show, "Play", 60, 56, 2)) << show.Out();
  EXPECT_TRUE(WaitForPixel(2 * (16 + kSymbolX), 2 * (16 + kSymbolY), kOverSymbol));
  ASSERT_TRUE(X().Button(1, true));
  ASSERT_TRUE(X().Button(1, false));
  EXPECT_TRUE(show.WaitForLine("event Play.Click", kPatience)) << show.Out();
  const std::string at = std::to_string(pointer_.first / 2 - 16) + " " + std::to_string(pointer_.second / 2 - 16);
  EXPECT_TRUE(show.HasLine("event Play.MouseDown 1 0 " + at)) << show.Out();
}

}  // namespace
}  // namespace realx

namespace realx {
namespace {

// ---- ending, signals and many controls -----------------------------------------

// A form of many small controls, each of which starts its hover timer when
// the form loads: many.frm in the test's folder, C4050 at (400, 280), 8 x 7.
void MakeManyControls(const std::filesystem::path& dir) {
  std::string script = "form 800 560\n";
  for (int i = 0; i < 8000; ++i)
    script += "add xpPicture C" + std::to_string(i) + " " + std::to_string(i % 100 * 8) + " " +
              std::to_string(i / 100 * 7) + " 8 7\n";
  xp::test::Spit(dir / "many.txt", script + "save \"many.frm\"\n");
  const auto made = xp::test::RunCommand("cd '" + dir.string() + "' && '" + kOmbrix + "' script many.txt");
  ASSERT_EQ(made.code, 0) << made.out;
}

// Whether the process has its own handler for the signal (SigCgt of /proc).
bool Catches(pid_t pid, int sig) {
  const std::string status = xp::test::Slurp("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("SigCgt:");
  return at != std::string::npos && (std::stoull(status.substr(at + 7), nullptr, 16) >> (sig - 1) & 1) != 0;
}

// However many signals come, the program ends with status 0 and never
// blocks in its handler: here they come while the form loads, before the
// event loop reads any (the handler used to block on its full pipe).
TEST_F(ShowTest, AStormOfSignalsEndsItWithStatusZero) {
  MakeManyControls(Dir());
  ChildProcess& show = Start("show", {kOmbrix, "show", "many.frm"});
  ASSERT_TRUE(WaitUntil([&] { return Catches(show.Pid(), SIGTERM) || show.Exited(); }, kPatience));
  for (int i = 0; i < 300000 && !show.Exited(); ++i) show.Signal(i & 1 ? SIGINT : SIGTERM);
  // It ends once the form has loaded and its loop reads the pipe (the load
  // takes a minute under the sanitizers).
  EXPECT_EQ(show.WaitForExit(4 * kPatience), 0);
}

// A form of 8000 controls answers the pointer and ends on SIGTERM well
// within the bound.
TEST_F(ShowTest, AFormOfEightThousandControlsStaysResponsiveAndEndsOnSigterm) {
  MakeManyControls(Dir());
  constexpr auto kBound = 10s;  // far above what it needs; the frozen program took 20 s
  // Making 8000 controls takes its time before the window shows (a minute
  // under the sanitizers); the bound counts from the window on.
  ChildProcess& show = Start("show", {kOmbrix, "show", "many.frm"});
  ASSERT_TRUE(WaitUntil([&] {
    for (const TopWindow& w : X().Windows())
      if (w.title == "Form1") form_ = w;
    return form_.id != 0 || show.Exited();
  }, 4 * kPatience, 100ms));
  ASSERT_NE(form_.id, 0u);
  EXPECT_TRUE(WaitUntil(
      [&] {
        show.Pump();
        if (show.HasLine("event C4050.MouseEnter")) return true;
        MoveTo(402 + (pointer_.first == 402), 283);
        return false;
      },
      kBound, 20ms))
      << "the control did not see the pointer";
  const Clock::time_point asked = Clock::now();
  show.Signal(SIGTERM);
  EXPECT_EQ(show.WaitForExit(kPatience), 0);
  EXPECT_LT(Clock::now() - asked, kBound);
}

// A lost display (the server drops the connection, as xkill does) ends the
// program with a message and status 1, not with a crash on the way out.
TEST_F(ShowTest, ALostDisplayEndsItWithAMessageAndStatusOne) {
  ChildProcess& show = Show();
  ASSERT_NE(form_.id, 0u);
  ASSERT_TRUE(X().KillClient(form_.id));
  EXPECT_EQ(show.WaitForExit(kPatience), 1);
  EXPECT_NE(xp::test::Slurp(Dir() / "show.err").find("lost the connection to the display"), std::string::npos)
      << xp::test::Slurp(Dir() / "show.err");
}

// A caption longer than one request to the server may carry (over 16 MiB)
// used to break the connection: the title bar gets its first 4096
// characters, and the program goes on.
TEST_F(ShowTest, AHugeCaptionIsCutInTheTitleAndTheProgramGoesOn) {
  std::string form = xp::test::Slurp(Dir() / "form.frm");
  const size_t at = form.find("Caption \"Form1\"");
  ASSERT_NE(at, std::string::npos) << form;
  form.replace(at, 15, "Caption \"" + std::string(size_t{17} << 20, 'x') + "\"");
  xp::test::Spit(Dir() / "huge.frm", form);
  ChildProcess& show = Start("show", {kOmbrix, "show", "huge.frm"});
  EXPECT_TRUE(X().WaitForWindows(
      [](const std::vector<TopWindow>& all) { return all.size() == 1 && all[0].title == std::string(4096, 'x'); },
      &show));
  show.Signal(SIGTERM);
  EXPECT_EQ(show.WaitForExit(kPatience), 0);
}

// After SIGTERM or SIGINT `script --show` runs nothing more of its script:
// no save, no print, and status 0 as `show` gives.
TEST_F(ShowTest, ScriptShowRunsNothingAfterASignal) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    std::filesystem::remove(Dir() / "after.frm");
    xp::test::Spit(Dir() / "wait.txt", kFormScript + "print \"waiting\"\nwait 60000\nsave \"after.frm\"\nprint \"after\"\n");
    ChildProcess& script = Start("script", {kOmbrix, "script", "--show", "wait.txt"});
    ASSERT_TRUE(script.WaitForLine("waiting", kPatience)) << script.Out();
    ASSERT_TRUE(X().WaitForWindow("Form1", &script));
    script.Signal(sig);
    EXPECT_EQ(script.WaitForExit(kPatience), 0);
    EXPECT_FALSE(script.HasLine("after")) << script.Out();
    EXPECT_FALSE(std::filesystem::exists(Dir() / "after.frm"));
    script.Stop();
  }
}

// A pointer gliding into the control, a move every 10 to 20 ms and no rest:
// the first move inside starts the hover timer, its next tick sees the
// pointer, and the move after that raises MouseEnter; the same when it
// glides out again (MouseLeave before any move outside has gone further).
// At scale 1 and 2, in every trial.
TEST_F(ShowTest, AGlidingPointerIsSeenOnItsFirstMovesAtScaleOneAndTwo) {
  for (const int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    ChildProcess& show = Show("form.frm", {{"QT_SCALE_FACTOR", std::to_string(scale)}});
    ASSERT_NE(form_.id, 0u);
    ASSERT_TRUE(WaitForPixel(scale * (kP1X + kFaceX), scale * (kP1Y + kFaceY), kNormalFace));
    uint32_t seed = 7;
    for (int trial = 0; trial < 12; ++trial) {
      SCOPED_TRACE("trial " + std::to_string(trial));
      const size_t before = show.Lines().size();
      // From the form's face right of P1 across its right edge, leftwards,
      // in steps of `scale` screen pixels, then out again across the bottom.
      const int32_t y = scale * (kP1Y + 12 + trial);
      int32_t x = scale * (kP1X + 48 + 8);
      const auto glide = [&](int32_t dx, int moves) {
        for (int i = 0; i < moves; ++i) {
          seed = seed * 1103515245u + 12345u;
          std::this_thread::sleep_for(std::chrono::milliseconds(10 + (seed >> 16) % 11));
          x += dx;
          X().MovePointer(form_.x + x, form_.y + y);
        }
      };
      // The events of P1 and the moves of Below (where the pointer is outside P1), in order.
      const auto events = [&show](size_t from) {
        std::vector<std::string> e;
        const std::vector<std::string> lines = show.Lines();
        for (size_t i = from; i < lines.size(); ++i) {
          const std::string& l = lines[i];
          if (l.rfind("event P1.", 0) == 0 || l.rfind("event Below.MouseMove", 0) == 0)
            e.push_back(l.substr(6, l.find(' ', 6) - 6));
        }
        return e;
      };
      glide(-scale, 20);  // 8 moves outside P1, 12 inside
      show.Pump(100ms);
      const std::vector<std::string> in = events(before);
      const auto enter = std::find(in.begin(), in.end(), "P1.MouseEnter");
      ASSERT_NE(enter, in.end()) << show.Out();
      EXPECT_LE(std::count(in.begin(), enter, "P1.MouseMove"), 2) << show.Out();
      // Out across the right edge again: MouseLeave on the tick after the first move outside.
      const size_t mid = show.Lines().size();
      glide(scale, 16);  // 11 moves inside, 5 outside
      show.Pump(100ms);
      const std::vector<std::string> out = events(mid);
      const auto leave = std::find(out.begin(), out.end(), "P1.MouseLeave");
      ASSERT_NE(leave, out.end()) << show.Out();
      EXPECT_LE(std::count(out.begin(), leave, "Below.MouseMove"), 2) << show.Out();
    }
    show.Stop();
  }
}

}  // namespace
}  // namespace realx
