// Real input through the native windows into the core's routing.
#include <QCursor>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "QtFixture.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/platform/gdi/Picture.h"

namespace qttest {
namespace {

// Sends Qt events to a form's native window and compares the log of control events that comes out.
// The fixture puts a picture control at (20,20), 60 by 40, and a label at (120,20), 80 by 40, on
// the form of QtTest, and the tests aim at these places in window coordinates. Sent events are
// handled before the call returns, while hovering and leaving depend on timers, so those tests run
// the event loop for a while before they go on. Each test starts with an empty log and the pointer
// away from the form.
class QtInputTest : public QtTest {
 protected:
  void SetUp() override {
    // First, because it makes the form and the sink that fills the log.
    QtTest::SetUp();
    pic = std::dynamic_pointer_cast<pf::UserControl>(form->AddControl("xpPicture", "P1"));
    ASSERT_TRUE(pic);
    pic->SetPixelBounds(20, 20, 60, 40);
    label = form->Add<pf::Label>("L1");
    label->SetCaption("drop here");
    label->SetPixelBounds(120, 20, 80, 40);
    // The system's pointer away from the form: the hover timer that reading
    // the control started sees it outside and stops until the first move.
    QCursor::setPos(QPoint(700, 500));
    native = ShowForm();
    ASSERT_NE(native, nullptr);
    Settle();
    // Whatever showing the form raised is dropped, so that the tests can compare the whole log.
    log.clear();
  }
  // The condition is never true, so the loop runs for the full time and timers get their turn.
  void Settle(uint32_t ms = 30) { Until([] { return false; }, ms); }

  std::shared_ptr<pf::UserControl> pic;
  std::shared_ptr<pf::Label> label;
  // Not owned: the window goes with the form, which TearDown releases.
  QWidget* native = nullptr;
};

TEST_F(QtInputTest, PointerAndButtonsReachTheControlInOrder) {
  // Moves are left out of the log by default; here their order against MouseEnter is the point.
  logMoves = true;
  QTest::mouseMove(native, QPoint(30, 30));
  Settle();  // the hover timer sees the pointer over the control
  // The timer has seen the pointer by now, but MouseEnter waits for this move and is raised just
  // before its MouseMove.
  QTest::mouseMove(native, QPoint(31, 31));
  QTest::mousePress(native, Qt::LeftButton, {}, QPoint(31, 31));
  QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(31, 31));
  EXPECT_EQ(log, (std::vector<std::string>{"P1.MouseMove", "P1.MouseEnter", "P1.MouseMove", "P1.MouseDown",
                                           "P1.MouseUp", "P1.Click"}));
  pf::POINT p{0, 0};
  pf::GetCursorPos(&p);
  // The cursor position is in screen coordinates: with the window at (60,40), the point (31,31) is
  // (91,71).
  EXPECT_EQ(p.x, native->geometry().x() + 31);
  EXPECT_EQ(p.y, native->geometry().y() + 31);
}

TEST_F(QtInputTest, APointerThatLeftTheWindowsIsWhereTheSystemSaysAndTheControlIsLeft) {
  QTest::mouseMove(native, QPoint(30, 30));
  Settle();
  QTest::mouseMove(native, QPoint(31, 31));
  // One entry for two moves, as MouseMove is not logged here.
  ASSERT_EQ(log, (std::vector<std::string>{"P1.MouseEnter"}));
  QCursor::setPos(QPoint(700, 500));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(native, &leave);
  // The leave is not raised at once, so the loop runs until the second entry is there.
  EXPECT_TRUE(Until([&] { return log.size() == 2; }));
  EXPECT_EQ(log, (std::vector<std::string>{"P1.MouseEnter", "P1.MouseLeave"}));
  pf::POINT p{0, 0};
  pf::GetCursorPos(&p);
  // The place set through QCursor, not that of the last move the window got.
  EXPECT_EQ(p.x, 700);
  EXPECT_EQ(p.y, 500);
}

// While the button is held the window keeps the pointer (Qt's grab is the capture).
TEST_F(QtInputTest, APressHoldsThePointerUntilTheRelease) {
  logArgs = true;
  logMoves = true;
  QTest::mousePress(native, Qt::LeftButton, {}, QPoint(30, 30));
  // Outside the control and left of the window. The position is still told relative to the
  // control, inside its 2-pixel border: -20 - 20 - 2 = -42 and 150 - 20 - 2 = 128.
  QTest::mouseMove(native, QPoint(-20, 150));
  QTest::mouseRelease(native, Qt::LeftButton, {}, QPoint(-20, 150));
  // The press where the pointer was not yet: the move to it first; the press
  // counts as over, so the next move enters. Released elsewhere: no Click.
  EXPECT_EQ(log, (std::vector<std::string>{"P1.MouseMove(0,0,8,8)", "P1.MouseDown(1,0,8,8)", "P1.MouseEnter",
                                           "P1.MouseMove(1,0,-42,128)", "P1.MouseUp(1,0,-42,128)"}));
}

TEST_F(QtInputTest, TheRightAndMiddleButtonsAreTheirOwn) {
  logArgs = true;
  // The first argument names the button, 2 for right and 4 for middle, and neither raises a Click.
  // The label has no border to take off: 130 - 120 = 10.
  QTest::mousePress(native, Qt::RightButton, {}, QPoint(130, 30));
  QTest::mouseRelease(native, Qt::RightButton, {}, QPoint(130, 30));
  QTest::mousePress(native, Qt::MiddleButton, {}, QPoint(130, 30));
  QTest::mouseRelease(native, Qt::MiddleButton, {}, QPoint(130, 30));
  EXPECT_EQ(log, (std::vector<std::string>{"L1.MouseDown(2,0,10,10)", "L1.MouseUp(2,0,10,10)",
                                           "L1.MouseDown(4,0,10,10)", "L1.MouseUp(4,0,10,10)"}));
}

// As the platform delivers a double click: press, release, press, the double click, release.
void Send(QWidget* w, QEvent::Type type, ulong at, QPoint pos = QPoint(130, 30)) {
  // The last button argument is what is still held after the event, so a release has none.
  QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  // Set by hand, so that the test decides how far apart the presses are without waiting for real
  // time.
  e.setTimestamp(at);
  QApplication::sendEvent(w, &e);
}

TEST_F(QtInputTest, ADoubleClickRaisesDblClickInPlaceOfTheSecondPress) {
  Send(native, QEvent::MouseButtonPress, 100000);
  Send(native, QEvent::MouseButtonRelease, 100010);
  // This press leaves no trace of its own: the double click at the same time stands in the log as
  // DblClick, and the release that ends the pair raises MouseUp without another Click.
  Send(native, QEvent::MouseButtonPress, 100100);
  Send(native, QEvent::MouseButtonDblClick, 100100);
  Send(native, QEvent::MouseButtonRelease, 100110);
  EXPECT_EQ(log, (std::vector<std::string>{"L1.MouseDown", "L1.MouseUp", "L1.Click", "L1.DblClick", "L1.MouseUp"}));
  // A second press after the double-click time is a press of its own.
  log.clear();
  Send(native, QEvent::MouseButtonPress, 200000);
  Send(native, QEvent::MouseButtonRelease, 200010);
  // Ten seconds after the press before it by the time stamps, so both presses give the full
  // MouseDown, MouseUp and Click.
  Send(native, QEvent::MouseButtonPress, 210000);
  Send(native, QEvent::MouseButtonRelease, 210010);
  EXPECT_EQ(log, (std::vector<std::string>{"L1.MouseDown", "L1.MouseUp", "L1.Click", "L1.MouseDown", "L1.MouseUp",
                                           "L1.Click"}));
}

// A series of fast presses pairs up, whether the platform delivers the
// second press of a pair before its double click or (as Qt 6 does for a
// widget) the double click alone: the press after a pair begins a new one.
TEST_F(QtInputTest, FastPressesPairUpAndThePressAfterAPairIsAPressAgain) {
  using T = QEvent::Type;
  // What a single press and release raise, and below it what the second half of a pair raises.
  const std::vector<std::string> first = {"L1.MouseDown", "L1.MouseUp", "L1.Click"};
  const std::vector<std::string> second = {"L1.DblClick", "L1.MouseUp"};
  struct Case {
    const char* name;
    bool pressBeforeDoubleClick;
  } cases[] = {{"press and double click", true}, {"double click alone", false}};
  // Runs on through both cases, so that time never goes backwards between them.
  ulong at = 300000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // A gap long enough that the first press of a case does not pair with the last one of the case
    // before.
    at += 10000;
    std::vector<std::string> expected;
    // Five presses 60 ms apart: the first case has them at 310000, 310060, 310120, 310180 and
    // 310240. Those with i = 1 and 3 complete a pair, so the log must read first, second, first,
    // second, first, 13 entries in all.
    for (int i = 0; i < 5; ++i, at += 60) {
      const bool pairs = i % 2 == 1;
      // The second press of a pair is sent just in the case that has it; both cases must end in
      // the same log.
      if (!pairs || c.pressBeforeDoubleClick) Send(native, T::MouseButtonPress, at);
      if (pairs) Send(native, T::MouseButtonDblClick, at);
      Send(native, T::MouseButtonRelease, at + 10);
      // Both ends of the range are picked by the same condition, so they belong to the same list.
      expected.insert(expected.end(), pairs ? second.begin() : first.begin(), pairs ? second.end() : first.end());
    }
    EXPECT_EQ(log, expected);
  }
}

TEST_F(QtInputTest, KeysArriveAsVirtualKeysOfTheOneTable) {
  logArgs = true;
  struct Case {
    Qt::Key key;
    // KeyDown and KeyUp carry the key code, KeyPress the character: A is key 65 and types 97, a
    // small a. Keys that type nothing, such as F1, Delete and Left, have no KeyPress. A modifier
    // counts itself as held in its KeyDown, but no longer in its KeyUp.
    const char* expected;
  };
  const Case cases[] = {
      {Qt::Key_A, "Form.KeyDown(65,0) Form.KeyPress(97) Form.KeyUp(65,0)"},
      {Qt::Key_7, "Form.KeyDown(55,0) Form.KeyPress(55) Form.KeyUp(55,0)"},
      {Qt::Key_F1, "Form.KeyDown(112,0) Form.KeyUp(112,0)"},
      {Qt::Key_Return, "Form.KeyDown(13,0) Form.KeyPress(13) Form.KeyUp(13,0)"},
      {Qt::Key_Escape, "Form.KeyDown(27,0) Form.KeyPress(27) Form.KeyUp(27,0)"},
      {Qt::Key_Delete, "Form.KeyDown(46,0) Form.KeyUp(46,0)"},
      {Qt::Key_Left, "Form.KeyDown(37,0) Form.KeyUp(37,0)"},
      {Qt::Key_Shift, "Form.KeyDown(16,1) Form.KeyUp(16,0)"},
      {Qt::Key_Control, "Form.KeyDown(17,2) Form.KeyUp(17,0)"},
  };
  for (const Case& c : cases) {
    log.clear();
    // Keys go to the focus, so it is put on the form itself before each one.
    pf::SetFocus(form->hWnd());
    QTest::keyClick(native, c.key);
    std::string got;
    for (const auto& e : log) got += (got.empty() ? "" : " ") + e;
    EXPECT_EQ(got, c.expected) << QKeySequence(c.key).toString().toStdString();
  }
}

TEST_F(QtInputTest, AFormWhoseWindowGetsTheFocusTakesTheKeys) {
  auto other = std::make_shared<pf::Form>("Other");
  other->Move(400 * 15, 40 * 15, 100 * 15, 80 * 15);
  std::vector<std::string> otherLog;
  other->SetEventSink([&](pf::Control*, std::string_view e, xp::rt::Args) { otherLog.push_back(std::string(e)); });
  other->Show();
  QWidget* second = Shown(other->hWnd());
  ASSERT_NE(second, nullptr);
  // Showing the second form moved the focus to it, which is what the event below has to undo.
  EXPECT_EQ(pf::GetFocus(), other->hWnd());
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  // The native window gaining the focus must move the core's focus as well, or the key would go to
  // the other form.
  QApplication::sendEvent(native, &in);
  EXPECT_EQ(pf::GetFocus(), form->hWnd());
  QTest::keyClick(native, Qt::Key_B);
  EXPECT_EQ(log, (std::vector<std::string>{"Form.KeyDown", "Form.KeyPress", "Form.KeyUp"}));
  EXPECT_TRUE(otherLog.empty());
}

TEST_F(QtInputTest, PointerShapesFollowMousePointerAndMouseIcon) {
  struct Case {
    int16_t pointer;
    Qt::CursorShape shape;
  };
  const Case cases[] = {{1, Qt::ArrowCursor},      {2, Qt::CrossCursor},    {3, Qt::IBeamCursor},
                        {5, Qt::SizeAllCursor},    {6, Qt::SizeBDiagCursor}, {7, Qt::SizeVerCursor},
                        {8, Qt::SizeFDiagCursor},  {9, Qt::SizeHorCursor},  {10, Qt::UpArrowCursor},
                        {11, Qt::WaitCursor},      {12, Qt::ForbiddenCursor}, {13, Qt::BusyCursor},
                        {14, Qt::WhatsThisCursor}, {15, Qt::SizeAllCursor}};
  // Grows by one before each move, so that every move goes to a new point and the shape is worked
  // out again. It stays within the label, which reaches from 120 to 199.
  int x = 130;
  for (const Case& c : cases) {
    label->SetMousePointer(c.pointer);
    QTest::mouseMove(native, QPoint(++x, 30));
    Settle(5);
    EXPECT_EQ(native->cursor().shape(), c.shape) << c.pointer;
  }
  // 99: the picture.
  label->SetMousePointer(99);
  label->SetMouseIcon(pf::PictureFromSurface(pf::Surface(16, 24, 0x00FF0000)));
  QTest::mouseMove(native, QPoint(++x, 30));
  Settle(5);
  EXPECT_EQ(native->cursor().shape(), Qt::BitmapCursor);
  // The mask drops the alpha byte, leaving the colour to compare.
  EXPECT_EQ(native->cursor().pixmap().toImage().pixel(3, 3) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(native->cursor().hotSpot(), QPoint(0, 0));
  // Magenta is not part of the pointer; the hot spot is the top-most pixel that is.
  pf::Surface hand(8, 8, 0x00FF00FF);
  // Two black pixels, at (2,1) and (1,2). The upper one gives the hot spot, although the other is
  // further left.
  hand.Row(1)[2] = hand.Row(2)[1] = 0;
  label->SetMouseIcon(pf::PictureFromSurface(hand));
  QTest::mouseMove(native, QPoint(++x, 30));
  Settle(5);
  // A format with alpha in each pixel, so that the see-through part can be told from the drawn
  // one.
  const QImage shown = native->cursor().pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(2, 1)), 255);
  EXPECT_EQ(native->cursor().hotSpot(), QPoint(2, 1));
  // Off the label: the default again.
  QTest::mouseMove(native, QPoint(10, 120));
  Settle(5);
  EXPECT_EQ(native->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(QtInputTest, DroppedFilesAndTextRaiseTheOleEventsWhereDropsAreTaken) {
  logArgs = true;
  const QPointF on(140, 30);
  auto drop = [&](const QMimeData& mime) {
    // A drag enters before it drops, and each of the two raises its own event. The return value
    // tells whether the drop itself was accepted.
    QDragEnterEvent enter(on.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(native, &enter);
    QDropEvent dropped(on, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(native, &dropped);
    return dropped.isAccepted();
  };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b c.gif")});
  // OLEDropMode none: nothing is taken, nothing raised.
  EXPECT_FALSE(drop(files));
  EXPECT_TRUE(log.empty());

  label->SetOLEDropMode(1);
  std::vector<std::string> data;
  // Replaces the fixture's sink, because the data object has to be read while the event is being
  // raised.
  form->SetEventSink([&](pf::Control* c, std::string_view e, xp::rt::Args a) {
    if (!c || e == "MouseMove") return;
    auto obj = std::dynamic_pointer_cast<pf::DataObject>(a[0].ToObject());
    ASSERT_TRUE(obj);
    // Arguments 4 and 5 are the place on the label: (140,30) in the window is (20,10) there.
    log.push_back(std::string(c->Name()) + "." + std::string(e) + "(" + a[4].ToString() + "," + a[5].ToString() +
                  ")");
    // Files are asked for first, and text is read where there are none. Several files come as one
    // string with a line break between them.
    data.push_back(obj->GetFormat(pf::vbCFFiles) ? "files:" + obj->GetData(pf::vbCFFiles).ToString()
                                                 : "text:" + obj->GetData(pf::vbCFText).ToString());
  });
  EXPECT_TRUE(drop(files));
  EXPECT_EQ(log, (std::vector<std::string>{"L1.OLEDragOver(20,10)", "L1.OLEDragDrop(20,10)"}));
  // Twice the same, since the data can be read during the drag over as well as at the drop.
  EXPECT_EQ(data, (std::vector<std::string>{"files:/tmp/a.png\n/tmp/b c.gif", "files:/tmp/a.png\n/tmp/b c.gif"}));
  log.clear();
  data.clear();
  QMimeData text;
  text.setText("hello");
  EXPECT_TRUE(drop(text));
  EXPECT_EQ(data, (std::vector<std::string>{"text:hello", "text:hello"}));
}

}  // namespace
}  // namespace qttest
