// The picture control's tooltip, through `ombrix script` and on a form.
#include <unistd.h>

#include <algorithm>

#include "tests/common/ControlFixture.h"
#include "xpPicture/platform/gdi/Font.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/headless/Tooltips.h"

using namespace ctltest;

namespace {

// Colours are 0x00RRGGBB, as At() gives them, so the background 0xFFFFE1 is a light yellow.
constexpr uint32_t kFrame = 0x000000;
constexpr uint32_t kInfoBk = 0xFFFFE1;

// Runs scripts in a folder of the test's own and measures the tip from the screenshots they leave
// there.
class ScriptTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name make the folder unique, so tests run side by side do not
    // overwrite each other's shots.
    dir = std::filesystem::temp_directory_path() /
          ("tip_scenario_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // The body runs after the form and P1 exist. (40, 40) lies on P1, which starts at (20, 20).
  void Run(const std::string& body) {
    const ScriptResult r = RunScript("form 320 200\nadd xpPicture P1 20 20 120 60\n" + body, dir);
    ASSERT_EQ(r.status, 0) << r.out;
  }
  PngImage Shot(const char* name) { return ReadPng((dir / name).string()); }
  // The tip's height in a shot, from its top-left corner at (x, y): the
  // left padding column runs down to the bottom frame.
  static int32_t TipHeight(const PngImage& img, int32_t x, int32_t y) {
    // A tip is recognised by a frame pixel at its corner and a background pixel diagonally inside.
    // Without both the height is 0, which the tests read as no tip.
    if (img.At(x, y) != kFrame || img.At(x + 1, y + 1) != kInfoBk) return 0;
    // The count starts at 1 for the top frame row. With a 13-pixel line the tip is 19 high: the
    // background fills rows 1 to 17, h stops at 18, and the bottom frame makes it 19.
    int32_t h = 1;
    while (y + h < img.height && img.At(x + 1, y + h) == kInfoBk) ++h;
    // The column must end on a frame pixel inside the image. A tip cut off by the image's edge
    // counts as 0.
    return y + h < img.height && img.At(x + 1, y + h) == kFrame ? h + 1 : 0;
  }
  std::filesystem::path dir;
};

// The pointer at (40, 40): the tip's corner is 20 pixels below it.
constexpr int32_t kTipX = 40, kTipY = 60;

// The waits bracket both limits by a millisecond or more. At 499 ms there is no tip and at 600
// there is. It came up at 500, so with a delay of 2000 it is still there at 2499 and gone at 2500.
TEST_F(ScriptTipTest, TwoLinesShowAfterTheInitialDelayAndGoAfterPlixToolTipDelay) {
  Run("P1.PlixToolTip = \"First line\" & Chr(13) & Chr(10) & \"Second line\"\n"
      "P1.PlixToolTipDelay = 2000\n"
      "move 40, 40\n"
      "shot \"before.png\"\n"
      "wait 499\n"
      "shot \"early.png\"\n"
      "wait 101\n"
      "shot \"shown.png\"\n"
      "wait 1899\n"
      "shot \"still.png\"\n"
      "wait 1\n"
      "shot \"gone.png\"\n");
  const int32_t line = xp::platform::Font::Default()->LineHeight();
  EXPECT_EQ(TipHeight(Shot("before.png"), kTipX, kTipY), 0);
  EXPECT_EQ(TipHeight(Shot("early.png"), kTipX, kTipY), 0);
  EXPECT_EQ(TipHeight(Shot("shown.png"), kTipX, kTipY), 2 * line + 6);
  EXPECT_EQ(TipHeight(Shot("still.png"), kTipX, kTipY), 2 * line + 6);
  // Comparing whole pictures shows that the hidden tip leaves no pixel behind.
  const PngImage before = Shot("before.png"), gone = Shot("gone.png");
  EXPECT_EQ(gone.rgb, before.rgb);
}

TEST_F(ScriptTipTest, ALongLineWrapsAt240Pixels) {
  const std::string text = "A single long line of tooltip text that is far wider than two hundred and forty pixels";
  auto font = xp::platform::Font::Default();
  // The expected line count comes from the font itself, so the test does not depend on its
  // metrics.
  const size_t lines = font->BreakLines(text, 240).size();
  ASSERT_GE(lines, 2u);
  Run("P1.PlixToolTip = \"" + text + "\"\nmove 40, 40\nwait 600\nshot \"shown.png\"\n");
  const PngImage img = Shot("shown.png");
  EXPECT_EQ(TipHeight(img, kTipX, kTipY), static_cast<int32_t>(lines) * font->LineHeight() + 6);
  // The right frame lies within 240 pixels of text and the tip's edges.
  int32_t right = kTipX + 1;
  while (right < img.width && img.At(right, kTipY) == kFrame) ++right;
  // The scan follows the top frame row, so right - kTipX is the tip's width: at most 240 for text
  // and 6 for the edges.
  EXPECT_LE(right - kTipX, 240 + 6);
  EXPECT_GT(right - kTipX, 120);
}

TEST_F(ScriptTipTest, AnEmptyTipShowsNothing) {
  // No text is set, so waiting past the initial delay must leave the picture unchanged.
  Run("move 40, 40\nshot \"before.png\"\nwait 600\nshot \"after.png\"\n");
  EXPECT_EQ(Shot("after.png").rgb, Shot("before.png").rgb);
}

// The tooltip windows owned by a form.
std::vector<pf::HWND> TipsOf(pf::HWND form) {
  std::vector<pf::HWND> tips;
  // A tip is a top-level popup, not a child, and GetParent gives its owner. That is why the search
  // goes through the top-level windows.
  for (pf::HWND h : pf::GetTopLevelWindows())
    if (pf::GetClassNameA(h) == "tooltips_class32" && pf::GetParent(h) == form) tips.push_back(h);
  return tips;
}

TEST(ControlTip, EachControlHasItsOwnWindowWhichGoesWithIt) {
  pf::headless::ResetDesktop();
  xp::Error::App()->SetSilentError(xp::False);
  pf::MessageBoxCapture boxes;
  auto form = std::make_shared<pf::Form>("Form1");
  form->SetClientPixels(300, 200);
  form->Show();
  auto p1 = form->AddControl("xpPicture", "P1");
  auto p2 = form->AddControl("xpPicture", "P2");
  xp::rt::PutProperty(p1, "PlixToolTip", xp::rt::Variant("one"));
  xp::rt::PutProperty(p2, "PlixToolTip", xp::rt::Variant("two"));
  const std::vector<pf::HWND> tips = TipsOf(form->hWnd());
  ASSERT_EQ(tips.size(), 2u);
  std::vector<std::string> texts;
  for (pf::HWND h : tips) {
    pf::TooltipWindow* t = pf::headless::FindTooltipWindow(h);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Tools().size(), 1u);  // one tool: its control's window
    texts.push_back(t->Tools()[0].text);
    EXPECT_EQ(t->Message(pf::TTM_GETMAXTIPWIDTH, 0, 0), 240);
    // Both tools name the form's window, so the controls are told apart by their tip windows and
    // not by this handle.
    EXPECT_EQ(t->Tools()[0].hwnd, form->hWnd());
  }
  // The order in which windows are listed does not matter here.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"one", "two"}));
  // Setting the text again replaces it; no second tool.
  xp::rt::PutProperty(p1, "PlixToolTip", xp::rt::Variant("uno"));
  EXPECT_EQ(TipsOf(form->hWnd()).size(), 2u);
  // The handles in tips are plain numbers and outlive the objects. They are checked after the
  // references to both controls and the form are dropped.
  p1.reset();
  p2.reset();
  form.reset();
  for (pf::HWND h : tips) EXPECT_FALSE(pf::IsWindow(h));
  EXPECT_TRUE(boxes.Boxes().empty());
  pf::headless::ResetDesktop();
}

}  // namespace
