// SPDX-License-Identifier: MIT
// Real Qt Designer with the plugin of this build on a real X server, driven
// through XTest as a form designer drives it: the control on a form, its
// Picture set through the task menu's "Load PNG...", a setting chosen by
// name, the form saved, the About box, the preview running; the saved file
// then shown by a program that loads it with QUiLoader.
#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "RealXTest.h"

namespace realx {
namespace {

using xp::test::ChildProcess;

#ifdef OMBRIX_REALX_DESIGNER
// A form with one empty control filled with a colour found nowhere else.
constexpr uint32_t kMarker = 0xFF00FE;
constexpr const char* kForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>Form</class>
 <widget class="QWidget" name="Form">
  <property name="geometry"><rect><x>0</x><y>0</y><width>260</width><height>170</height></rect></property>
  <widget class="ombrix::PictureWidget" name="xpPicture1">
   <property name="geometry"><rect><x>30</x><y>30</y><width>120</width><height>80</height></rect></property>
   <property name="BackColor"><color><red>255</red><green>0</green><blue>254</blue></color></property>
  </widget>
 </widget>
 <customwidgets>
  <customwidget>
   <class>ombrix::PictureWidget</class>
   <extends>QWidget</extends>
   <header>xpPicture/widgets/PictureWidget.h</header>
  </customwidget>
 </customwidgets>
</ui>
)";

class DesignerTest : public RealXTest {
 protected:
  // Where the screen shows `rgb`: the bounding box of its pixels.
  std::optional<std::array<int32_t, 4>> Find(uint32_t rgb) {
    const xp::platform::Surface s = X().Grab();
    int32_t x0 = s.width, y0 = s.height, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < s.height; ++y)
      for (int32_t x = 0; x < s.width; ++x)
        if ((s.Row(y)[x] & 0xFFFFFF) == rgb) {
          x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    if (x1 < 0) return std::nullopt;
    return std::array<int32_t, 4>{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
  }
  void Click(int32_t x, int32_t y, int button = 1) {
    X().MovePointer(x, y);
    X().Button(button, true);
    X().Button(button, false);
  }
  // The last top-level window that `is` picks, once there is one.
  std::optional<TopWindow> WaitFor(const std::function<bool(const TopWindow&)>& is, ChildProcess& program) {
    std::optional<TopWindow> found;
    X().WaitForWindows(
        [&](const std::vector<TopWindow>& ws) {
          for (const TopWindow& w : ws)
            if (is(w)) found = w;
          return found.has_value();
        },
        &program);
    return found;
  }
  // Clicks until a window that `is` picks shows (a click may be taken as
  // the second of a double click, or only end an editor), a few times.
  // Each click gets long enough to show its window on a loaded machine: a
  // click sent while the window is still on its way would close it again.
  std::optional<TopWindow> ClickUntil(int32_t x, int32_t y, int button, const std::function<bool(const TopWindow&)>& is) {
    std::optional<TopWindow> found;
    auto look = [&] {
      for (const TopWindow& w : X().Windows())
        if (is(w)) found = w;
      return found.has_value();
    };
    for (int attempt = 0; attempt < 6 && !look(); ++attempt) {
      Click(x, y, button);
      WaitUntil(look, 6s);
    }
    return found;
  }
  void Pause(std::chrono::milliseconds ms) { WaitUntil([] { return false; }, ms); }
  std::string Titles() {
    std::ostringstream out;
    for (const TopWindow& w : X().Windows())
      out << "[" << w.title << " " << w.x << "," << w.y << " " << w.width << "x" << w.height
          << (w.overrideRedirect ? " popup" : "") << "] ";
    return out.str();
  }
};

TEST_F(DesignerTest, PlaceThePictureThroughLoadPngSaveAndShowTheSavedForm) {
  const std::filesystem::path form = Dir() / "form.ui";
  std::ofstream(form) << kForm;
  std::filesystem::copy_file(OMBRIX_REALX_FORMS "/over.png", Dir() / "over.png");
  ChildProcess& designer =
      Start("designer", {OMBRIX_REALX_DESIGNER, "-geometry", "1024x768+0+0", form.string()},
            {{"HOME", Dir().string()}, {"XDG_CONFIG_HOME", (Dir() / "config").string()},
             {"QT_PLUGIN_PATH", std::filesystem::path(OMBRIX_REALX_DESIGNER_PLUGINS).parent_path().string()},
             {"LD_PRELOAD", *OMBRIX_REALX_PRELOAD ? std::optional<std::string>(OMBRIX_REALX_PRELOAD) : std::nullopt},
             {"ASAN_OPTIONS", "detect_leaks=0"}});
  ASSERT_TRUE(WaitUntil([&] { return designer.Pump(), Find(kMarker).has_value() || designer.Exited(); }, kPatience))
      << Titles();
  Pause(1500ms);
  const auto box = *Find(kMarker);
  // The task menu of the control: its two entries come first.
  Click(box[0] + box[2] / 2, box[1] + box[3] / 2, 3);
  const auto menu = WaitFor([](const TopWindow& w) { return w.overrideRedirect && w.height > 100; }, designer);
  ASSERT_TRUE(menu) << Titles();
  Pause(500ms);
  const int32_t left = std::max(0, box[0] - 40), top = std::max(0, box[1] - 40);
  Keep("designer-task-menu", left, top, menu->x + menu->width + 20 - left, menu->y + 110 - top);
  Click(menu->x + 50, menu->y + 11);  // "Load PNG..."
  const auto dialog = WaitFor([](const TopWindow& w) { return w.title.rfind("Load PNG", 0) == 0; }, designer);
  ASSERT_TRUE(dialog) << Titles();
  Pause(800ms);
  X().MovePointer(dialog->x + dialog->width / 2, dialog->y + dialog->height / 2);
  ASSERT_TRUE(X().Type((Dir() / "over.png").string() + "\n"));
  // The picture on the canvas: green where the PNG is, the mask colour where it is see-through.
  ASSERT_TRUE(WaitUntil([&] { return designer.Pump(), Find(0x00FF00).has_value(); }, kPatience)) << Titles();
  Pause(800ms);
  // Saved into the file it was opened from.
  // The tool bar's "Save", and the file read until it holds `text`.
  std::string saved;
  auto saveUntil = [&](const std::string& text) {
    Click(95, 37);
    return WaitUntil(
        [&] {
          designer.Pump();
          saved = xp::test::Slurp(form);
          return saved.find(text) != std::string::npos;
        },
        kPatience);
  };
  ASSERT_TRUE(saveUntil("name=\"Picture\"")) << saved;
  // The property editor alone on the right: the resource browser and the
  // object inspector closed.
  Click(1016, 526);
  Pause(300ms);
  Click(1016, 67);
  Pause(500ms);
  Click(1016, 418);  // the action editor
  Pause(500ms);
  Click(1016, 418);  // the signal and slot editor
  Pause(800ms);
  Click(778, 162);  // QObject's group folded
  Pause(300ms);
  Click(778, 180);  // QWidget's group folded
  Pause(300ms);
  // The dock widened: its splitter dragged to the left. The splitter
  // follows the pointer on a timer, so a release that comes in the same
  // batch as the moves (a loaded machine) may end the drag where it began:
  // the button is held at the end, and the drag tried again while the spot
  // left of the dock still shows the empty work area.
  auto screenAt = [&](int32_t x, int32_t y) { return X().Grab(x, y, 1, 1).Row(0)[0] & 0xFFFFFF; };
  const uint32_t workArea = screenAt(600, 300);
  auto widened = [&] { return screenAt(600, 300) != workArea; };
  for (int attempt = 0; attempt < 4 && !widened(); ++attempt) {
    X().MovePointer(765, 400);
    Pause(300ms);
    X().Button(1, true);
    Pause(300ms);
    for (int x = 760; x >= 470; x -= 10) {
      X().MovePointer(x, 400);
      Pause(20ms);
    }
    Pause(800ms);
    X().Button(1, false);
    WaitUntil(widened, 8s);
  }
  ASSERT_TRUE(widened()) << Titles();
  Pause(800ms);
  Keep("designer-property-editor", 0, 0, X().Width(), X().Height());
  // BorderStyle chosen by name from its list: a click on its value starts
  // the editor, the next opens the list (tried again while no list shows,
  // as two clicks close together are a double click).
  const auto list = ClickUntil(890, 472, 1, [](const TopWindow& w) { return w.overrideRedirect; });
  ASSERT_TRUE(list) << Titles();
  Pause(500ms);
  Keep("designer-enum-list", 612, 380, 412, std::max(140, list->y + list->height + 10 - 380));
  Click(list->x + 40, list->y + 10);  // cKeiner, the first
  Pause(500ms);
  ASSERT_TRUE(saveUntil("ombrix::PictureWidget::cKeiner")) << saved;  // saved again
  // The file holds the picture as Designer stores a file, the setting by name.
  const size_t picture = saved.find("name=\"Picture\"");
  ASSERT_NE(picture, std::string::npos) << saved;
  EXPECT_NE(saved.find("<pixmap>over.png</pixmap>", picture), std::string::npos) << saved;
  EXPECT_NE(saved.find("<enum>ombrix::PictureWidget::cKeiner</enum>"), std::string::npos) << saved;
  // "About xpPicture...": the control's About box, which a click on its
  // background closes.
  // (The marker colour is now also in the property editor's colour swatch;
  // the first click may only end the property editor's editing.)
  const auto menu2 = ClickUntil(box[0] + box[2] / 2, box[1] + box[3] / 2, 3,
                                [](const TopWindow& w) { return w.overrideRedirect && w.height > 100; });
  ASSERT_TRUE(menu2) << Titles();
  Pause(500ms);
  Click(menu2->x + 50, menu2->y + 33);
  const auto about = WaitFor([](const TopWindow& w) { return w.title.rfind("Ombrix About", 0) == 0; }, designer);
  ASSERT_TRUE(about) << Titles();
  Pause(500ms);
  Click(about->x + about->width - 60, about->y + about->height / 2);
  EXPECT_TRUE(X().WaitForWindows(
      [](const std::vector<TopWindow>& ws) {
        return std::none_of(ws.begin(), ws.end(), [](const TopWindow& w) { return w.title.rfind("Ombrix About", 0) == 0; });
      },
      &designer))
      << Titles();
  // Form > Preview...: the form running. The control has no PictureOver,
  // so with the pointer over it only its back colour shows, and its picture
  // again once the pointer has gone (on the canvas, hovering changes nothing).
  const auto formMenu = ClickUntil(98, 8, 1, [](const TopWindow& w) { return w.overrideRedirect && w.height > 100; });
  ASSERT_TRUE(formMenu) << Titles();
  Pause(500ms);
  Click(formMenu->x + 56, formMenu->y + 232);  // "Preview..."
  const auto preview =
      WaitFor([](const TopWindow& w) { return !w.overrideRedirect && w.title != "Qt Designer"; }, designer);
  ASSERT_TRUE(preview) << Titles();
  std::optional<std::pair<int32_t, int32_t>> green;
  ASSERT_TRUE(WaitUntil(
      [&] {
        const xp::platform::Surface s = X().Grab(preview->x, preview->y, preview->width, preview->height);
        for (int32_t y = 0; y < s.height && !green; ++y)
          for (int32_t x = 0; x < s.width && !green; ++x)
            if ((s.Row(y)[x] & 0xFFFFFF) == 0x00FF00) green = {preview->x + x + 5, preview->y + y + 5};
        return green.has_value();
      },
      kPatience))
      << Titles();
  auto at = [&] { return X().Grab(green->first, green->second, 1, 1).Row(0)[0] & 0xFFFFFF; };
  int step = 0;
  EXPECT_TRUE(WaitUntil(
      [&] {
        X().MovePointer(green->first + (step++ & 1), green->second);
        return at() == kMarker;
      },
      kPatience))
      << std::hex << at();
  X().MovePointer(preview->x + preview->width + 100, preview->y + preview->height + 100);
  EXPECT_TRUE(WaitUntil([&] { return at() == 0x00FF00; }, kPatience)) << std::hex << at();
  X().Close(preview->id);
  ASSERT_TRUE(X().WaitForWindows(
      [&](const std::vector<TopWindow>& ws) {
        return std::none_of(ws.begin(), ws.end(), [&](const TopWindow& w) { return w.id == preview->id; });
      },
      &designer));
  // Designer closed as from its title bar: nothing left to save, so it ends.
  for (const TopWindow& w : X().Windows())
    if (w.title.find("Qt Designer") != std::string::npos && !w.overrideRedirect) X().Close(w.id);
  EXPECT_TRUE(designer.WaitForExit(kPatience).has_value()) << Titles();

  // A program that loads the saved form with QUiLoader shows the picture, in run mode.
  ChildProcess& viewer = Start("viewer", {OMBRIX_REALX_UI_VIEWER, form.string(), OMBRIX_REALX_DESIGNER_PLUGINS});
  int32_t x = 0, y = 0, w = 0, h = 0, userMode = 0;
  ASSERT_TRUE(WaitUntil(
      [&] {
        viewer.Pump();
        for (const std::string& l : viewer.Lines()) {
          std::istringstream in(l);
          std::string word, name;
          if (in >> word >> name >> x >> y >> w >> h >> userMode && word == "control") return true;
        }
        return viewer.Exited();
      },
      kPatience))
      << viewer.Out();
  EXPECT_EQ(userMode, 1);
  EXPECT_EQ(std::make_pair(w, h), std::make_pair(120, 80));
  auto pixel = [&](int dx, int dy) { return X().Grab(x + dx, y + dy, 1, 1).Row(0)[0] & 0xFFFFFF; };
  EXPECT_TRUE(WaitUntil([&] { return pixel(5, 5) == 0x00FF00; }, kPatience)) << std::hex << pixel(5, 5);
  EXPECT_EQ(pixel(30, 5), 0xFF00FFu);  // see-through in the PNG: the mask colour
  EXPECT_EQ(pixel(80, 40), kMarker);   // beside the picture: the back colour
}
#endif

}  // namespace
}  // namespace realx
