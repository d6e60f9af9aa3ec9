// Pointer and keys of the native windows, fed into the core's routing. The
// core decides which window hears of them; this part keeps only where the
// native windows last saw the pointer.
#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWidget>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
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

// Qt's own rule: the same button again within the time and the distance of
// a double click. A double click ends the series: the press after it is the
// first of a new pair.
bool SecondOfDoubleClick(MirrorWindow::Clicks& c, const QMouseEvent& e) {
  const QPoint at = e.position().toPoint();
  const bool second = c.lastPress && e.button() == c.lastButton &&
                      e.timestamp() - c.lastPressTime < static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                      (at - c.lastPressAt).manhattanLength() <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
  c.lastPress = !second;
  c.lastButton = e.button();
  c.lastPressTime = e.timestamp();
  c.lastPressAt = at;
  return second;
}

// At a scale Qt gives an event's position rounded to the nearest logical
// pixel, so the right and the bottom half of a pixel count as the next one.
// The X server's own position of each pointer event, kept by its time,
// gives the logical pixel that holds the pointer.
class NativePositions : public QAbstractNativeEventFilter {
 public:
  NativePositions() {
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
      xcb_connection_t* c = x11->connection();
      static constexpr char kName[] = "XInputExtension";
      const xcb_query_extension_cookie_t cookie = xcb_query_extension(c, sizeof kName - 1, kName);
      if (xcb_query_extension_reply_t* r = xcb_query_extension_reply(c, cookie, nullptr)) {
        if (r->present) xinput_ = r->major_opcode;
        std::free(r);
      }
      static constexpr char kPosition[] = "XdndPosition";
      const xcb_intern_atom_cookie_t atom = xcb_intern_atom(c, 0, sizeof kPosition - 1, kPosition);
      if (xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, atom, nullptr)) {
        xdndPosition_ = r->atom;
        std::free(r);
      }
    }
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* bytes = static_cast<const uint8_t*>(message);
    const uint8_t kind = bytes[0] & 0x7f;
    if (kind == XCB_MOTION_NOTIFY || kind == XCB_BUTTON_PRESS || kind == XCB_BUTTON_RELEASE) {
      const auto* m = static_cast<const xcb_motion_notify_event_t*>(message);
      Keep(m->time, m->root_x, m->root_y);
    } else if (kind == XCB_GE_GENERIC && xinput_ != 0 && bytes[1] == xinput_) {
      // XI2 pointer events (press 4, release 5, motion 6): the time at byte
      // 12, the position on the root window at 36 and 40, 16.16 fixed point.
      uint16_t event = 0;
      uint32_t time = 0, length = 0;
      int32_t x = 0, y = 0;
      std::memcpy(&length, bytes + 4, 4);
      std::memcpy(&event, bytes + 8, 2);
      if ((event < 4 || event > 6) || length * 4 + 32 < 44) return false;
      std::memcpy(&time, bytes + 12, 4);
      std::memcpy(&x, bytes + 36, 4);
      std::memcpy(&y, bytes + 40, 4);
      Keep(time, x / 65536.0, y / 65536.0);
    } else if (kind == XCB_CLIENT_MESSAGE && xdndPosition_ != 0) {
      // A drag's position comes to the window under it, root coordinates as (x << 16) | y;
      // Qt hands on the drag move while it handles this message.
      const auto* m = static_cast<const xcb_client_message_event_t*>(message);
      if (m->type == xdndPosition_ && m->format == 32) {
        drag_ = QPointF(m->data.data32[2] >> 16, m->data.data32[2] & 0xFFFF);
        haveDrag_ = true;
      }
    }
    return false;
  }

  // How far the logical pixel that holds the pointer lies from the pixel of
  // Qt's position of the event; none when the event is not known here.
  QPoint Correction(const QMouseEvent& e, const QWidget& w) const {
    for (size_t i = 0; i < kept_.size(); ++i) {
      const Kept& k = kept_[(next_ + kept_.size() - 1 - i) % kept_.size()];
      if (!k.used || k.time != static_cast<uint32_t>(e.timestamp())) continue;
      if (const auto d = Held(w, QPointF(k.x, k.y), e.globalPosition())) return *d;
    }
    return {};
  }
  // The same for the drag move or drop being handled, at `at` (logical).
  QPoint DragCorrection(const QWidget& w, const QPointF& at) const {
    return haveDrag_ ? Held(w, drag_, at).value_or(QPoint()) : QPoint();
  }

 private:
  // From Qt's logical point `g` to the logical pixel that holds the native
  // point `n`, when they are the same place (within a pixel); at ratio 1 nothing.
  static std::optional<QPoint> Held(const QWidget& w, const QPointF& n, const QPointF& g) {
    const qreal f = w.devicePixelRatioF();
    const QScreen* screen = w.screen();
    if (f <= 1 || !screen) return std::nullopt;
    const QPointF o = screen->geometry().topLeft();
    const QPointF logical((n.x() - o.x()) / f + o.x(), (n.y() - o.y()) / f + o.y());
    const QPoint held(static_cast<int>(std::floor(logical.x())), static_cast<int>(std::floor(logical.y())));
    const QPointF d = QPointF(held) - g;
    if (std::abs(d.x()) > 1 || std::abs(d.y()) > 1) return std::nullopt;
    return held - QPoint(static_cast<int>(std::floor(g.x())), static_cast<int>(std::floor(g.y())));
  }

  struct Kept {
    bool used = false;
    uint32_t time = 0;
    double x = 0, y = 0;
  };
  void Keep(uint32_t time, double x, double y) {
    kept_[next_] = {true, time, x, y};
    next_ = (next_ + 1) % kept_.size();
  }
  uint8_t xinput_ = 0;
  xcb_atom_t xdndPosition_ = 0;
  QPointF drag_;
  bool haveDrag_ = false;
  std::array<Kept, 64> kept_{};
  size_t next_ = 0;
};

std::unique_ptr<NativePositions>& Natives() {
  static std::unique_ptr<NativePositions> n;
  return n;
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
    const QPointF g = e.globalPosition();
    p = {static_cast<int32_t>(std::floor(g.x())), static_cast<int32_t>(std::floor(g.y()))};
  }
  if (Natives()) {
    const QPoint d = Natives()->Correction(e, w);
    p = {p.x + d.x(), p.y + d.y()};
  }
  s.lastNative = p;
  s.pointerLeft = false;
  const POINT now = core::Pointer();
  if (now.x != p.x || now.y != p.y) core::PointerTo(p.x, p.y);
}

}  // namespace

void UseGlobalPositions(bool use) { P().useGlobal = use; }

POINT DragPoint(MirrorWindow& w, const QPointF& local) {
  POINT p = w.ScreenPoint(local);
  if (Natives()) {
    const QPoint d = Natives()->DragCorrection(w, QPointF(p.x, p.y));
    p = {p.x + d.x(), p.y + d.y()};
  }
  return p;
}

void WatchNativePositions(bool watch) {
  std::unique_ptr<NativePositions>& n = Natives();
  if (n && qApp) qApp->removeNativeEventFilter(n.get());
  n.reset();
  if (!watch || !qApp || QGuiApplication::platformName() != "xcb") return;
  n = std::make_unique<NativePositions>();
  qApp->installNativeEventFilter(n.get());
}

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

bool PointerKnown() { return !P().pointerLeft || !P().useGlobal; }

// Once the pointer is outside, it moves without telling: the ticks that
// wait for a move must look again (and ask the display where it is).
void PointerEntered() {
  if (std::exchange(P().pointerLeft, false)) core::PointerMayHaveMoved();
}
void PointerLeft() {
  if (!std::exchange(P().pointerLeft, true)) core::PointerMayHaveMoved();
}

void MouseMove(MirrorWindow& w, const QMouseEvent& e) { PointerFrom(w, e); }

namespace {
// A double click: the left button's goes to the core as one, another
// button's is a press of that button.
void DoubleClickOf(const QMouseEvent& e) {
  if (e.button() == Qt::LeftButton) core::DoubleClick();
  else if (const int32_t b = ButtonKey(e.button())) core::SetButton(b, true);
}
}  // namespace

void MousePress(MirrorWindow& w, const QMouseEvent& e) {
  PointerFrom(w, e);
  // A press that is the second of a pair is the double click (where Qt
  // delivers that press, it tells of the double click only after it).
  w.clicks.doubleClicked = SecondOfDoubleClick(w.clicks, e);
  if (w.clicks.doubleClicked) return DoubleClickOf(e);
  if (const int32_t b = ButtonKey(e.button())) core::SetButton(b, true);
}

void MouseDoubleClick(MirrorWindow& w, const QMouseEvent& e) {
  if (std::exchange(w.clicks.doubleClicked, false)) return;  // its press was taken as the double click
  // Qt delivered no press for it: the pair ends here all the same.
  PointerFrom(w, e);
  w.clicks.lastPress = false;
  w.clicks.lastButton = e.button();
  w.clicks.lastPressTime = e.timestamp();
  w.clicks.lastPressAt = e.position().toPoint();
  DoubleClickOf(e);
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
