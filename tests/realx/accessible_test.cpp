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

  Env env_;
};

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
  std::cerr << tree;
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
  // Press: the events of a click, in the control's order.
  const std::string pressed = Client("press", {"press", "realx_widgets_app", "Tip of B"});
  EXPECT_TRUE(HasLine(pressed, "pressed")) << pressed;
  EXPECT_TRUE(WaitUntil([&] { return LinesFrom(app, "event B.").size() >= 3; }, kPatience)) << app.Out();
  EXPECT_EQ(LinesFrom(app, "event "),
            (std::vector<std::string>{"event B.MouseDown", "event B.MouseUp", "event B.Click"}));
}
#endif

}  // namespace
}  // namespace realx
