/*
 * Shows the about box on a headless desktop, sends it clicks, keys and window messages, and checks
 * what it draws, closes and starts. The programs it would start are replaced by recorders that
 * write their arguments and working folder to files in the scratch folder, so a test reaps the
 * children before it reads a record. Without a modal driver ShowPlixAbout hands back the open box;
 * with one it runs until the box is closed and gives null. The current box, the desktop and the
 * driver are shared state, which the fixture clears between tests.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "tests/about/Recorder.h"
#include "tests/about/ScratchTest.h"
#include "xpPicture/about/AboutPictures.h"
#include "xpPicture/about/PlixAbout.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/gdi/Font.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/os/Shell.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/tooltip/QI.h"

namespace fs = std::filesystem;
using namespace xp;
using namespace xp::platform;
using xp::test::ReadRecord;
using xp::test::WriteRecorder;

namespace {

// Gives each test a recorder for both outside programs, the link handler and the help program, and
// a freshly reset desktop.
class PlixAboutTest : public xp::test::ScratchTest {
 protected:
  PlixAboutTest() : ScratchTest("ombrix-plix-", true) {}
  void SetUp() override {
    // Goes first, as every path below is built on dir_.
    ScratchTest::SetUp();
    WriteRecorder(dir_ / "bin" / "xdg-open", dir_ / "xdg.rec");
    WriteRecorder(dir_ / "Apps" / "OmbrixHelp" / "OmbrixHelp.exe", dir_ / "help.rec");
    // The box finds its help program below this folder, as OmbrixHelp/OmbrixHelp.exe. The value
    // has no trailing separator here; the F1 test also tries one with it.
    WriteRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\Ombrix", "ApplicationsPath", (dir_ / "Apps").string());
    headless::ResetDesktop();
  }
  void TearDown() override {
    // A driver captures locals of the test body by reference, and those are gone by now, so it is
    // dropped before anything else happens.
    headless::SetModalDriver({});
    // Some tests end with the box still open. Form_Click closes it, so that the next test does not
    // start with a current box.
    if (auto a = PlixAbout::Current()) a->Form_Click();
    // Children write their records into dir_, so they are waited for before the base class tears
    // down.
    ReapShellChildren(5000);
    headless::ResetDesktop();
    ScratchTest::TearDown();
  }
  // Clicks a point of the box's client area.
  static void ClickAt(PlixAbout& a, int32_t x, int32_t y) {
    // The window rectangle is in screen coordinates. Adding a client point to its corner is right
    // only because the window has no frame: its outer size equals that of the background.
    RECT r{};
    GetWindowRect(a.GetForm().hWnd(), &r);
    headless::MovePointer(r.left + x, r.top + y);
    headless::ClickButton(headless::kLeft);
  }
  // Aims at the middle of the part, whose bounds count from the form's corner: a part from 10 to
  // 34 is clicked at 22.
  static void ClickOn(PlixAbout& a, const Control& part) {
    const RECT b = part.PixelBounds();
    ClickAt(a, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
  }
  std::vector<std::string> HelpRecord() {
    // The record is complete only once the child has ended. EXPECT is used because ASSERT cannot
    // stand in a function that returns a value.
    EXPECT_TRUE(ReapShellChildren(5000));
    return ReadRecord(dir_ / "help.rec");
  }
  // A record holds the program's own path, then its parameters, then the working folder, which is
  // the program's folder here.
  std::vector<std::string> ExpectedHelp() const {
    return {"arg:" + (dir_ / "Apps" / "OmbrixHelp" / "OmbrixHelp.exe").string(), "arg:/OmbrixPicture",
            "cwd:" + (dir_ / "Apps" / "OmbrixHelp").string()};
  }
};

TEST_F(PlixAboutTest, OpensCentredAtTheSizeOfItsBackground) {
  // Of 1024 and 1023 one leaves an odd rest beside the background, whatever its width, so both
  // whole and half pixel centres are covered; 768 and 767 do the same for the height.
  for (auto [w, h] : {std::pair{1024, 768}, std::pair{800, 600}, std::pair{1023, 767}}) {
    headless::ResetDesktop(w, h);
    auto a = ShowPlixAbout();
    ASSERT_TRUE(a);
    Form& f = a->GetForm();
    EXPECT_EQ(f.Caption(), "Ombrix About");
    EXPECT_TRUE(IsWindowVisible(f.hWnd()));
    EXPECT_TRUE(f.IsModal());
    // Form sizes are in twips, 15 to a pixel.
    EXPECT_EQ(f.Width(), about::kBackgroundWidth * 15.0);
    EXPECT_EQ(f.Height(), about::kBackgroundHeight * 15.0);
    EXPECT_EQ(a->imgBackground->Picture(), f.Picture());
    // The centre is worked out in twips, brought to a whole pixel and turned back to twips, so
    // Left stays a multiple of 15.
    EXPECT_DOUBLE_EQ(f.Left(), TwipsToPixelsX((w * 15.0 - f.Width()) / 2) * 15.0) << w;
    RECT r{};
    GetWindowRect(f.hWnd(), &r);
    // Half a pixel of tolerance, because an odd rest puts the exact centre between two pixels.
    EXPECT_NEAR(r.left, (w - about::kBackgroundWidth) / 2.0, 0.5) << w;
    EXPECT_NEAR(r.top, (h - about::kBackgroundHeight) / 2.0, 0.5) << h;
    EXPECT_EQ(r.right - r.left, about::kBackgroundWidth);
    EXPECT_EQ(r.bottom - r.top, about::kBackgroundHeight);
    // Closed here, before the next turn resets the desktop to another size.
    a->Form_Click();
  }
}

TEST_F(PlixAboutTest, TextsAndFont) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->lblKomponente->Caption(), "OmbrixPicture v2.8.0");
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 124 stands for 2024.
  const std::string year = std::to_string(local.tm_year + 1900);
  const std::string author = a->lblAutor->Caption();
  // Keeps the subtraction below from wrapping: with a caption shorter than the year, substr would
  // throw instead of failing the check.
  ASSERT_GE(author.size(), year.size());
  EXPECT_EQ(author.substr(author.size() - year.size()), year);
  EXPECT_EQ(a->lblLink[0]->Index(), 0);
  EXPECT_EQ(a->lblLink[1]->Index(), 1);
  // The links form a control array: one name, told apart by index, and Find gives the very object
  // the member holds.
  EXPECT_EQ(a->GetForm().Find("lblLink", 1), a->lblLink[1]);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // tag begins with the prefix.
  EXPECT_EQ(a->lblLink[1]->Tag().rfind("mailto:", 0), 0u);
  FontSpec spec;
  spec.family = "Tahoma";
  const FontRef font = Font::Open(spec);
  ASSERT_TRUE(font);
  // Where Tahoma is not installed, DejaVu Sans may take its place.
  EXPECT_TRUE(font->Family() == "Tahoma" || font->Family() == "DejaVu Sans") << font->Family();
}

TEST_F(PlixAboutTest, HandOverTheLinksAndTheHelpButton) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  const PictureRef hand = a->imgHand->Picture();
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->PixelWidth(), 32);
  EXPECT_EQ(hand->PixelHeight(), 32);
  // This control only carries the picture for the other parts' MouseIcon and is not itself shown.
  EXPECT_FALSE(IsTrue(a->imgHand->Visible()));
  for (Label* l : {a->lblLink[0].get(), a->lblLink[1].get()}) {
    // 99 selects the custom pointer held in MouseIcon; parts without the hand keep the default, 0.
    EXPECT_EQ(l->MousePointer(), 99);
    EXPECT_EQ(l->MouseIcon(), hand);
  }
  EXPECT_EQ(a->imgHelp->MousePointer(), 99);
  EXPECT_EQ(a->imgHelp->MouseIcon(), hand);
  EXPECT_EQ(a->imgHelp->PixelWidth(), 24);
  EXPECT_EQ(a->imgHelp->PixelHeight(), 24);
  EXPECT_EQ(a->lblKomponente->MousePointer(), 0);
  EXPECT_EQ(a->imgText1->MousePointer(), 0);

  // What lies under the pointer: the hand over a link's text and the button,
  // not beside the text or on the background.
  auto pointerAt = [&](int32_t x, int32_t y) -> int16_t {
    // The background may yield no control at all. Casting a null pointer gives null again, so both
    // casts fail and the result is 0.
    const ControlRef part = a->GetForm().WindowlessAt(x, y);
    if (auto l = std::dynamic_pointer_cast<Label>(part)) return l->MouseIcon() == hand ? l->MousePointer() : 0;
    if (auto i = std::dynamic_pointer_cast<ImageControl>(part)) return i->MouseIcon() == hand ? i->MousePointer() : 0;
    return 0;
  };
  const std::vector<const Control*> handParts{a->lblLink[0].get(), a->lblLink[1].get(), a->imgHelp.get()};
  for (const Control* part : handParts) {
    const RECT b = part->PixelBounds();
    // Two pixels inside the left edge and four past the right one: this shows that a label's
    // bounds end with its text and do not run on across the box.
    EXPECT_EQ(pointerAt(b.left + 2, (b.top + b.bottom) / 2), 99) << part->Name();
    EXPECT_EQ(pointerAt(b.right + 4, (b.top + b.bottom) / 2), 0) << part->Name();
  }
  EXPECT_EQ(pointerAt(200, 240), 0);
}

TEST_F(PlixAboutTest, ClicksThatCloseAndClicksThatDoNot) {
  struct Case {
    const char* what;
    std::function<void(PlixAbout&)> click;
    bool closes;
  };
  // The last case aims at the same point as the first, so only the mouse button differs, and the
  // right one must not close the box.
  const Case cases[] = {
      {"background", [](PlixAbout& a) { ClickAt(a, 200, 240); }, true},
      {"title", [](PlixAbout& a) { ClickOn(a, *a.imgText1); }, true},
      {"author line", [](PlixAbout& a) { ClickOn(a, *a.lblAutor); }, false},
      {"name and version", [](PlixAbout& a) { ClickOn(a, *a.lblKomponente); }, false},
      {"right button on the background", [](PlixAbout& a) {
         RECT r{};
         GetWindowRect(a.GetForm().hWnd(), &r);
         headless::MovePointer(r.left + 200, r.top + 240);
         headless::ClickButton(headless::kRight);
       }, false},
  };
  for (const auto& c : cases) {
    auto a = ShowPlixAbout();
    ASSERT_TRUE(a) << c.what;
    // Taken before the click, as the handle is needed to ask about the window after it may have
    // closed.
    const HWND h = a->GetForm().hWnd();
    c.click(*a);
    EXPECT_EQ(!IsWindowVisible(h), c.closes) << c.what;
    EXPECT_EQ(PlixAbout::Current() == nullptr, c.closes) << c.what;
    // A box that rightly stayed open is closed here, so that the next case starts without one.
    if (!c.closes) a->Form_Click();
    headless::Advance(50);  // the closed box is released after its click
  }
  EXPECT_FALSE(fs::exists(dir_ / "help.rec"));
  EXPECT_FALSE(fs::exists(dir_ / "xdg.rec"));
}

TEST_F(PlixAboutTest, F1AndTheHelpButtonStartTheHelpProgram) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  headless::PressKey(VK_F1);
  EXPECT_EQ(HelpRecord(), ExpectedHelp());
  // Removed so that the next check cannot pass on the record of the key press.
  fs::remove(dir_ / "help.rec");
  ClickOn(*a, *a->imgHelp);
  EXPECT_EQ(HelpRecord(), ExpectedHelp());
  EXPECT_TRUE(IsWindowVisible(a->GetForm().hWnd()));  // help leaves the box open

  // With a trailing separator in the store: the same program and folder.
  fs::remove(dir_ / "help.rec");
  WriteRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\Ombrix", "ApplicationsPath", (dir_ / "Apps").string() + "/");
  headless::PressKey(VK_F1);
  EXPECT_EQ(HelpRecord(), ExpectedHelp());
}

TEST_F(PlixAboutTest, OtherKeysDoNothing) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  // F2 and the numpad's divide key are the neighbours of F1 in key code (0x71 and 0x6F around
  // 0x70). Enter, Escape, Space and A follow the same rule, so Escape does not close the box.
  for (int32_t vk : {0x71, 0x0D, 0x1B, 0x20, 0x41, 0x6F}) headless::PressKey(vk);
  // Waiting first gives a wrongly started program time to leave its record; otherwise its absence
  // would prove nothing.
  EXPECT_TRUE(ReapShellChildren(5000));
  EXPECT_FALSE(fs::exists(dir_ / "help.rec"));
  EXPECT_TRUE(IsWindowVisible(a->GetForm().hWnd()));
}

TEST_F(PlixAboutTest, LinksOpenTheirTargets) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  for (int i = 0; i < 2; ++i) {
    fs::remove(dir_ / "xdg.rec");
    ClickOn(*a, *a->lblLink[i]);
    ASSERT_TRUE(ReapShellChildren(5000));
    const auto rec = ReadRecord(dir_ / "xdg.rec");
    // Stops before rec[1] is read from a record that is too short.
    ASSERT_EQ(rec.size(), 3u) << i;
    EXPECT_EQ(rec[1], "arg:" + a->lblLink[i]->Tag());
  }
  EXPECT_TRUE(IsWindowVisible(a->GetForm().hWnd()));
}

TEST_F(PlixAboutTest, MissingHelpProgramOrHandlerSaysNothing) {
  fs::remove_all(dir_ / "Apps");
  fs::remove(dir_ / "bin" / "xdg-open");
  // PATH is cut down to the emptied folder, so that a real xdg-open on the machine cannot be found
  // instead.
  setenv("PATH", (dir_ / "bin").c_str(), 1);
  MessageBoxCapture boxes;
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  headless::PressKey(VK_F1);
  ClickOn(*a, *a->imgHelp);
  ClickOn(*a, *a->lblLink[0]);
  ClickOn(*a, *a->lblLink[1]);
  // So far the stored folder pointed at nothing; from here on there is no stored folder either.
  RegDeleteTreeA(HKEY_CURRENT_USER, "SOFTWARE\\Ombrix");
  headless::PressKey(VK_F1);
  EXPECT_TRUE(ReapShellChildren(5000));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_TRUE(IsWindowVisible(a->GetForm().hWnd()));
}

TEST_F(PlixAboutTest, ModalUntilClosed) {
  int turns = 0;
  // The driver is called again and again while the box is modal. The first turn presses F1, which
  // must leave it open, the second clicks the background. The limit of 5 ends the loop if the box
  // fails to close.
  headless::SetModalDriver([&](HWND window) {
    ++turns;
    RECT r{};
    GetWindowRect(window, &r);
    if (turns == 1) {
      headless::PressKey(VK_F1);
    } else {
      headless::MovePointer(r.left + 10, r.top + 200);
      headless::ClickButton(headless::kLeft);
    }
    return turns < 5;
  });
  EXPECT_EQ(ShowPlixAbout(), nullptr);  // returned once closed
  EXPECT_EQ(turns, 2);
  EXPECT_EQ(HelpRecord(), ExpectedHelp());
  EXPECT_EQ(PlixAbout::Current(), nullptr);
}

TEST_F(PlixAboutTest, TheCloseBoxOfItsWindowClosesItLikeAClick) {
  int turns = 0;
  headless::SetModalDriver([&](HWND window) {
    ++turns;
    SendMessageA(window, WM_CLOSE, 0, 0);
    return turns < 3;
  });
  EXPECT_EQ(ShowPlixAbout(), nullptr);  // returned once closed
  // One WM_CLOSE is enough; a second turn would mean that the box had survived it.
  EXPECT_EQ(turns, 1);
  EXPECT_EQ(PlixAbout::Current(), nullptr);
}

TEST_F(PlixAboutTest, ScreenshotShowsPicturesAndTexts) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  const Surface shot = CaptureWindow(a->GetForm().hWnd());
  ASSERT_EQ(shot.width, about::kBackgroundWidth);
  ASSERT_EQ(shot.height, about::kBackgroundHeight);
  const Surface title = about::TitleSurface();
  // The title is compared pixel by pixel, since it is a picture; the texts are only counted, as
  // their shapes depend on the font found.
  for (int32_t y = 0; y < title.height; ++y)
    for (int32_t x = 0; x < title.width; ++x)
      ASSERT_EQ(shot.Row(about::kTitleTop + y)[about::kTitleLeft + x], title.Row(y)[x]) << x << "," << y;
  // Dark text where the name and version stand, blue where the links are.
  auto countIn = [&](const Control& part, auto pred) {
    int n = 0;
    const RECT b = part.PixelBounds();
    for (int32_t y = b.top; y < b.bottom; ++y)
      for (int32_t x = b.left; x < b.right; ++x) n += pred(shot.Row(y)[x]) ? 1 : 0;
    return n;
  };
  auto dark = [](uint32_t p) { return ((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80; };
  // Pixels are 0xRRGGBB: 0x0000FF passes with blue 255 and red 0, while white fails on its red.
  // Green is not looked at.
  auto blue = [](uint32_t p) { return (p & 0xFF) > 150 && ((p >> 16) & 0xFF) < 80; };
  EXPECT_GT(countIn(*a->lblKomponente, dark), 40);
  EXPECT_GT(countIn(*a->lblAutor, dark), 40);
  EXPECT_GT(countIn(*a->lblLink[0], blue), 20);
  EXPECT_GT(countIn(*a->lblLink[1], blue), 20);
  const fs::path png = dir_ / "about.png";
  EXPECT_TRUE(SaveScreenshot(a->GetForm().hWnd(), png.string()));
  EXPECT_GT(fs::file_size(png), 1000u);
}

}  // namespace

TEST_F(PlixAboutTest, TheTooltipAttachmentOpensTheBoxToo) {
  // Makes sure that the box found below was opened by About and not left from before.
  ASSERT_EQ(PlixAbout::Current(), nullptr);
  QI().About();
  auto box = PlixAbout::Current();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(IsWindowVisible(box->GetForm().hWnd()));
}

TEST_F(PlixAboutTest, AReaderReadsItsTextsAndLinksAndPressesItsButtons) {
  auto a = ShowPlixAbout();
  ASSERT_TRUE(a);
  Form& f = a->GetForm();
  struct Seen {
    std::string name;
    AccessibleRole role;
    bool pressable;
    bool operator==(const Seen&) const = default;
  };
  // Compared as a whole with the expected list, so an extra part, a missing one or a changed order
  // fails too.
  std::vector<Seen> seen;
  for (const auto& c : AccessibleControls(f)) {
    const AccessibleInfo i = c->DescribeAccessible();
    seen.push_back({i.name, i.role, i.pressable});
  }
  const int32_t year = [] {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t.tm_year + 1900;
  }();
  // The hidden helpers (the background's copy, the hand) are not shown.
  const std::vector<Seen> expected = {
      {"OmbrixPicture", AccessibleRole::PushButton, true},
      {"Help", AccessibleRole::PushButton, true},
      {about::ComponentText(), AccessibleRole::StaticText, false},
      {about::AuthorText(year), AccessibleRole::StaticText, false},
      {about::LinkText(0), AccessibleRole::Link, true},
      {about::LinkText(1), AccessibleRole::Link, true},
  };
  EXPECT_EQ(seen, expected);
  // Each part's place on the screen, and found there by position.
  RECT w{};
  GetWindowRect(f.hWnd(), &w);
  // The casts give both pointers one type, which the braced list needs.
  for (const Control* part : {static_cast<Control*>(a->imgHelp.get()), static_cast<Control*>(a->lblLink[1].get())}) {
    // Screen bounds are the part's own bounds moved by the window's corner.
    const RECT b = part->PixelBounds(), s = part->DescribeAccessible().screen;
    EXPECT_EQ(std::vector<int32_t>({s.left, s.top, s.right, s.bottom}),
              std::vector<int32_t>({w.left + b.left, w.top + b.top, w.left + b.right, w.top + b.bottom}));
    EXPECT_EQ(AccessibleControlAt(f, (s.left + s.right) / 2, (s.top + s.bottom) / 2).get(), part);
  }
  EXPECT_EQ(AccessibleControlAt(f, w.left + 2, w.top + 2), nullptr);  // the background
  // A static text has no Press; a link's opens it, the help button's starts help, the title's closes.
  EXPECT_FALSE(a->lblAutor->PressAccessible());
  ASSERT_TRUE(a->lblLink[1]->PressAccessible());
  ASSERT_TRUE(ReapShellChildren(5000));
  const auto rec = ReadRecord(dir_ / "xdg.rec");
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[1], "arg:" + a->lblLink[1]->Tag());
  ASSERT_TRUE(a->imgHelp->PressAccessible());
  EXPECT_EQ(HelpRecord(), ExpectedHelp());
  EXPECT_TRUE(a->IsLoaded());
  // Comes last because it closes the box. The form can still be asked afterwards, as a keeps the
  // box alive.
  ASSERT_TRUE(a->imgText1->PressAccessible());
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_FALSE(IsWindowVisible(f.hWnd()));
}
