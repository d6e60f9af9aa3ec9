// SPDX-License-Identifier: MIT
// What a person's hands do to a form in `ombrix show` on a real X server:
// a drag from another program, fast click series, and pointing at the
// edges of a control at twice the density.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "tests/common/TestCommand.h"
#include "FormOnScreen.h"

namespace realx {
namespace {

using xp::test::ChildProcess;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

const std::string kOmbrix = OMBRIX_BINARY_DIR "/bin/ombrix";
const std::string kExamples = OMBRIX_SOURCE_DIR "/examples/";

// P1 with the example pictures (examples/draw_assets.sh); a face pixel of
// the gradient tells the states apart.
constexpr int32_t kP1X = 40, kP1Y = 20, kFaceX = 6, kFaceY = 16;
constexpr uint32_t kOverFace = 0x6494E5, kDownFace = 0x3565BC;
const std::string kPicturesForm =
    "form 320 200\n"
    "add xpPicture P1 40 20 48 32\n"
    "P1.BorderStyle = 0\n"
    "print P1.LoadPNG(\"" + kExamples + "normal.png\")\n"
    "Set P1.PictureOver = LoadPicture(\"" + kExamples + "over.bmp\")\n"
    "Set P1.PictureDown = LoadPicture(\"" + kExamples + "down.bmp\")\n";

class InputTest : public FormOnScreenTest {
 protected:
  void SetUp() override {
    if (!OMBRIX_REALX_SHOW) GTEST_SKIP() << "ombrix is built without a desktop backend (-DOMBRIX_QT=OFF)";
    RealXTest::SetUp();
  }

  // The form that `script` builds, saved by `ombrix script` and shown by
  // `ombrix show`; its window on the screen.
  ChildProcess& Show(const std::string& script, const Env& env = {}) {
    xp::test::Spit(Dir() / "make.txt", script + "save \"form.frm\"\n");
    const auto made = xp::test::Shell("cd " + xp::test::Quote(Dir()) + " && '" + kOmbrix + "' script make.txt");
    EXPECT_EQ(made.code, 0) << made.out;
    ChildProcess& show = Start("show", {kOmbrix, "show", "form.frm"}, env);
    FindForm(show);
    return show;
  }
  // A hand's glide through the client points, `stride` pixels every 15 ms.
  bool Glide(const std::vector<std::pair<int32_t, int32_t>>& path, int32_t stride) {
    for (size_t i = 1; i < path.size(); ++i) {
      const auto [x0, y0] = path[i - 1];
      const auto [x1, y1] = path[i];
      const int32_t steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / stride);
      for (int32_t s = 1; s <= steps; ++s) {
        if (!MoveTo(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps)) return false;
        std::this_thread::sleep_for(15ms);
      }
    }
    return true;
  }

  // The lines of the program that begin with `prefix`, without it.
  static std::vector<std::string> Lines(const ChildProcess& p, const std::string& prefix) {
    std::vector<std::string> r;
    for (const std::string& l : p.Lines())
      if (l.rfind(prefix, 0) == 0) r.push_back(l.substr(prefix.size()));
    return r;
  }

};

// ---- a drag from another program ---------------------------------------------

#ifdef OMBRIX_REALX_DRAG_SOURCE
// Drop takes drops, Plain (mode 0) does not; the drag comes from a second
// program's window, glides over the form's background and Plain, onto
// Drop, off it again and back, and is let go there.
TEST_F(InputTest, ADragFromAnotherProgramGlidesOverTheFormOntoTheControlThatTakesDrops) {
  const std::vector<std::string> files = {(Dir() / "two words.txt").string(), (Dir() / "Grüße é.txt").string()};
  for (const std::string& f : files) xp::test::Spit(f, "x");
  const std::string text = "dragged text";
  ChildProcess& show = Show(
      "form 320 200\n"
      "add xpPicture Plain 20 60 80 60\n"
      "add xpPicture Drop 200 60 80 60\n"
      "Drop.OLEDropMode = 1\n");
  ASSERT_NE(form_.id, 0u);
  struct Case {
    std::string offered, answered;  // the source's actions and what the drop gave it
  } cases[] = {{"copy,move", "copy"}, {"move", "move"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offered);
    std::vector<std::string> argv = {OMBRIX_REALX_DRAG_SOURCE, c.offered, text};
    argv.insert(argv.end(), files.begin(), files.end());
    ChildProcess& source = Start("source-" + c.offered, argv);
    const auto from = X().WaitForWindow("Drag source", &source);
    ASSERT_TRUE(from) << source.Out();
    ASSERT_TRUE(source.WaitForLine("ready", kPatience));
    const size_t before = show.Lines().size();

    ASSERT_TRUE(X().MovePointer(from->x + 30, from->y + 20));
    ASSERT_TRUE(X().Button(1, true));
    // Through these client points.
    const std::vector<std::pair<int32_t, int32_t>> path = {
        {from->x + 30 - form_.x, from->y + 20 - form_.y}, {10, 150}, {10, 90}, {150, 90}, {240, 90}, {250, 100},
        {300, 100}, {236, 86}};
    ASSERT_TRUE(Glide(path, 6));
    // A hand rests before it lets go: the form has answered the last move.
    const std::string effects = c.offered == "move" ? "2" : "3";
    ASSERT_TRUE(show.WaitForLine("event Drop.OLEDragOver DataObject " + effects + " 1 0 34 24 2", kPatience))
        << show.Out();
    ASSERT_TRUE(X().Button(1, false));
    ASSERT_TRUE(WaitUntil(
        [&] {
          source.Pump();
          return !Lines(source, "dropped ").empty();
        },
        kPatience))
        << source.Out();
    EXPECT_EQ(Lines(source, "dropped "), (std::vector<std::string>{c.answered})) << show.Out();
    // The drop's effects are those offered (nothing handles it to choose
    // one), at Drop's (34, 24): 36, 26 from its corner, inside its border.
    const std::string drop = "event Drop.OLEDragDrop DataObject " + effects + " ";
    EXPECT_TRUE(WaitUntil(
        [&] {
          show.Pump();
          const std::vector<std::string> all = show.Lines();
          return std::any_of(all.begin() + static_cast<long>(before), all.end(), [&](const std::string& l) {
            return l.rfind(drop, 0) == 0 && l.size() > 6 && l.substr(l.size() - 6) == " 34 24";
          });
        },
        kPatience))
        << show.Out();
    // Drop: entered (0), moved over (2), left (1), entered again, moved over, the drop and its data.
    std::vector<std::string> states, data;
    bool dropped = false;
    const std::vector<std::string> lines = show.Lines();
    for (size_t i = before; i < lines.size(); ++i) {
      const std::string& l = lines[i];
      EXPECT_EQ(l.find("event Plain.OLE"), std::string::npos) << l;
      if (l.rfind("event Drop.OLEDragOver ", 0) == 0) {
        EXPECT_FALSE(dropped) << l;
        const std::string state = l.substr(l.rfind(' ') + 1);
        if (states.empty() || states.back() != state || state != "2") states.push_back(state);
      } else if (l.rfind("event Drop.OLEDragDrop ", 0) == 0) {
        dropped = true;
        states.push_back("drop");
      } else if (dropped && l.rfind("data ", 0) == 0) {
        data.push_back(l.substr(5));
      } else if (dropped && l.rfind("event ", 0) == 0) {
        dropped = false;  // the drop's data ends with the next event
      }
    }
    EXPECT_EQ(states, (std::vector<std::string>{"0", "2", "1", "0", "2", "drop"})) << show.Out();
    EXPECT_EQ(data, (std::vector<std::string>{"15 " + files[0], "15 " + files[1], "1 " + text})) << show.Out();
    source.Stop();
  }
}

// At twice the density a drag is on the form pixel that holds it as well:
// the screen pixel just left of Drop's edge is the background, the next one
// Drop's first (its border, X = -2).
TEST_F(InputTest, AtTwiceTheDensityADragEntersTheControlAtItsEdge) {
  ChildProcess& show = Show(
      "form 320 200\n"
      "add xpPicture Drop 200 60 80 60\n"
      "Drop.OLEDropMode = 1\n",
      {{"QT_SCALE_FACTOR", "2"}});
  ASSERT_NE(form_.id, 0u);
  ASSERT_EQ(form_.width, 640);
  ChildProcess& source = Start("source", {OMBRIX_REALX_DRAG_SOURCE, "copy", "text"});
  const auto from = X().WaitForWindow("Drag source", &source);
  ASSERT_TRUE(from) << source.Out();
  ASSERT_TRUE(source.WaitForLine("ready", kPatience));
  ASSERT_TRUE(X().MovePointer(from->x + 30, from->y + 20));
  ASSERT_TRUE(X().Button(1, true));
  // Screen pixels of the form: round Drop to the background on its left, then
  // one pixel short of it (399 is the right half of form pixel 199), then its
  // first column.
  const std::vector<std::pair<int32_t, int32_t>> path = {
      {from->x + 30 - form_.x, from->y + 20 - form_.y}, {380, 420}, {380, 181}, {399, 181}};
  ASSERT_TRUE(Glide(path, 12));
  std::this_thread::sleep_for(300ms);  // a rest one pixel short of the edge
  ASSERT_TRUE(MoveTo(400, 200));
  ASSERT_TRUE(show.WaitForLine("event Drop.OLEDragOver DataObject 1 1 0 -2 38 0", kPatience)) << show.Out();
  ASSERT_TRUE(MoveTo(421, 201));
  ASSERT_TRUE(show.WaitForLine("event Drop.OLEDragOver DataObject 1 1 0 8 38 2", kPatience)) << show.Out();
  ASSERT_TRUE(X().Button(1, false));
  ASSERT_TRUE(source.WaitForLine("dropped copy", kPatience)) << source.Out();
  // Nothing reached Drop before its edge: the enter at the edge was its first event.
  std::vector<std::string> drops;
  for (const std::string& l : Lines(show, "event Drop.OLEDrag")) drops.push_back(l);
  ASSERT_FALSE(drops.empty());
  EXPECT_EQ(drops.front(), "Over DataObject 1 1 0 -2 38 0") << show.Out();
}
#endif

// ---- fast click series -------------------------------------------------------

// Presses 60 ms apart pair up: the first of a pair is a press (MouseDown,
// MouseUp, Click), the second a double click, which the control has no
// event for (only its MouseUp shows); the press after a pair begins a new
// one. The last press of a series is held until the pressed picture shows.
// Presses far apart are all ordinary presses.
TEST_F(InputTest, FastClicksPairUpIntoAPressAndADoubleClickAndTheNextPressIsAnOrdinaryOne) {
  ChildProcess& show = Show(kPicturesForm);
  ASSERT_NE(form_.id, 0u);
  ASSERT_TRUE(Enter(show, "P1", kP1X + 20, kP1Y + 12)) << show.Out();
  ASSERT_TRUE(WaitUntil([&] { return Pixel(kP1X + kFaceX, kP1Y + kFaceY) == kOverFace; }, kPatience));
  const std::string at = std::to_string(pointer_.first - kP1X) + " " + std::to_string(pointer_.second - kP1Y);
  const std::string down = "P1.MouseDown 1 0 " + at, up = "P1.MouseUp 1 0 " + at;
  struct Case {
    int presses;
    std::chrono::milliseconds apart;
    bool pairs;
  } cases[] = {{2, 60ms, true}, {3, 60ms, true}, {4, 60ms, true}, {5, 60ms, true}, {3, 900ms, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.presses << " presses " << c.apart.count() << " ms apart");
    // Well past the double-click time since the last press.
    std::this_thread::sleep_for(1s);
    show.Pump();
    const size_t before = Events(show).size();
    std::vector<std::string> expected;
    for (int i = 0; i < c.presses; ++i) {
      if (i > 0) std::this_thread::sleep_for(c.apart);
      ASSERT_TRUE(X().Button(1, true));
      const bool ordinary = !c.pairs || i % 2 == 0;
      if (i == c.presses - 1 && ordinary) {
        EXPECT_TRUE(WaitUntil([&] { return Pixel(kP1X + kFaceX, kP1Y + kFaceY) == kDownFace; }, kPatience))
            << "press " << i + 1 << " shows no pressed picture";
      }
      ASSERT_TRUE(X().Button(1, false));
      if (ordinary) expected.insert(expected.end(), {down, up, "P1.Click"});
      else expected.push_back(up);
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
          show.Pump();
          const std::vector<std::string> e = Events(show);
          return static_cast<int>(std::count(e.begin() + static_cast<long>(before), e.end(), up)) >= c.presses;
        },
        kPatience))
        << show.Out();
    const std::vector<std::string> e = Events(show);
    EXPECT_EQ(std::vector<std::string>(e.begin() + static_cast<long>(before), e.end()), expected);
  }
}

// ---- the edges of a control at twice the density ------------------------------

// At Qt's scale factor 2 each form pixel is a 2 x 2 block of screen pixels;
// the pointer is on the form pixel whose block holds it. P1 (48 x 32 at
// 40, 20, the cross pointer) covers the screen pixels 80-175 and 40-103.
// Each pair of screen pixels lies either side of one edge; the other
// coordinate is the second pixel of a block, which counts as its first.
TEST_F(InputTest, AtTwiceTheDensityThePointerIsOnTheFormPixelThatHoldsIt) {
  ChildProcess& show = Show(
      "form 320 200\n"
      "add xpPicture P1 40 20 48 32\n"
      "P1.BorderStyle = 0\n"
      "P1.BackColor = &HFF&\n"
      "P1.MousePointer = 2\n",
      {{"QT_SCALE_FACTOR", "2"}});
  ASSERT_NE(form_.id, 0u);
  ASSERT_EQ(form_.width, 640);
  // The pointer's shapes over the background and over P1.
  ASSERT_TRUE(MoveTo(200, 300));
  std::this_thread::sleep_for(300ms);
  const auto plain = X().PointerShape();
  ASSERT_TRUE(plain) << "no XFixes";
  ASSERT_TRUE(Enter(show, "P1", 128, 72, 2)) << show.Out();
  ASSERT_TRUE(WaitUntil([&] { return X().PointerShape()->serial != plain->serial; }, kPatience)) << "no cross over P1";
  const unsigned long cross = X().PointerShape()->serial;

  struct Case {
    const char* edge;
    int32_t outX, outY, inX, inY;  // screen pixels, from the form's corner
    int32_t x, y;                   // where the inside one is on P1
  } cases[] = {
      {"left", 79, 73, 80, 73, 0, 16},
      {"right", 176, 73, 175, 73, 47, 16},
      {"top", 129, 39, 129, 40, 24, 0},
      {"bottom", 129, 104, 129, 103, 24, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    show.Pump();
    const size_t before = Lines(show, "event P1.MouseMove ").size();
    ASSERT_TRUE(MoveTo(c.outX, c.outY));
    EXPECT_TRUE(WaitUntil([&] { return X().PointerShape()->serial == plain->serial; }, kPatience))
        << "the cross outside P1";
    ASSERT_TRUE(MoveTo(c.inX, c.inY));
    EXPECT_TRUE(WaitUntil([&] { return X().PointerShape()->serial == cross; }, kPatience)) << "no cross inside P1";
    const std::string inside = "0 0 " + std::to_string(c.x) + " " + std::to_string(c.y);
    EXPECT_TRUE(WaitUntil(
        [&] {
          show.Pump();
          const std::vector<std::string> m = Lines(show, "event P1.MouseMove ");
          return m.size() > before && m.back() == inside;
        },
        kPatience));
    // The move outside raised nothing: the inside one is the only move since.
    const std::vector<std::string> m = Lines(show, "event P1.MouseMove ");
    EXPECT_EQ(std::vector<std::string>(m.begin() + static_cast<long>(before), m.end()),
              std::vector<std::string>{inside})
        << show.Out();
  }
}

}  // namespace
}  // namespace realx
