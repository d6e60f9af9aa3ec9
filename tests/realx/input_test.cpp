// What a person's hands do to a form in `ombrix show` on a real X server:
// a drag from another program.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "../common/TestCommand.h"
#include "RealXTest.h"

namespace realx {
namespace {

using xp::test::ChildProcess;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

const std::string kOmbrix = OMBRIX_BINARY_DIR "/bin/ombrix";
const std::string kExamples = OMBRIX_SOURCE_DIR "/examples/";

class InputTest : public RealXTest {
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
    const auto form = X().WaitForWindow("Form1", &show);
    EXPECT_TRUE(form) << "no window \"Form1\"";
    if (form) form_ = *form;
    return show;
  }
  bool MoveTo(int32_t cx, int32_t cy) { return X().MovePointer(form_.x + cx, form_.y + cy); }
  // The lines of the program that begin with `prefix`, without it.
  static std::vector<std::string> Lines(const ChildProcess& p, const std::string& prefix) {
    std::vector<std::string> r;
    for (const std::string& l : p.Lines())
      if (l.rfind(prefix, 0) == 0) r.push_back(l.substr(prefix.size()));
    return r;
  }
  // The events, without the moves.
  static std::vector<std::string> Events(const ChildProcess& p) {
    std::vector<std::string> e;
    for (const std::string& l : Lines(p, "event "))
      if (l.find(".MouseMove") == std::string::npos) e.push_back(l);
    return e;
  }

  TopWindow form_;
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
    // A hand's glide: a few pixels every 15 ms, through these client points.
    const std::vector<std::pair<int32_t, int32_t>> path = {
        {from->x + 30 - form_.x, from->y + 20 - form_.y}, {10, 150}, {10, 90}, {150, 90}, {240, 90}, {250, 100},
        {300, 100}, {236, 86}};
    for (size_t i = 1; i < path.size(); ++i) {
      const auto [x0, y0] = path[i - 1];
      const auto [x1, y1] = path[i];
      const int32_t steps = std::max(1, std::max(std::abs(x1 - x0), std::abs(y1 - y0)) / 6);
      for (int32_t s = 1; s <= steps; ++s) {
        ASSERT_TRUE(MoveTo(x0 + (x1 - x0) * s / steps, y0 + (y1 - y0) * s / steps));
        std::this_thread::sleep_for(15ms);
      }
    }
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
#endif

}  // namespace
}  // namespace realx
