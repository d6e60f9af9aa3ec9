// The real clock, timers, DoEvents, modal loops and message boxes.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "QtFixture.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/desktop/Timer.h"

namespace qttest {
namespace {

// Runs the desktop's timers, posted messages and modal loops on Qt's real event loop and the real
// clock. Most waiting goes through Until, which runs the loop until a condition holds or its time
// is up. ShowModal and MessageBoxA instead hold their caller until the form or box is closed, so
// those tests set up a timer beforehand that looks at the window from inside and then closes it.
// What the timer saw is kept in locals and checked afterwards.
TEST_F(QtTest, TimersTickOnTheRealClockNeverEarly) {
  std::vector<uint32_t> ticks;
  // Read before the timer is set; read after it, a punctual tick could seem early. The fifth tick
  // may not come before start + 200.
  const uint32_t start = pf::GetTickCount();
  const uintptr_t id = pf::SetTimer(0, 0, 40, [&](pf::HWND, uint32_t, uintptr_t, uint32_t now) {
    ticks.push_back(now);
  });
  ASSERT_TRUE(Until([&] { return ticks.size() >= 5; }, 10000));
  pf::KillTimer(0, id);
  // Tick k comes at its time or later; one that is late does not move the ones after it.
  for (size_t i = 0; i < ticks.size(); ++i) EXPECT_GE(ticks[i] - start, 40u * (i + 1)) << i;
  // The tick count is the clock's.
  EXPECT_GE(pf::GetTickCount(), ticks.back());
}

TEST_F(QtTest, TheShortestIntervalTicksTooAndAKilledTimerNoMore) {
  int fast = 0, killed = 0;
  const uintptr_t f = pf::SetTimer(0, 0, 1, [&](pf::HWND, uint32_t, uintptr_t, uint32_t) { ++fast; });
  const uintptr_t k = pf::SetTimer(0, 0, 30, [&](pf::HWND, uint32_t, uintptr_t, uint32_t) { ++killed; });
  // Killed before the loop has run, so not even a first tick may come.
  pf::KillTimer(0, k);
  EXPECT_TRUE(Until([&] { return fast >= 3; }));
  pf::KillTimer(0, f);
  // Twice the killed timer's interval, time enough for a wrong tick to show.
  Until([] { return false; }, 60);
  EXPECT_EQ(killed, 0);
}

TEST_F(QtTest, DoEventsDeliversWhatWaits) {
  int got = 0;
  pf::RegisterWindowClass("QtTestPost", [&](pf::HWND, uint32_t msg, pf::WPARAM, pf::LPARAM) -> pf::LRESULT {
    if (msg == 0x8100) ++got;
    return 0;
  });
  const pf::HWND h = pf::CreateWindowExA(0, "QtTestPost", "", pf::WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
  // Posting just queues the message, hence the 0 before DoEvents and the 1 after it.
  pf::PostMessageA(h, 0x8100, 0, 0);
  EXPECT_EQ(got, 0);
  pf::DoEvents();
  EXPECT_EQ(got, 1);
  pf::DestroyWindow(h);
}

TEST_F(QtTest, AModalFormDisablesTheOthersUntilItIsHiddenAndTicksRunMeanwhile) {
  QWidget* main = ShowForm();
  ASSERT_NE(main, nullptr);
  auto dialog = std::make_shared<pf::Form>("dlg");
  dialog->Move(300 * 15, 100 * 15, 120 * 15, 80 * 15);
  auto tmr = dialog->Add<pf::TimerControl>("tmr");
  int ticks = 0;
  bool mainDisabled = false;
  tmr->SetEventHandler([&](std::string_view e, xp::rt::Args) {
    if (e != "Timer") return;
    ++ticks;
    QWidget* d = qt::NativeWindow(dialog->hWnd());
    // The third tick may come before the native window shows, so both are waited for.
    if (ticks >= 3 && d && d->isVisible()) {
      // Read while the dialog is still modal; once ShowModal has returned, the main window is to
      // be enabled again.
      mainDisabled = !main->isEnabled();
      dialog->Hide();
    }
  });
  tmr->SetInterval(20);
  dialog->ShowModal();  // returns when the timer hid it
  EXPECT_GE(ticks, 3);
  EXPECT_TRUE(mainDisabled);
  EXPECT_FALSE(dialog->IsModal());
  EXPECT_TRUE(Until([&] { return main->isEnabled(); }));
}

TEST_F(QtTest, AMessageBoxIsARealModalBoxWithItsTitleLinesAndIcon) {
  struct Seen {
    std::string title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
  } seen;
  // Set before the call, since MessageBoxA does not return until the box is closed. It fires
  // within the box's own loop.
  QTimer::singleShot(50, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    // Copied before the box is closed, for the checks after the call.
    seen = {box->windowTitle().toStdString(), box->text().toStdString(), box->icon(), box->isModal()};
    box->accept();
  });
  const std::string text = "line 1\nline 2\nline 3\nline 4\nline 5\nline 6";
  EXPECT_EQ(pf::MessageBoxA(0, text, "Error", pf::MB_OK | pf::MB_ICONSTOP), pf::IDOK);
  EXPECT_EQ(seen.title, "Error");
  EXPECT_EQ(seen.text, text);
  EXPECT_EQ(seen.icon, QMessageBox::Critical);
  EXPECT_TRUE(seen.modal);
  // A box without the stop style has no icon.
  QTimer::singleShot(50, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      seen.icon = box->icon();
      box->accept();
    }
  });
  EXPECT_EQ(pf::MessageBoxA(0, "plain", "Note", pf::MB_OK), pf::IDOK);
  // Still Critical from the first box if the second timer had not read the new one.
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

TEST_F(QtTest, ACapturedMessageBoxStaysInTheCapture) {
  // While it lives, MessageBoxA records the box and answers IDOK at once, so no timer is needed to
  // close anything.
  pf::MessageBoxCapture capture;
  EXPECT_EQ(pf::MessageBoxA(0, "text", "caption", pf::MB_OK), pf::IDOK);
  ASSERT_EQ(capture.Boxes().size(), 1u);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace qttest
