// What the desktop core does alike for every backend, seen on the headless
// one: pointer shapes, double clicks, closes from the window's frame, drop
// targets, and the form's Resize.
#include <gtest/gtest.h>

#include "xpPicture/platform/Framework.h"
#include "xpPicture/platform/desktop/DesktopCore.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
namespace hl = xp::platform::headless;
using Log = std::vector<std::string>;

namespace {

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::ResetDesktop();
    form = std::make_shared<Form>("frm");
    form->SetScaleMode(vbPixels);
    form->Move(100 * 15, 100 * 15, 300 * 15, 200 * 15);
    form->SetEventSink([this](Control* c, std::string_view e, xp::rt::Args a) {
      if (e == "MouseMove") return;
      log.push_back(std::string(c ? c->Name() : "frm") + "." + std::string(e));
      if (!c && e == cancelOn) a[0] = xp::rt::Variant(int16_t{1});
    });
    lbl = form->Add<Label>("lbl");
    lbl->SetPixelBounds(10, 10, 50, 40);
    pic = std::dynamic_pointer_cast<UserControl>(form->AddControl("xpPicture", "pic"));
    pic->SetPixelBounds(100, 10, 60, 40);
    form->Show();
    log.clear();
  }
  void TearDown() override { hl::ResetDesktop(); }

  FormRef form;
  std::shared_ptr<Label> lbl;
  std::shared_ptr<UserControl> pic;
  Log log;
  std::string cancelOn;
};

TEST_F(CoreTest, TheWindowUnderThePointerSetsItsShape) {
  struct Case {
    int x, y;
    int16_t labelPointer, controlPointer;
    int16_t shape;
  };
  const Case cases[] = {
      {20, 20, 2, 0, 2},    // the label's own
      {20, 20, 0, 0, 0},    // the default
      {120, 20, 0, 11, 11},  // the control's, through its see-through label
      {250, 150, 2, 11, 0},  // the bare form
  };
  for (const Case& c : cases) {
    lbl->SetMousePointer(c.labelPointer);
    pic->SetMousePointer(c.controlPointer);
    hl::MovePointer(100 + c.x, 100 + c.y);
    EXPECT_EQ(desktop::PointerShape(), c.shape) << c.x << "," << c.y;
  }
  auto icon = PictureFromSurface(Surface(4, 4, 0x00FF0000));
  lbl->SetMousePointer(99);
  lbl->SetMouseIcon(icon);
  hl::MovePointer(121, 121);
  EXPECT_EQ(desktop::PointerShape(), 99);
  EXPECT_EQ(desktop::PointerIcon(), icon);
}

TEST_F(CoreTest, ADoubleClickIsDblClickInPlaceOfTheSecondPress) {
  hl::MovePointer(120, 120);
  hl::ClickButton(hl::kLeft);
  desktop::DoubleClick();
  hl::ReleaseButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"lbl.MouseDown", "lbl.MouseUp", "lbl.Click", "lbl.DblClick", "lbl.MouseUp"}));
  // The next press is a press again.
  log.clear();
  hl::ClickButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"lbl.MouseDown", "lbl.MouseUp", "lbl.Click"}));
}

TEST_F(CoreTest, ACloseOfTheWindowUnloadsTheFormUnlessItsCodeCancels) {
  for (const char* cancel : {"QueryUnload", "Unload"}) {
    log.clear();
    cancelOn = cancel;
    SendMessageA(form->hWnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(xp::IsTrue(form->Visible())) << cancel;
  }
  EXPECT_EQ(log, (Log{"frm.QueryUnload", "frm.Unload"}));
  log.clear();
  cancelOn.clear();
  SendMessageA(form->hWnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(xp::IsTrue(form->Visible()));
  EXPECT_EQ(log, (Log{"frm.QueryUnload", "frm.Unload"}));
}

TEST_F(CoreTest, DropsAreTakenWhereOLEDropModeIsManual) {
  EXPECT_FALSE(desktop::TakesDrops(120, 120));
  lbl->SetOLEDropMode(1);
  EXPECT_TRUE(desktop::TakesDrops(120, 120));
  EXPECT_FALSE(desktop::TakesDrops(220, 120));  // the control, not yet
  pic->SetOLEDropMode(1);
  EXPECT_TRUE(desktop::TakesDrops(220, 120));  // through its see-through label
  EXPECT_FALSE(desktop::TakesDrops(350, 250));  // the bare form
  EXPECT_FALSE(desktop::TakesDrops(5, 5));      // no window at all
}

TEST_F(CoreTest, AFormThatChangesSizeHearsResize) {
  form->SetClientPixels(320, 200);
  form->SetClientPixels(320, 200);  // the same size: nothing
  form->Move(50 * 15, 50 * 15);      // moved only: nothing
  EXPECT_EQ(log, (Log{"frm.Resize"}));
}

}  // namespace
