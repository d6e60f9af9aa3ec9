// A screen reader's view on a real X server: a private D-Bus session with the
// accessibility bus (at-spi2-core), the programs' controls read and pressed
// through AT-SPI by a small client (tests/realx/atspi/client.py).
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "../common/TestCommand.h"
#include "RealXTest.h"

namespace realx {
namespace {

using xp::test::ChildProcess;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

const std::string kClient = OMBRIX_SOURCE_DIR "/tests/realx/atspi/client.py";
const std::string kOmbrix = OMBRIX_BINARY_DIR "/bin/ombrix";
const std::string kPython = "/usr/bin/python3";

class ReaderTest : public RealXTest {
 protected:
  void SetUp() override {
    RealXTest::SetUp();
    if (HasFatalFailure()) return;
    // The session bus of this test alone; the accessibility bus starts on it when first asked for.
    ChildProcess& bus = Start("dbus", {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"});
    ASSERT_TRUE(WaitUntil(
        [&] {
          bus.Pump();
          return !bus.Lines().empty() || bus.Exited();
        },
        kPatience))
        << "dbus-daemon gave no address";
    ASSERT_FALSE(bus.Lines().empty()) << "dbus-daemon ended";
    const std::filesystem::path run = Dir() / "run";
    std::filesystem::create_directories(run);
    ::chmod(run.c_str(), 0700);
    // Qt's bridge asks the bus whether a reader runs; this stands for one.
    env_ = {{"DBUS_SESSION_BUS_ADDRESS", bus.Lines().front()},
            {"XDG_RUNTIME_DIR", run.string()},
            {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
            {"NO_AT_BRIDGE", std::nullopt}};
  }

  // The client's output for a command, once it has ended with status 0.
  std::string Client(const std::string& name, std::vector<std::string> args) {
    args.insert(args.begin(), {kPython, kClient});
    ChildProcess& c = Start(name, args, env_);
    const std::optional<int> status = c.WaitForExit(kPatience + kPatience);
    c.Pump();
    EXPECT_EQ(status, 0) << name << ": " << c.Out() << xp::test::Slurp(Dir() / (name + ".err"));
    return c.Out();
  }

  static bool HasLine(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (l.find_first_not_of(' ') != std::string::npos && l.substr(l.find_first_not_of(' ')) == line) return true;
    return false;
  }

  // The lines of a program's output that begin with `prefix`.
  static std::vector<std::string> LinesFrom(ChildProcess& p, const std::string& prefix) {
    p.Pump();
    std::vector<std::string> out;
    for (const std::string& l : p.Lines())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  // The lines of `tree` that begin (after their indent) with `start`.
  static std::vector<std::string> TreeLines(const std::string& tree, const std::string& start) {
    std::vector<std::string> out;
    std::istringstream in(tree);
    for (std::string l; std::getline(in, l);) {
      const size_t from = l.find_first_not_of(' ');
      if (from != std::string::npos && l.compare(from, start.size(), start) == 0) out.push_back(l.substr(from));
    }
    return out;
  }

  Env env_;
};

// `ombrix show` of the tour's form (examples/tour.txt saves it): every
// control a button named by its tooltip or its name, in its place on the
// screen; the reader presses Play and the form prints the click's events.
TEST_F(ReaderTest, TheToursFormInOmbrixShowIsWalkedHitTestedAndPressed) {
  if (!OMBRIX_REALX_SHOW) GTEST_SKIP() << "ombrix is built without a desktop backend (-DOMBRIX_QT=OFF)";
  std::filesystem::create_directory_symlink(OMBRIX_SOURCE_DIR "/examples", Dir() / "examples");
  const auto tour = xp::test::RunCommand("cd '" + Dir().string() + "' && '" + kOmbrix +
                                         "' script examples/tour.txt >tour.out 2>tour.err");
  ASSERT_EQ(tour.code, 0) << xp::test::Slurp(Dir() / "tour.err");
  ChildProcess& show = Start("show", {kOmbrix, "show", "out/tour.frm"}, env_);
  const auto form = X().WaitForWindow("Form1", &show);
  ASSERT_TRUE(form) << "no window \"Form1\"";
  const std::string tree = Client("tree", {"tree", "ombrix"});
  EXPECT_EQ(TreeLines(tree, "frame "),
            std::vector<std::string>{"frame 'Form1' [enabled,sensitive,focusable,focused,showing,visible] {SetFocus} @" +
                                     std::to_string(form->x) + "," + std::to_string(form->y) + " 320x200"});
  auto at = [&](int x, int y) { return std::to_string(form->x + x) + "," + std::to_string(form->y + y); };
  const std::string state = " [enabled,sensitive,focusable,showing,visible] {Press} @";
  EXPECT_EQ(TreeLines(tree, "push button "),
            (std::vector<std::string>{"push button 'Play'" + state + at(16, 16) + " 48x32",
                                      "push button 'Sun'" + state + at(96, 12) + " 48x48",
                                      "push button 'SunKey'" + state + at(152, 12) + " 48x48",
                                      "push button 'Wide'" + state + at(16, 72) + " 120x60",
                                      "push button 'Fit'" + state + at(152, 72) + " 52x36",
                                      "push button 'Yellow'" + state + at(216, 72) + " 52x36",
                                      "push button 'Anim'" + state + at(16, 148) + " 28x28"}))
      << tree;
  // The application's description (its program) and Play's, its whole tooltip.
  EXPECT_EQ(TreeLines(tree, "description: ").size(), 2u) << tree;
  EXPECT_TRUE(HasLine(tree, "description: Play\\nstarts the clip")) << tree;
  const std::string hit = Client("at", {"at", "ombrix", std::to_string(form->x + 120), std::to_string(form->y + 36)});
  EXPECT_EQ(hit.substr(0, hit.find(" [")), "push button 'Sun'") << hit;
  EXPECT_TRUE(HasLine(Client("press", {"press", "ombrix", "Play"}), "pressed"));
  EXPECT_TRUE(show.WaitForLine("event Play.Click", kPatience)) << show.Out();
  std::vector<std::string> events;
  for (const std::string& l : LinesFrom(show, "event "))
    if (l.find(".MouseMove") == std::string::npos) events.push_back(l);
  // In the control's own scale, at its centre: what a click there raises.
  EXPECT_EQ(events, (std::vector<std::string>{"event Play.MouseDown 1 0 24 16", "event Play.MouseUp 1 0 24 16",
                                              "event Play.Click"}));
}

// The About box of `ombrix script --show`: its texts and links read, the form
// below it disabled while it is open, and its title pressed to close it.
TEST_F(ReaderTest, TheAboutBoxsTextsAndLinksAreReadAndItsTitleClosesIt) {
  if (!OMBRIX_REALX_SHOW) GTEST_SKIP() << "ombrix is built without a desktop backend (-DOMBRIX_QT=OFF)";
  xp::test::Spit(Dir() / "about.txt",
                 "form 320 200\nadd xpPicture P1 40 20 48 32\nprint \"open\"\nP1.About\nprint \"closed\"\n"
                 "P1.About\nprint \"closed again\"\n");
  ChildProcess& script = Start("script", {kOmbrix, "script", "--show", "about.txt"}, env_);
  ASSERT_TRUE(script.WaitForLine("open", kPatience)) << script.Out();
  ASSERT_TRUE(X().WaitForWindow("Ombrix About", &script));
  const std::string tree = Client("tree", {"tree", "ombrix"});
  EXPECT_EQ(TreeLines(tree, "push button 'P1'").size(), 1u) << tree;
  EXPECT_EQ(TreeLines(tree, "push button 'P1' [focusable,showing,visible]").size(), 1u) << "the form is disabled\n"
                                                                                        << tree;
  for (const std::string& line : {std::string("push button 'OmbrixPicture' "), std::string("push button 'Help' "),
                                  std::string("label 'OmbrixPicture v2.8.0' "), std::string("label 'Written by "),
                                  std::string("link 'www.ombrix.example' "), std::string("link 'info@ombrix.example' ")})
    EXPECT_EQ(TreeLines(tree, line).size(), 1u) << line << "\n" << tree;
  // A reader listens: when the box closes, the form below is enabled again
  // and the reader hears it of its control.
  ChildProcess& listener =
      Start("listen", {kPython, kClient, "listen", "ombrix", "object:state-changed:enabled 1 'P1'"}, env_);
  ASSERT_TRUE(listener.WaitForLine("listening", kPatience + kPatience)) << listener.Out();
  EXPECT_TRUE(HasLine(Client("press", {"press", "ombrix", "OmbrixPicture"}), "pressed"));
  EXPECT_TRUE(script.WaitForLine("closed", kPatience)) << script.Out();
  // The box opens again, so that the program is still there when the reader
  // asks the control's name; its title closes it too.
  EXPECT_EQ(listener.WaitForExit(kPatience + kPatience), 0)
      << listener.Out() << xp::test::Slurp(Dir() / "listen.err");
  ASSERT_TRUE(X().WaitForWindow("Ombrix About", &script));
  EXPECT_TRUE(HasLine(Client("press-again", {"press", "ombrix", "OmbrixPicture"}), "pressed"));
  EXPECT_TRUE(script.WaitForLine("closed again", kPatience)) << script.Out();
  EXPECT_EQ(script.WaitForExit(kPatience), 0);
}

#ifdef OMBRIX_REALX_WIDGETS_APP
// The Qt application with two PictureWidgets (tests/realx/widgets/app.cpp):
// both listened to, so both are buttons, named by their tooltips.
TEST_F(ReaderTest, AQtApplicationsPictureWidgetsAreButtonsAReaderFindsAndPresses) {
  ChildProcess& app = Start("widgets", {OMBRIX_REALX_WIDGETS_APP}, env_);
  const auto window = X().WaitForWindow("Widgets", &app);
  ASSERT_TRUE(window) << "no window \"Widgets\"";
  ASSERT_TRUE(WaitUntil([&] { return LinesFrom(app, "widget ").size() == 2; }, kPatience)) << app.Out();
  std::map<std::string, std::pair<int, int>> at;
  for (const std::string& l : LinesFrom(app, "widget ")) {
    std::istringstream in(l);
    std::string word, name;
    int x = 0, y = 0;
    in >> word >> name >> x >> y;
    at[name] = {window->x + x, window->y + y};
  }
  const std::string tree = Client("tree", {"tree", "realx_widgets_app"});
  for (const char* w : {"A", "B"}) {
    const std::string place = std::to_string(at[w].first) + "," + std::to_string(at[w].second) + " 48x32";
    EXPECT_TRUE(HasLine(tree, std::string("push button 'Tip of ") + w +
                                  "' [enabled,sensitive,focusable,showing,visible] {Press,SetFocus} @" + place))
        << w << "\n" << tree;
    EXPECT_TRUE(HasLine(tree, std::string("description: Tip of ") + w)) << tree;
  }
  // Hit-testing at the middle of A finds A.
  const std::string hit = Client("at", {"at", "realx_widgets_app", std::to_string(at["A"].first + 24),
                                        std::to_string(at["A"].second + 16)});
  EXPECT_EQ(hit.substr(0, hit.find(" [")), "push button 'Tip of A'") << hit;
  // A reader listens; B's click turns A off and renames it (the app does).
  // Qt's bridge sends an event kind only once a listener asked the registry
  // for it: the listener is registered before the press.
  ChildProcess& listener = Start("listen", {kPython, kClient, "listen", "realx_widgets_app",
                                            "object:property-change:accessible-name 0 'A is off'",
                                            "object:property-change:accessible-description 0 'A is off'",
                                            "object:state-changed:enabled 0 'A is off'",
                                            "object:state-changed:sensitive 0 'A is off'"},
                                 env_);
  ASSERT_TRUE(listener.WaitForLine("listening", kPatience + kPatience)) << listener.Out();
  // Press: the events of a click, in the control's order.
  const std::string pressed = Client("press", {"press", "realx_widgets_app", "Tip of B"});
  EXPECT_TRUE(HasLine(pressed, "pressed")) << pressed;
  EXPECT_TRUE(WaitUntil([&] { return LinesFrom(app, "event B.").size() >= 3; }, kPatience)) << app.Out();
  EXPECT_EQ(LinesFrom(app, "event "),
            (std::vector<std::string>{"event B.MouseDown", "event B.MouseUp", "event B.Click"}));
  // The reader heard A's new name and description and that it is off.
  EXPECT_EQ(listener.WaitForExit(kPatience + kPatience), 0)
      << listener.Out() << xp::test::Slurp(Dir() / "listen.err");
}
#endif

}  // namespace
}  // namespace realx
