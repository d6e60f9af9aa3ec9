// Pointer, keys, capture and clicks through forms, user controls and
// windowless labels; modal forms; the timer component.
#include <gtest/gtest.h>

#include "Recorder.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/desktop/DesktopCore.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
using namespace desktop_test;
namespace hl = xp::platform::headless;
using Log = std::vector<std::string>;
using xp::False;
using xp::True;

namespace {

// Drives a form, a user control, a windowless label and a nested child control on a simulated
// desktop with a virtual clock, and compares the notifications they send with exact lists. The
// form's sink, the label's handler and the recorders behind both controls append to one log, so an
// expected list checks the order across all parts as well as the arguments. Pointer and key calls
// deliver their notifications before they return, and a test can read the log on the next line.
// Tests clear the log once their own preparation is done, so that a list holds the step under
// test.
class InputTest : public ::testing::Test {
 protected:
  // Form positions are in twips, 15 to a pixel, so the form covers screen pixels 100 to 399 across
  // and 100 to 299 down. The control's corner lands at 110,110, the label covers its top left 50 x
  // 40 pixels, and the child's corner is at 170,120.
  void SetUp() override {
    hl::ResetDesktop();
    form = std::make_shared<Form>("frm");
    form->SetScaleMode(vbPixels);
    form->Move(100 * 15, 100 * 15, 300 * 15, 200 * 15);
    // A null control means that the event is the form's own, which is logged under "frm".
    // quietForm is read at each event, so a test can switch it at any time.
    form->SetEventSink([this](Control* c, std::string_view e, xp::rt::Args a) {
      if (e != "MouseMove" || !quietForm) log.push_back(Entry(c ? c->Name() : "frm", e, a));
    });
    code = std::make_shared<Recorder>(log, "uc");
    uc = form->AddUserControl(code, "uc");
    uc->SetPixelBounds(10, 10, 100, 80);
    lbl = uc->Add<Label>("lbl");
    lbl->SetBackStyle(0);
    lbl->SetPixelBounds(0, 0, 50, 40);
    lbl->SetEventHandler([this](std::string_view e, xp::rt::Args a) { log.push_back(Entry("lbl", e, a)); });
    childCode = std::make_shared<Recorder>(log, "child");
    child = uc->AddUserControl(childCode, "child");
    child->SetPixelBounds(60, 10, 30, 30);
    form->Show();
    // Building and showing the parts sends notifications too; they are dropped here so that each
    // test starts with an empty log.
    log.clear();
  }
  void TearDown() override {
    form.reset();
    hl::ResetDesktop();
  }
  // Screen point of a point in the user control.
  static void At(int x, int y) { hl::MovePointer(110 + x, 110 + y); }

  // Declared first and so destroyed last: the sink, the handler and the recorders all write into
  // this log and must not outlive it.
  Log log;
  bool quietForm = false;
  FormRef form;
  std::shared_ptr<Recorder> code, childCode;
  UserControlRef uc, child;
  std::shared_ptr<Label> lbl;
};

TEST_F(InputTest, WindowlessLabelHasNoHandleAndItsParentTakesThePoint) {
  EXPECT_EQ(lbl->hWnd(), 0u);
  EXPECT_NE(child->hWnd(), 0u);
  EXPECT_EQ(WindowFromPoint({115, 115}), uc->hWnd());
  EXPECT_EQ(WindowFromPoint({175, 125}), child->hWnd());
  EXPECT_EQ(WindowFromPoint({105, 105}), form->hWnd());
  RECT r{};
  GetWindowRect(child->hWnd(), &r);
  EXPECT_EQ(r.left, 170);
  EXPECT_EQ(r.top, 120);
}

TEST_F(InputTest, MovesGoToTheLabelTheSurfaceTheChildAndTheForm) {
  At(5, 6);
  At(55, 50);
  At(65, 15);
  // The last pixel row of the form: 299 - 100 gives the 199 in the form's own coordinates.
  hl::MovePointer(105, 300 - 1);
  EXPECT_EQ(log, (Log{"lbl.MouseMove(0,0,5,6)", "uc.MouseMove(0,0,55,50)", "child.MouseMove(0,0,5,5)",
                      "frm.MouseMove(0,0,5,199)"}));
}

TEST_F(InputTest, PressAndReleaseOnTheSamePartGiveAClick) {
  At(5, 5);
  log.clear();
  hl::ClickButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"lbl.MouseDown(1,0,5,5)", "lbl.MouseUp(1,0,5,5)", "lbl.Click"}));
  log.clear();
  At(55, 50);
  hl::ClickButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"uc.MouseMove(0,0,55,50)", "uc.MouseDown(1,0,55,50)", "uc.MouseUp(1,0,55,50)", "uc.Click"}));
}

TEST_F(InputTest, TheCaptureKeepsThePressedPartUntilTheLastRelease) {
  At(5, 5);
  hl::PressButton(hl::kLeft);
  EXPECT_EQ(GetCapture(), uc->hWnd());
  log.clear();
  hl::MovePointer(0, 0);  // far outside the form
  hl::PressButton(hl::kRight);
  hl::ReleaseButton(hl::kLeft);
  hl::ReleaseButton(hl::kRight);
  // The label shares the control's corner at 110,110, so the screen point 0,0 reads -110,-110. The
  // first argument of the move is the button still held, that of a press or release the button
  // that changed. The left release leaves the right button down, so the capture holds until the
  // second release.
  EXPECT_EQ(log, (Log{"lbl.MouseMove(1,0,-110,-110)", "lbl.MouseDown(2,0,-110,-110)", "lbl.MouseUp(1,0,-110,-110)",
                      "lbl.MouseUp(2,0,-110,-110)"}));
  EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(InputTest, AReleaseElsewhereGivesNoClick) {
  At(5, 5);
  hl::PressButton(hl::kLeft);
  At(55, 50);  // same window, outside the label
  hl::ReleaseButton(hl::kLeft);
  At(65, 15);
  hl::PressButton(hl::kLeft);
  EXPECT_EQ(GetCapture(), child->hWnd());
  At(5, 5);
  hl::ReleaseButton(hl::kLeft);
  for (const auto& e : log) EXPECT_EQ(e.find("Click"), std::string::npos) << e;
  // The child keeps the pointer it captured: 5,5 in the control, less the child's place at 60,10,
  // gives -55,-5. The press on one part and the release over another leave no click for either.
  EXPECT_EQ(log.back(), "child.MouseUp(1,0,-55,-5)");
}

TEST_F(InputTest, ARightClickIsNoClickAndShiftIsReported) {
  At(55, 50);
  // Pressed before the log is cleared, since this key press still goes to the window that has the
  // focus at that moment and is not part of the expected list.
  hl::KeyDown(VK_SHIFT);
  log.clear();
  hl::ClickButton(hl::kRight);
  hl::KeyUp(VK_SHIFT);
  // The press gave the surface the focus, so the key's release goes there.
  EXPECT_EQ(log, (Log{"uc.MouseDown(2,1,55,50)", "uc.MouseUp(2,1,55,50)", "uc.KeyUp(16,0)"}));
}

// The pointer goes to a new point each time, and the log names the part that took it. Without the
// label the surface gets the same coordinates, as both start at one corner; the form counts from
// its own corner, so 7,7 in the control becomes 17,17.
TEST_F(InputTest, HiddenAndDisabledPartsPassThePointer) {
  lbl->SetVisible(False);
  At(5, 5);
  lbl->SetVisible(True);
  lbl->SetEnabled(False);
  At(6, 6);
  lbl->SetEnabled(True);
  uc->SetEnabled(False);  // a disabled surface leaves the point to the form
  At(7, 7);
  EXPECT_EQ(log, (Log{"uc.MouseMove(0,0,5,5)", "uc.MouseMove(0,0,6,6)", "frm.MouseMove(0,0,17,17)"}));
  EXPECT_EQ(WindowFromPoint({117, 117}), form->hWnd());
}

TEST_F(InputTest, KeysGoToTheWindowWithTheFocus) {
  EXPECT_EQ(GetFocus(), form->hWnd());
  hl::PressKey('A');
  hl::PressKey(VK_F1);
  At(55, 50);
  hl::ClickButton(hl::kLeft);
  EXPECT_EQ(GetFocus(), uc->hWnd());
  log.clear();
  hl::PressKey('B');
  hl::KeyDown(VK_SHIFT);
  hl::PressKey('C');
  hl::KeyUp(VK_SHIFT);
  // A letter gives KeyDown, KeyPress and KeyUp, while Shift gives no KeyPress. KeyPress carries
  // the character, 98 for a small b and 67 for a capital C, where KeyDown carries the key, 66 and
  // 67. Shift counts as held in its own KeyDown but no longer in its KeyUp.
  EXPECT_EQ(log, (Log{"uc.KeyDown(66,0)", "uc.KeyPress(98)", "uc.KeyUp(66,0)", "uc.KeyDown(16,1)", "uc.KeyDown(67,1)",
                      "uc.KeyPress(67)", "uc.KeyUp(67,1)", "uc.KeyUp(16,0)"}));
}

TEST_F(InputTest, OleNotificationsReachThePartAndWriteBack) {
  auto data = std::make_shared<DataObject>();
  data->SetData(xp::rt::Variant("hello"), vbCFText);
  // Takes the place of the handler from SetUp, so it has to log for itself. It does so before it
  // changes the effect, which is why the log shows 7 while the caller's args end with 1.
  lbl->SetEventHandler([&](std::string_view e, xp::rt::Args a) {
    log.push_back(Entry("lbl", e, a));
    a[1] = xp::rt::Variant(int32_t{1});  // Effect: copy
    EXPECT_EQ(std::dynamic_pointer_cast<DataObject>(a[0].ToObject())->GetData(vbCFText).ToString(), "hello");
  });
  std::vector<xp::rt::Variant> args{xp::rt::Variant(xp::rt::ObjectRef(data)), xp::rt::Variant(int32_t{7}),
                                    xp::rt::Variant(int16_t{1}), xp::rt::Variant(int16_t{0}),
                                    xp::rt::Variant(0.0f), xp::rt::Variant(0.0f), xp::rt::Variant(int16_t{0})};
  // The position in args starts as 0,0 and is filled in on delivery in the label's coordinates:
  // 113,114 less 110,110 is 3,4.
  ASSERT_TRUE(hl::DeliverOle(OleEvent::DragOver, 113, 114, args));
  EXPECT_EQ(log, (Log{"lbl.OLEDragOver(obj,7,1,0,3,4,0)"}));
  EXPECT_EQ(args[1].ToLong(), 1);
  EXPECT_FALSE(hl::DeliverOle(OleEvent::DragDrop, 5000, 5000, args));
  EXPECT_THROW(data->GetData(vbCFFiles), xp::rt::RuntimeError);
}

TEST_F(InputTest, ModalFormRefusesInputToTheOthersUntilHidden) {
  auto dialog = std::make_shared<Form>("dlg");
  dialog->SetScaleMode(vbPixels);
  dialog->Move(500 * 15, 100 * 15, 100 * 15, 100 * 15);
  dialog->SetEventSink([this](Control*, std::string_view e, xp::rt::Args a) {
    if (e != "MouseMove") log.push_back(Entry("dlg", e, a));
  });
  quietForm = true;
  code->quiet = true;
  dialog->ShowModal();  // no modal driver: returns at once, still modal
  EXPECT_TRUE(dialog->IsModal());
  // This click lands on the control while the dialog is modal and must leave no trace in the log.
  // Moves are silenced on both the form and the control, so that what remains are presses,
  // releases and clicks.
  At(55, 50);
  hl::ClickButton(hl::kLeft);
  hl::MovePointer(550, 150);
  hl::ClickButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"dlg.MouseDown(1,0,50,50)", "dlg.MouseUp(1,0,50,50)", "dlg.Click"}));
  dialog->Hide();
  log.clear();
  At(55, 50);
  hl::ClickButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"uc.MouseDown(1,0,55,50)", "uc.MouseUp(1,0,55,50)", "uc.Click"}));
}

TEST_F(InputTest, AModalDriverRunsInputAndTicksInsideTheModalLoop) {
  auto dialog = std::make_shared<Form>("dlg");
  dialog->SetScaleMode(vbPixels);
  dialog->Move(500 * 15, 100 * 15, 100 * 15, 100 * 15);
  auto tmr = dialog->Add<TimerControl>("tmr");
  tmr->SetInterval(100);
  dialog->SetEventSink([&](Control* c, std::string_view e, xp::rt::Args) {
    if (e == "MouseMove") return;
    log.push_back(std::string(c ? c->Name() : "dlg") + "." + std::string(e) + "@" + std::to_string(hl::Now()));
    if (e == "Click") dialog->Hide();
  });
  int rounds = 0;
  // Stands in for the user while ShowModal waits. Advancing 150 ms lets the 100 ms timer tick
  // once, then the click at 150 makes the sink hide the dialog, which ends the wait after one
  // round. The lambda refers to locals of this test, so the previous driver has to be put back
  // before they go.
  auto previous = hl::SetModalDriver([&](HWND w) {
    EXPECT_EQ(w, dialog->hWnd());
    ++rounds;
    hl::Advance(150);
    hl::MovePointer(550, 150);
    hl::ClickButton(hl::kLeft);
    return true;
  });
  dialog->ShowModal();
  hl::SetModalDriver(previous);
  log.push_back("after");
  EXPECT_EQ(rounds, 1);
  EXPECT_EQ(log, (Log{"tmr.Timer@100", "dlg.MouseDown@150", "dlg.MouseUp@150", "dlg.Click@150", "after"}));
  EXPECT_FALSE(dialog->IsModal());
}

TEST_F(InputTest, TimerComponentTicksOnTheVirtualClock) {
  auto tmr = uc->Add<TimerControl>("tmr");
  Log ticks;
  tmr->SetEventHandler([&](std::string_view e, xp::rt::Args) { ticks.push_back(std::string(e) + "@" + std::to_string(hl::Now())); });
  hl::Advance(50);
  EXPECT_TRUE(ticks.empty());  // interval 0 never ticks
  tmr->SetInterval(1);         // a timer component ticks every millisecond
  hl::Advance(25);
  tmr->SetEnabled(False);
  hl::Advance(100);
  tmr->SetEnabled(True);
  tmr->SetInterval(40);
  hl::Advance(80);
  // The interval is set at 50, giving 25 ticks from 51 to 75. The clock then stands at 175 after
  // the disabled stretch, and the new interval counts from there: 175 + 40 = 215, then 255, which
  // is still included because the advance ends exactly on it.
  Log expected;
  for (int t = 51; t <= 75; ++t) expected.push_back("Timer@" + std::to_string(t));
  expected.insert(expected.end(), {"Timer@215", "Timer@255"});
  EXPECT_EQ(ticks, expected);
  EXPECT_THROW(tmr->SetInterval(-1), xp::rt::RuntimeError);
  uc->Remove(tmr);
  hl::Advance(100);
  EXPECT_EQ(ticks.size(), expected.size());
}

TEST_F(InputTest, TicksDueDuringANotificationRunInsideIt) {
  auto tmr = uc->Add<TimerControl>("tmr");
  tmr->SetInterval(10);
  tmr->SetEventHandler([&](std::string_view, xp::rt::Args) { log.push_back("tick@" + std::to_string(hl::Now())); });
  code->quiet = true;
  // Moving the clock inside the handler makes the ticks at 10 and 20 run before Advance returns,
  // so they stand between the press and "down done". The tick due at 30 lies past the 25 ms.
  code->onNotify = [&](std::string_view n, xp::rt::Args) {
    if (n == "MouseDown") {
      hl::Advance(25);
      log.push_back("down done");
    }
  };
  At(55, 50);
  hl::PressButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"uc.MouseDown(1,0,55,50)", "tick@10", "tick@20", "down done"}));
}

// What the desktop core does alike for every backend: the window under the
// pointer sets its shape, a double click, the close box, drop targets.
TEST_F(InputTest, TheWindowUnderThePointerSetsItsShape) {
  struct Case {
    int x, y;
    int16_t labelPointer, controlPointer;
    int16_t shape;
  };
  const Case cases[] = {
      {5, 5, 2, 0, 2},      // the label's own
      {5, 5, 0, 0, 0},      // the default
      {5, 5, 0, 11, 11},    // the control's, where its part has none
      {55, 50, 2, 11, 11},  // the control itself
      {250, 150, 2, 11, 0},  // the bare form
  };
  // A pointer of 0 on the label defers to the control, and 0 there gives the default. The last
  // point is 360,260 on the screen, outside the control but still on the form, so neither setting
  // applies.
  for (const Case& c : cases) {
    lbl->SetMousePointer(c.labelPointer);
    uc->SetMousePointer(c.controlPointer);
    At(c.x, c.y);
    EXPECT_EQ(desktop::PointerShape(), c.shape) << c.x << "," << c.y;
  }
  auto icon = PictureFromSurface(Surface(4, 4, 0x00FF0000));
  lbl->SetMousePointer(99);
  lbl->SetMouseIcon(icon);
  At(6, 6);
  EXPECT_EQ(desktop::PointerShape(), 99);
  EXPECT_EQ(desktop::PointerIcon(), icon);
}

TEST_F(InputTest, ADoubleClickIsDblClickInPlaceOfTheSecondPress) {
  quietForm = true;
  code->quiet = true;
  At(5, 5);
  log.clear();
  hl::ClickButton(hl::kLeft);
  // Comes after a full press and release and stands for the second press. The release that follows
  // gives MouseUp but no second Click.
  desktop::DoubleClick();
  hl::ReleaseButton(hl::kLeft);
  EXPECT_EQ(log, (Log{"lbl.MouseDown(1,0,5,5)", "lbl.MouseUp(1,0,5,5)", "lbl.Click", "lbl.DblClick",
                      "lbl.MouseUp(1,0,5,5)"}));
  log.clear();
  hl::ClickButton(hl::kLeft);  // the next press is a press again
  EXPECT_EQ(log, (Log{"lbl.MouseDown(1,0,5,5)", "lbl.MouseUp(1,0,5,5)", "lbl.Click"}));
}

TEST_F(InputTest, ACloseOfTheWindowUnloadsTheFormUnlessItsCodeCancels) {
  std::string cancelOn;
  form->SetEventSink([&](Control* c, std::string_view e, xp::rt::Args a) {
    if (c) return;
    log.push_back(std::string(e));
    if (e == cancelOn) a[0] = xp::rt::Variant(int16_t{1});
  });
  // Setting the first argument to a nonzero value cancels either event. Cancelling QueryUnload
  // stops before Unload is sent; the log is cleared each round, so the list after the loop belongs
  // to the round that cancels Unload.
  for (const char* cancel : {"QueryUnload", "Unload"}) {
    log.clear();
    cancelOn = cancel;
    SendMessageA(form->hWnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(xp::IsTrue(form->Visible())) << cancel;
  }
  EXPECT_EQ(log, (Log{"QueryUnload", "Unload"}));
  log.clear();
  cancelOn.clear();
  SendMessageA(form->hWnd(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(xp::IsTrue(form->Visible()));
  EXPECT_EQ(log, (Log{"QueryUnload", "Unload", "uc.Hide", "child.Hide"}));  // hidden as Hide does
}

TEST_F(InputTest, DropsAreTakenWhereOLEDropModeIsManual) {
  EXPECT_FALSE(desktop::TakesDrops(115, 115));
  // These are screen points: 115,115 lies on the label, which takes drops by its own setting even
  // while the control around it refuses them.
  lbl->SetOLEDropMode(1);
  EXPECT_TRUE(desktop::TakesDrops(115, 115));
  EXPECT_FALSE(desktop::TakesDrops(165, 160));  // the control, not yet
  uc->SetOLEDropMode(1);
  EXPECT_TRUE(desktop::TakesDrops(165, 160));
  EXPECT_FALSE(desktop::TakesDrops(350, 250));  // the bare form
  EXPECT_FALSE(desktop::TakesDrops(5, 5));      // no window at all
}

TEST_F(InputTest, AFormThatChangesSizeHearsResize) {
  form->SetClientPixels(320, 200);
  form->SetClientPixels(320, 200);  // the same size: nothing
  form->Move(50 * 15, 50 * 15);      // moved only: nothing
  EXPECT_EQ(log, (Log{"frm.Resize"}));
}

}  // namespace
