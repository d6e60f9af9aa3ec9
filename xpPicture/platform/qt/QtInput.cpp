// Pointer and keys of the native windows, fed into the core's routing. The
// core decides which window hears of them; this part keeps only where the
// native windows last saw the pointer.
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QStyleHints>

#include <utility>

#include "xpPicture/platform/qt/QtInternal.h"
#include "xpPicture/platform/qt/QtWindow.h"

namespace xp::platform::qt::internal {
namespace {

struct PointerState {
  // The pointer as the native windows reported it, and whether it has left them since.
  POINT lastNative{0, 0};
  bool pointerLeft = true;
  bool useGlobal = true;  // false where the compositor withholds global positions
};

PointerState& P() {
  static PointerState s;
  return s;
}

int32_t ButtonKey(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
  }
}

// Keys go through the one table of key names, by the names Qt gives them.
int32_t VirtualKey(const QKeyEvent& e) {
  const int key = e.key();
  if (key == 0 || key == Qt::Key_unknown) return 0;
  return core::VirtualKeyFromName(QKeySequence(key).toString(QKeySequence::PortableText).toStdString());
}

// Qt's own rule: the same button again within the time and the distance of a double click.
bool SecondOfDoubleClick(MirrorWindow::Clicks& c, const QMouseEvent& e) {
  const QPoint at = e.position().toPoint();
  const bool second = c.lastPress && e.timestamp() - c.lastPressTime < static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                      (at - c.lastPressAt).manhattanLength() <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
  c.lastPress = !second;
  c.lastPressTime = e.timestamp();
  c.lastPressAt = at;
  return second;
}

void PointerFrom(MirrorWindow& w, const QMouseEvent& e) {
  PointerState& s = P();
  // A host moves with its window without telling its children, and the
  // keys may have gone to the application's other widgets: the event
  // says which modifiers are down.
  if (w.hosted) {
    w.FollowHost();
    const Qt::KeyboardModifiers m = e.modifiers();
    for (auto [vk, down] : {std::pair{VK_SHIFT, (m & Qt::ShiftModifier) != 0},
                            std::pair{VK_CONTROL, (m & Qt::ControlModifier) != 0},
                            std::pair{VK_MENU, (m & Qt::AltModifier) != 0}})
      if (core::IsKeyDown(vk) != down) core::SetKey(vk, down);
  }
  POINT p = w.ScreenPoint(e.position());
  if (s.useGlobal && !w.hosted) {
    const QPoint g = e.globalPosition().toPoint();
    p = {g.x(), g.y()};
  }
  s.lastNative = p;
  s.pointerLeft = false;
  const POINT now = core::Pointer();
  if (now.x != p.x || now.y != p.y) core::PointerTo(p.x, p.y);
}

}  // namespace

void UseGlobalPositions(bool use) { P().useGlobal = use; }

void CursorPos(POINT& point) {
  PointerState& s = P();
  // Outside the native windows only the system knows where the pointer
  // went; a pointer that input moved since stays where it was put.
  if (!s.pointerLeft || point.x != s.lastNative.x || point.y != s.lastNative.y) return;
  if (!s.useGlobal) {
    // Where the compositor keeps the position to itself: away from every window.
    point = {-0x4000, -0x4000};
    return;
  }
  const QPoint g = QCursor::pos();
  point = {g.x(), g.y()};
}

void PointerEntered() { P().pointerLeft = false; }
void PointerLeft() { P().pointerLeft = true; }

void MouseMove(MirrorWindow& w, const QMouseEvent& e) { PointerFrom(w, e); }

void MousePress(MirrorWindow& w, const QMouseEvent& e) {
  PointerFrom(w, e);
  // The second press of a double click is the double click (Qt tells of it only after the press).
  if (e.button() == Qt::LeftButton && SecondOfDoubleClick(w.clicks, e)) {
    w.clicks.doubleClicked = true;
    core::DoubleClick();
    return;
  }
  if (const int32_t b = ButtonKey(e.button())) core::SetButton(b, true);
}

void MouseDoubleClick(MirrorWindow& w, const QMouseEvent& e) {
  if (std::exchange(w.clicks.doubleClicked, false)) return;
  PointerFrom(w, e);
  if (e.button() == Qt::LeftButton) core::DoubleClick();
  else if (const int32_t b = ButtonKey(e.button())) core::SetButton(b, true);
}

void MouseRelease(MirrorWindow& w, const QMouseEvent& e) {
  PointerFrom(w, e);
  if (const int32_t b = ButtonKey(e.button())) core::SetButton(b, false);
}

void KeyPress(const QKeyEvent& e) {
  if (const int32_t vk = VirtualKey(e)) core::SetKey(vk, true);
  const QString text = e.text();
  if (text.size() == 1 && text[0].unicode() >= 8 && text[0].unicode() < 127) core::TypeChar(text[0].unicode());
}

void KeyRelease(const QKeyEvent& e) {
  if (e.isAutoRepeat()) return;
  if (const int32_t vk = VirtualKey(e)) core::SetKey(vk, false);
}

}  // namespace xp::platform::qt::internal
