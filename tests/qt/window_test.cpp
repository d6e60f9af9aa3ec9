// Forms and popups as native windows, painted from the composed pixels.
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QPixmap>
#include <QWindow>

#include <cmath>

#include "QtFixture.h"
#include "xpPicture/platform/desktop/DesktopCore.h"

namespace qttest {
namespace {

// Drives pf forms and popups through their real Qt widgets and compares both sides: geometry,
// captions, painted pixels, dirty rectangles and close events. Tests work on the fixture's `form`;
// those that need controls add them before ShowForm returns the native widget. Changes cross
// between form and window with a delay, so results are awaited with Until; with a condition that
// is never true, Until is simply a pause. The environment is registered during static
// initialisation, before any test runs, and googletest owns it from then on.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtDesktopEnvironment);

// A label with an opaque colour at a place of the form.
std::shared_ptr<pf::Label> Patch(pf::Form& form, const char* name, int x, int y, int w, int h, uint32_t color) {
  auto l = form.Add<pf::Label>(name);
  l->SetBackColor(color);
  l->SetPixelBounds(x, y, w, h);
  return l;
}

TEST_F(QtTest, AFormIsATopLevelWindowWithItsCaptionAndItsClientArea) {
  QWidget* w = ShowForm();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->windowType(), Qt::Window);
  EXPECT_EQ(w->windowTitle().toStdString(), "Qt test");
  // Placed as applications are: its frame where the form is, the form's
  // client area inside it, and the form where its window went.
  EXPECT_EQ(w->frameGeometry().topLeft(), QPoint(60, 40));
  // Unlike the frame position above, size() leaves the frame out, so this is the client area
  // alone.
  EXPECT_EQ(w->size(), QSize(240, 160));
  // The form's rectangle has exclusive right and bottom edges, so the differences are its width
  // and height. geometry() excludes the window frame, which makes the two comparable.
  EXPECT_TRUE(Until([&] {
    pf::RECT r{0, 0, 0, 0};
    pf::GetWindowRect(form->hWnd(), &r);
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top) == w->geometry();
  }));
  form->SetCaption("Renamed");
  EXPECT_TRUE(Until([&] { return w->windowTitle() == "Renamed"; }));
  form->Hide();
  EXPECT_TRUE(Until([&] { return !w->isVisible(); }));
}

TEST_F(QtTest, TheScreenIsThePrimaryScreenAtFifteenTwipsAPixel) {
  // Qt gives this geometry in device-independent pixels, so the form's screen size does not grow
  // with a scale factor.
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(pf::ScreenWidth(), screen.width());
  EXPECT_EQ(pf::ScreenHeight(), screen.height());
  EXPECT_EQ(pf::TwipsPerPixelX(), 15);
  EXPECT_EQ(pf::TwipsPerPixelY(), 15);
}

// Every device pixel shows the composed pixel it covers, at a whole ratio.
TEST_F(QtTest, PaintingShowsTheComposedPixelsScaledByAWholeRatio) {
  Patch(*form, "red", 10, 10, 30, 20, 0x000000FF);
  // The red patch covers columns 10 to 39, so column 40 stays bare and the line at 41 has
  // background on both sides, where a blur would show.
  Patch(*form, "green", 41, 10, 1, 20, 0x0000FF00);
  QWidget* w = ShowForm();
  ASSERT_NE(w, nullptr);
  Until([] { return false; }, 50);
  const double ratio = w->devicePixelRatioF();
  // The comparison below maps device to composed pixels by integer division, which holds only for
  // a whole ratio; at 2, device pixel (83, 31) belongs to composed pixel (41, 15).
  ASSERT_EQ(ratio, std::floor(ratio));
  if (const char* factor = std::getenv("QT_SCALE_FACTOR")) {
    EXPECT_EQ(ratio, std::atof(factor));
  }
  const int r = static_cast<int>(ratio);
  const pf::Surface composed = pf::CaptureWindow(form->hWnd());
  const QImage shown = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.width(), composed.width * r);
  ASSERT_EQ(shown.height(), composed.height * r);
  // Mismatches are counted so that a bad picture gives one failure, not one message for each
  // pixel.
  int wrong = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if ((shown.pixel(x, y) & 0xFFFFFFu) != (composed.Row(y / r)[x / r] & 0xFFFFFFu)) ++wrong;
  EXPECT_EQ(wrong, 0);
  // The one-pixel line stays r device pixels wide, not blurred into its neighbours.
  EXPECT_EQ(shown.pixel(41 * r, 15 * r) & 0xFFFFFFu, 0x00FF00u);
  // At ratio 2 the line fills device columns 82 and 83, and this looks at 84, the first one past
  // it.
  EXPECT_EQ(shown.pixel(42 * r, 15 * r) & 0xFFFFFFu, composed.Row(15)[42] & 0xFFFFFFu);
}

TEST_F(QtTest, OnlyWhatWasInvalidatedIsPaintedAgain) {
  auto patch = Patch(*form, "p", 20, 30, 10, 10, 0x000000FF);
  auto box = form->Add<pf::PictureBox>("box");
  box->SetPixelBounds(100, 50, 40, 30);
  ASSERT_NE(ShowForm(), nullptr);
  Until([] { return false; }, 50);
  pf::Surface scratch = pf::CaptureWindow(form->hWnd());
  // Nothing changed: nothing to paint.
  EXPECT_TRUE(pf::desktop::PresentWindow(form->hWnd(), scratch).empty());
  // A null rectangle invalidates the whole box and nothing of the form around it, so the patch
  // must stay out of the result.
  pf::InvalidateRect(box->hWnd(), nullptr, true);
  const std::vector<pf::RECT> dirty = pf::desktop::PresentWindow(form->hWnd(), scratch);
  // The box's own area comes back in the form's client coordinates: 100 + 40 gives right 140 and
  // 50 + 30 gives bottom 80, both exclusive.
  ASSERT_EQ(dirty.size(), 1u);
  EXPECT_EQ(dirty[0].left, 100);
  EXPECT_EQ(dirty[0].top, 50);
  EXPECT_EQ(dirty[0].right, 140);
  EXPECT_EQ(dirty[0].bottom, 80);
}

TEST_F(QtTest, APopupIsFramelessOnTopTakesNoFocusAndSitsAtScreenCoordinates) {
  ASSERT_NE(ShowForm(), nullptr);
  const pf::HWND tip = pf::CreateWindowExA(pf::WS_EX_TOPMOST, "OmbrixWindow", "", pf::WS_POPUP, 300, 200, 80, 30,
                                           form->hWnd(), 0, 0, nullptr);
  pf::ShowWindow(tip, pf::SW_SHOWNA);
  QWidget* w = Shown(tip);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry(), QRect(300, 200, 80, 30));
  EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(w->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(w->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
  ASSERT_NE(w->windowHandle(), nullptr);
  // The form passed as owner becomes the transient parent, which Qt keeps between QWindows, so the
  // handles are compared and not the widgets.
  EXPECT_EQ(w->windowHandle()->transientParent(), qt::NativeWindow(form->hWnd())->windowHandle());
  pf::DestroyWindow(tip);
  // The old handle serves only as a lookup key here; the widget pointer is not used again, since
  // the widget may be gone.
  EXPECT_TRUE(Until([tip] { return qt::NativeWindow(tip) == nullptr; }));
}

TEST_F(QtTest, TheWindowManagersCloseUnloadsTheFormUnlessItsCodeCancels) {
  QWidget* w = ShowForm();
  ASSERT_NE(w, nullptr);
  bool cancel = true;
  // A null control means that the form itself raised the event. A nonzero first argument of
  // QueryUnload cancels the unload; `cancel` is captured by reference, so the second close below
  // meets the same sink with another answer.
  form->SetEventSink([&](pf::Control* c, std::string_view e, xp::rt::Args a) {
    if (c) return;
    log.push_back(std::string(e));
    if (e == "QueryUnload" && cancel) a[0] = xp::rt::Variant(int16_t{1});
  });
  w->close();
  // A cancelled close leaves nothing to wait for, so this gives a wrong unload time to show
  // itself.
  Until([] { return false; }, 30);
  EXPECT_TRUE(xp::IsTrue(form->Visible()));
  EXPECT_EQ(log, (std::vector<std::string>{"QueryUnload"}));
  cancel = false;
  log.clear();
  w->close();
  EXPECT_TRUE(Until([&] { return !w->isVisible(); }));
  EXPECT_FALSE(xp::IsTrue(form->Visible()));
  EXPECT_EQ(log, (std::vector<std::string>{"QueryUnload", "Unload"}));
}

TEST_F(QtTest, APersonsMoveAndResizeReachTheForm) {
  QWidget* w = ShowForm();
  ASSERT_NE(w, nullptr);
  w->setGeometry(QRect(90, 70, 300, 180));
  // Only the width is awaited; height, position and the Resize event are expected to be there by
  // then. Positions are in twips, so 90 pixels become 1350.
  EXPECT_TRUE(Until([&] { return form->ClientPixelWidth() == 300; }));
  EXPECT_EQ(form->ClientPixelHeight(), 180);
  EXPECT_EQ(form->Left(), 90 * 15);
  EXPECT_EQ(form->Top(), 70 * 15);
  EXPECT_NE(std::find(log.begin(), log.end(), "Form.Resize"), log.end());
  // The new area is painted too.
  const QImage shown = w->grab().toImage();
  const int r = static_cast<int>(w->devicePixelRatioF());
  EXPECT_EQ(shown.width(), 300 * r);
}

}  // namespace
}  // namespace qttest
