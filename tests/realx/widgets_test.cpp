// SPDX-License-Identifier: MIT
// Two PictureWidgets in a Qt application's layout on a real X server: the
// real pointer (XTest) over them, their pictures read back from the screen,
// the tip and the events.
#include <algorithm>
#include <map>
#include <sstream>

#include "RealXTest.h"

namespace realx {
namespace {

using xp::test::ChildProcess;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;
constexpr uint32_t kTipBack = 0xFFFFE1;

#ifdef OMBRIX_REALX_WIDGETS_APP
class WidgetsTest : public RealXTest {
 protected:
  // The application, its window on the screen and where its widgets are.
  ChildProcess& Run() {
    ChildProcess& app = Start("widgets", {OMBRIX_REALX_WIDGETS_APP});
    const auto window = X().WaitForWindow("Widgets", &app);
    EXPECT_TRUE(window) << "no window \"Widgets\"";
    if (window) window_ = *window;
    EXPECT_TRUE(WaitUntil(
        [&] {
          app.Pump();
          return app.Lines().size() >= 2;
        },
        kPatience));
    for (const std::string& l : app.Lines()) {
      std::istringstream in(l);
      std::string word, name;
      int x = 0, y = 0;
      if (in >> word >> name >> x >> y && word == "widget") at_[name] = {window_.x + x, window_.y + y};
    }
    EXPECT_EQ(at_.size(), 2u) << app.Out();
    return app;
  }
  uint32_t Pixel(const std::string& w, int dx, int dy) {
    return X().Grab(at_[w].first + dx, at_[w].second + dy, 1, 1).Row(0)[0];
  }
  bool WaitForPixel(const std::string& w, uint32_t rgb) {
    if (WaitUntil([&] { return Pixel(w, 24, 16) == rgb; }, kPatience)) return true;
    Snap("pixel");
    ADD_FAILURE() << w << " shows " << std::hex << Pixel(w, 24, 16) << ", not " << rgb;
    return false;
  }
  // Onto the widget as a hand moves, a pixel to and fro, until it is entered.
  bool Enter(ChildProcess& app, const std::string& w) {
    int step = 0;
    return WaitUntil(
        [&] {
          app.Pump();
          if (app.HasLine("event " + w + ".MouseEnter")) return true;
          X().MovePointer(at_[w].first + 20 + (step++ & 1), at_[w].second + 12);
          return false;
        },
        kPatience, 50ms);
  }
  static std::vector<std::string> Events(const ChildProcess& app) {
    std::vector<std::string> e;
    for (const std::string& l : app.Lines())
      if (l.rfind("event ", 0) == 0) e.push_back(l.substr(6));
    return e;
  }

  TopWindow window_;
  std::map<std::string, std::pair<int32_t, int32_t>> at_;
};

TEST_F(WidgetsTest, TwoWidgetsInALayoutAnswerTheRealPointer) {
  ChildProcess& app = Run();
  ASSERT_EQ(at_.size(), 2u);
  // The control's pixels inside the application's own window.
  ASSERT_TRUE(WaitForPixel("A", kRed));
  ASSERT_TRUE(WaitForPixel("B", kBlue));
  for (const TopWindow& w : X().Windows()) EXPECT_EQ(w.id, window_.id) << "a window of its own: " << w.title;

  ASSERT_TRUE(Enter(app, "A")) << app.Out();
  EXPECT_TRUE(WaitForPixel("A", kGreen));
  // Resting there: the tip, a popup of the control.
  std::optional<TopWindow> tip;
  EXPECT_TRUE(X().WaitForWindows(
      [&](const std::vector<TopWindow>& all) {
        for (const TopWindow& w : all)
          if (w.id != window_.id && X().Grab(w.x + 1, w.y + 1, 1, 1).Row(0)[0] == kTipBack) tip = w;
        return tip.has_value();
      },
      &app));
  if (tip) {
    EXPECT_TRUE(tip->overrideRedirect);
    EXPECT_GT(tip->y, at_["A"].second + 12);  // below the pointer
  }
  ASSERT_TRUE(X().Button(1, true));
  ASSERT_TRUE(X().Button(1, false));
  EXPECT_TRUE(app.WaitForLine("event A.Click", kPatience)) << app.Out();

  // Over to B: A is left, B entered.
  ASSERT_TRUE(Enter(app, "B")) << app.Out();
  EXPECT_TRUE(WaitForPixel("B", kYellow));
  EXPECT_TRUE(app.WaitForLine("event A.MouseLeave", kPatience)) << app.Out();
  EXPECT_TRUE(WaitForPixel("A", kRed));
  const std::vector<std::string> events = Events(app);
  const std::vector<std::string> a(events.begin(), std::find(events.begin(), events.end(), "B.MouseEnter"));
  EXPECT_EQ(a, (std::vector<std::string>{"A.MouseEnter", "A.MouseDown", "A.MouseUp", "A.Click", "A.MouseLeave"}));
  EXPECT_TRUE(app.HasLine("event B.MouseEnter"));
  Keep("widgets", window_.x, window_.y, window_.width, window_.height);
}
#endif

}  // namespace
}  // namespace realx
