// The Qt backend of the desktop core. The core keeps every window; this
// file gives it the real clock, mirrors each visible top-level window as a
// native window (painted from the composed pixels, only where they changed)
// and feeds the native windows' input into the core's routing.
#include "xpPicture/platform/qt/QtDesktop.h"

#include <xcb/xcb.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

#include "xpPicture/platform/Desktop.h"
#include "xpPicture/platform/MessageBox.h"
#include "xpPicture/platform/Timer.h"
#include "xpPicture/platform/desktop/DesktopCore.h"

namespace xp::platform::qt {
namespace {

namespace core = xp::platform::desktop;

constexpr const char* kFormClass = "OmbrixForm";

class MirrorWindow;

struct QtState {
  std::unique_ptr<QApplication> ownApp;  // when no application was there before
  bool running = false;
  bool quit = false;
  bool syncQueued = false;
  bool syncing = false;
  bool resync = false;  // asked for while a pass ran (a modal loop inside a paint)
  std::chrono::steady_clock::time_point start;
  std::map<HWND, std::unique_ptr<MirrorWindow>> natives;
  // Windows shown inside a widget of the application: the host, and the
  // view that the host owns (Qt deletes it with the host).
  struct Hosted {
    QPointer<QWidget> host;
    QPointer<MirrorWindow> view;
  };
  std::map<HWND, Hosted> hosted;
  bool postRoutine = false;
  std::vector<HWND> order;  // visible top-level windows, bottom first, as last shown
  std::unique_ptr<QTimer> timer;
  uint64_t armedDue = 0;
  // The pointer as the native windows reported it, and whether it has left them since.
  POINT lastNative{0, 0};
  bool pointerLeft = true;
  bool useGlobal = true;  // false where the compositor withholds global positions
  MessageBoxHandler previousBox;
  std::unique_ptr<QSocketNotifier> signalNotifier;
};

QtState& Q() {
  static QtState s;
  return s;
}

int g_signalPipe[2] = {-1, -1};

void Sync();

// Schedules one presentation pass for the next turn of the event loop.
void Schedule() {
  QtState& s = Q();
  if (s.syncQueued || !s.running || !qApp) return;
  s.syncQueued = true;
  QMetaObject::invokeMethod(qApp, [] { Sync(); }, Qt::QueuedConnection);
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

Qt::CursorShape StandardShape(int16_t shape) {
  // MousePointer's numbers; 4 (an icon) has no standard shape of its own.
  static constexpr Qt::CursorShape kShapes[16] = {
      Qt::ArrowCursor,     Qt::ArrowCursor,      Qt::CrossCursor,     Qt::IBeamCursor,
      Qt::ArrowCursor,     Qt::SizeAllCursor,    Qt::SizeBDiagCursor, Qt::SizeVerCursor,
      Qt::SizeFDiagCursor, Qt::SizeHorCursor,    Qt::UpArrowCursor,   Qt::WaitCursor,
      Qt::ForbiddenCursor, Qt::BusyCursor,       Qt::WhatsThisCursor, Qt::SizeAllCursor};
  return shape >= 0 && shape < 16 ? kShapes[shape] : Qt::ArrowCursor;
}

// A pointer picture (MouseIcon): the key colour magenta is not part of the
// pointer, and the hot spot is the first pixel of the top-most row that is.
QCursor PointerFromPicture(const Picture& picture) {
  const Surface& s = picture.Pixels();
  QImage img(s.width, s.height, QImage::Format_ARGB32);
  QPoint hot(-1, -1);
  for (int32_t y = 0; y < s.height; ++y) {
    const uint32_t* in = s.Row(y);
    auto* out = reinterpret_cast<uint32_t*>(img.scanLine(y));
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t rgb = in[x] & 0x00FFFFFFu;
      const bool part = rgb != 0x00FF00FFu;
      out[x] = part ? rgb | 0xFF000000u : 0;
      if (part && hot.x() < 0) hot = QPoint(x, y);
    }
  }
  return QCursor(QPixmap::fromImage(img), std::max(hot.x(), 0), std::max(hot.y(), 0));
}

QRegion RegionOf(const WindowRegion& r) {
  QRegion region;
  for (int32_t y = 0; y < r.height; ++y) {
    int32_t x = 0;
    while (x < r.width) {
      while (x < r.width && !r.Solid(x, y)) ++x;
      const int32_t from = x;
      while (x < r.width && r.Solid(x, y)) ++x;
      if (x > from) region += QRect(from, y, x - from, 1);
    }
  }
  return region;
}

// The composed pixels are shown as they are: whole pixels, never blended.
void MakeOpaque(Surface& s, const RECT& r) {
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = s.Row(y);
    for (int32_t x = r.left; x < r.right; ++x) row[x] |= 0xFF000000u;
  }
}

class MirrorWindow : public QWidget {
 public:
  MirrorWindow(HWND h, bool framed, QWidget* host = nullptr)
      : QWidget(host, host     ? Qt::Widget
                      : framed ? Qt::Window
                               : Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                     Qt::WindowDoesNotAcceptFocus),
        hwnd(h),
        framed(framed),
        hosted(host != nullptr) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setAcceptDrops(true);
    if (framed) {
      setFocusPolicy(Qt::StrongFocus);
    } else {
      setAttribute(Qt::WA_ShowWithoutActivating);
      setFocusPolicy(Qt::NoFocus);
    }
  }

  const HWND hwnd;
  const bool framed;
  const bool hosted;

  // The window takes the host's place on the screen and its size.
  void FollowHost() {
    QWidget* host = parentWidget();
    if (!host) return;
    const QRect g(host->mapToGlobal(QPoint(0, 0)), host->size());
    RECT r{0, 0, 0, 0};
    GetWindowRect(hwnd, &r);
    if (r.left != g.x() || r.top != g.y() || r.right - r.left != g.width() || r.bottom - r.top != g.height())
      SetWindowPos(hwnd, 0, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    if (geometry() != QRect(QPoint(0, 0), g.size())) setGeometry(QRect(QPoint(0, 0), g.size()));
  }
  Surface composed;  // the window as the core composes it; painted from its own memory
  QRect applied;     // the geometry last given to the native window
  WindowRegionRef region;
  int16_t cursorShape = -1;
  PictureRef cursorIcon;
  HWND dragTarget = 0;
  POINT dragAt{0, 0};

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    if (composed.width <= 0 || composed.height <= 0) return;
    const QImage img(reinterpret_cast<const uchar*>(composed.pixels.data()), composed.width, composed.height,
                     composed.width * 4, QImage::Format_RGB32);
    // Scaled by the screen's whole ratio, pixel by pixel.
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const QRect& r : e->region()) p.drawImage(r, img, r);
  }

  void mouseMoveEvent(QMouseEvent* e) override { PointerFrom(*e); }
  void mousePressEvent(QMouseEvent* e) override {
    PointerFrom(*e);
    // The second press of a double click is the double click (Qt tells of it only after the press).
    if (e->button() == Qt::LeftButton && SecondOfDoubleClick(*e)) {
      doubleClicked = true;
      core::DoubleClick();
      return;
    }
    if (const int32_t b = ButtonKey(e->button())) core::SetButton(b, true);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (std::exchange(doubleClicked, false)) return;
    PointerFrom(*e);
    if (e->button() == Qt::LeftButton) core::DoubleClick();
    else if (const int32_t b = ButtonKey(e->button())) core::SetButton(b, true);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    PointerFrom(*e);
    if (const int32_t b = ButtonKey(e->button())) core::SetButton(b, false);
  }
  void enterEvent(QEnterEvent* e) override {
    Q().pointerLeft = false;
    QWidget::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    Q().pointerLeft = true;
    Schedule();
    QWidget::leaveEvent(e);
  }

  void keyPressEvent(QKeyEvent* e) override {
    if (const int32_t vk = VirtualKey(*e)) core::SetKey(vk, true);
    const QString text = e->text();
    if (text.size() == 1 && text[0].unicode() >= 8 && text[0].unicode() < 127) core::TypeChar(text[0].unicode());
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    if (e->isAutoRepeat()) return;
    if (const int32_t vk = VirtualKey(*e)) core::SetKey(vk, false);
  }
  void focusInEvent(QFocusEvent* e) override {
    // An activated form takes the keys unless one of its windows has them.
    if (framed && GetRootWindow(GetFocus()) != hwnd) SetFocus(hwnd);
    QWidget::focusInEvent(e);
  }

  void closeEvent(QCloseEvent* e) override {
    if (hosted) return QWidget::closeEvent(e);
    // The form decides; the presenter hides the window when it is unloaded.
    e->ignore();
    SendMessageA(hwnd, WM_CLOSE, 0, 0);
    Schedule();
  }

  void moveEvent(QMoveEvent*) override { Follow(); }
  void resizeEvent(QResizeEvent*) override { Follow(); }

  void dragEnterEvent(QDragEnterEvent* e) override { DragOver(*e, 0); }
  void dragMoveEvent(QDragMoveEvent* e) override { DragOver(*e, 2); }
  void dragLeaveEvent(QDragLeaveEvent*) override { LeaveDrag(); }
  void dropEvent(QDropEvent* e) override {
    const POINT at = ScreenPoint(e->position());
    const HWND target = dragTarget;
    dragTarget = 0;
    if (!target || !core::TakesDrops(at.x, at.y)) {
      e->ignore();
      return;
    }
    std::vector<rt::Variant> args = {rt::Variant(rt::ObjectRef(DataOf(*e->mimeData()))),
                                     rt::Variant(Effects(e->possibleActions())), rt::Variant(Buttons(*e)),
                                     rt::Variant(Shift(*e)), rt::Variant(0.0f), rt::Variant(0.0f)};
    core::DeliverOle(OleEvent::DragDrop, at.x, at.y, args, 0);
    Accept(*e, args[1].ToLong());
  }

 private:
  // Qt's own rule: the same button again within the time and the distance of a double click.
  bool SecondOfDoubleClick(const QMouseEvent& e) {
    const QPoint at = e.position().toPoint();
    const bool second = lastPress && e.timestamp() - lastPressTime < static_cast<ulong>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                        (at - lastPressAt).manhattanLength() <= QGuiApplication::styleHints()->mouseDoubleClickDistance();
    lastPress = !second;
    lastPressTime = e.timestamp();
    lastPressAt = at;
    return second;
  }

  bool lastPress = false;
  ulong lastPressTime = 0;
  QPoint lastPressAt;
  bool doubleClicked = false;

  POINT ScreenPoint(const QPointF& local) const {
    if (hosted) {
      const QPoint origin = mapToGlobal(QPoint(0, 0));
      return {origin.x() + static_cast<int32_t>(std::floor(local.x())),
              origin.y() + static_cast<int32_t>(std::floor(local.y()))};
    }
    RECT r{0, 0, 0, 0};
    GetWindowRect(hwnd, &r);
    return {r.left + static_cast<int32_t>(std::floor(local.x())), r.top + static_cast<int32_t>(std::floor(local.y()))};
  }

  void PointerFrom(const QMouseEvent& e) {
    QtState& s = Q();
    // A host moves with its window without telling its children, and the
    // keys may have gone to the application's other widgets: the event
    // says which modifiers are down.
    if (hosted) {
      FollowHost();
      const Qt::KeyboardModifiers m = e.modifiers();
      for (auto [vk, down] : {std::pair{VK_SHIFT, (m & Qt::ShiftModifier) != 0},
                              std::pair{VK_CONTROL, (m & Qt::ControlModifier) != 0},
                              std::pair{VK_MENU, (m & Qt::AltModifier) != 0}})
        if (core::IsKeyDown(vk) != down) core::SetKey(vk, down);
    }
    POINT p = ScreenPoint(e.position());
    if (s.useGlobal && !hosted) {
      const QPoint g = e.globalPosition().toPoint();
      p = {g.x(), g.y()};
    }
    s.lastNative = p;
    s.pointerLeft = false;
    const POINT now = core::Pointer();
    if (now.x != p.x || now.y != p.y) core::PointerTo(p.x, p.y);
  }

  // The person moved or sized the form: the form follows (its Resize runs).
  void Follow() {
    if (!framed || hosted || Q().syncing || !isVisible()) return;
    const QRect g = geometry();
    if (g == applied) return;
    applied = g;
    SetWindowPos(hwnd, 0, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    Schedule();
  }

  static DataObjectRef DataOf(const QMimeData& mime) {
    auto data = std::make_shared<DataObject>();
    if (mime.hasUrls()) {
      std::string files;
      for (const QUrl& url : mime.urls())
        if (url.isLocalFile()) files += (files.empty() ? "" : "\n") + url.toLocalFile().toStdString();
      if (!files.empty()) data->SetData(rt::Variant(files), vbCFFiles);
    }
    if (!data->GetFormat(vbCFFiles) && mime.hasText()) data->SetData(rt::Variant(mime.text().toStdString()), vbCFText);
    return data;
  }
  static int32_t Effects(Qt::DropActions actions) {
    return ((actions & Qt::CopyAction) ? 1 : 0) | ((actions & Qt::MoveAction) ? 2 : 0);
  }
  static int16_t Buttons(const QDropEvent& e) {
    const Qt::MouseButtons b = e.buttons();
    return static_cast<int16_t>(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) |
                                ((b & Qt::MiddleButton) ? 4 : 0));
  }
  static int16_t Shift(const QDropEvent& e) {
    const Qt::KeyboardModifiers m = e.modifiers();
    return static_cast<int16_t>(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                                ((m & Qt::AltModifier) ? 4 : 0));
  }
  static void Accept(QDropEvent& e, int32_t effect) {
    if (effect & 1) e.setDropAction(Qt::CopyAction);
    else if (effect & 2) e.setDropAction(Qt::MoveAction);
    if (effect & 3) e.accept();
    else e.ignore();
  }

  void DragOver(QDragMoveEvent& e, int16_t state) {
    const POINT at = ScreenPoint(e.position());
    const HWND target = core::TakesDrops(at.x, at.y) ? WindowFromPoint(at) : 0;
    if (target != dragTarget) {
      LeaveDrag();
      state = 0;
    }
    if (!target) {
      // Still asked again as the pointer moves on.
      e.ignore(QRect());
      return;
    }
    dragTarget = target;
    dragAt = at;
    std::vector<rt::Variant> args = {rt::Variant(rt::ObjectRef(DataOf(*e.mimeData()))),
                                     rt::Variant(Effects(e.possibleActions())), rt::Variant(Buttons(e)),
                                     rt::Variant(Shift(e)), rt::Variant(0.0f), rt::Variant(0.0f),
                                     rt::Variant(state)};
    core::DeliverOle(OleEvent::DragOver, at.x, at.y, args, target);
    Accept(e, args[1].ToLong());
  }

  void LeaveDrag() {
    if (!dragTarget) return;
    const HWND target = std::exchange(dragTarget, 0);
    if (!IsWindow(target)) return;
    std::vector<rt::Variant> args = {rt::Variant(rt::ObjectRef(std::make_shared<DataObject>())),
                                     rt::Variant(int32_t{0}), rt::Variant(int16_t{0}), rt::Variant(int16_t{0}),
                                     rt::Variant(0.0f), rt::Variant(0.0f), rt::Variant(int16_t{1})};
    core::DeliverOle(OleEvent::DragOver, dragAt.x, dragAt.y, args, target);
  }
};

MirrorWindow* ViewOfHost(QObject* host) {
  for (auto& [h, hosted] : Q().hosted)
    if (hosted.host == host) return hosted.view;
  return nullptr;
}

// A host that is shown, hidden, moved or sized has its window presented
// again; pointer events sent to the host itself (not to the view over it)
// go on to the view.
class HostWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
        if (MirrorWindow* view = ViewOfHost(watched); view && view->isVisible()) {
          const auto& m = static_cast<const QMouseEvent&>(*e);
          QMouseEvent copy(m.type(), m.position(), m.scenePosition(), m.globalPosition(), m.button(), m.buttons(),
                           m.modifiers(), m.pointingDevice());
          copy.setTimestamp(m.timestamp());
          QCoreApplication::sendEvent(view, &copy);
          return true;
        }
        break;
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::Move:
      case QEvent::Resize:
        Schedule();
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, e);
  }
};

HostWatcher& Watcher() {
  static HostWatcher watcher;
  return watcher;
}

void ApplyCursor() {
  QtState& s = Q();
  const HWND root = GetRootWindow(WindowFromPoint(core::Pointer()));
  MirrorWindow* view = nullptr;
  if (auto it = s.natives.find(root); it != s.natives.end()) view = it->second.get();
  else if (auto h = s.hosted.find(root); h != s.hosted.end()) view = h->second.view;
  if (!view) return;
  MirrorWindow& n = *view;
  const int16_t shape = core::PointerShape();
  const PictureRef icon = shape == 99 ? core::PointerIcon() : nullptr;
  if (shape == n.cursorShape && icon == n.cursorIcon) return;
  n.cursorShape = shape;
  n.cursorIcon = icon;
  if (shape == 99 && icon) n.setCursor(PointerFromPicture(*icon));
  else if (shape == 0) n.unsetCursor();
  else n.setCursor(StandardShape(shape));
}

void ArmTimer() {
  QtState& s = Q();
  uint64_t due = 0;
  if (!core::NextTimerDue(&due)) {
    s.timer->stop();
    return;
  }
  if (s.timer->isActive() && s.armedDue == due) return;
  const uint64_t now = core::CurrentBackend().Now();
  s.armedDue = due;
  s.timer->start(static_cast<int>(std::min<uint64_t>(due > now ? due - now : 0, 1u << 30)));
}

// The window's see-through region and the pixels that changed since the last pass.
void ShowRegionAndChanges(HWND h, MirrorWindow& n) {
  if (const WindowRegionRef region = GetWindowRgn(h); region != n.region) {
    n.region = region;
    if (region) n.setMask(RegionOf(*region));
    else n.clearMask();
  }
  for (const RECT& d : core::PresentWindow(h, n.composed)) {
    MakeOpaque(n.composed, d);
    n.update(QRect(d.left, d.top, d.right - d.left, d.bottom - d.top));
  }
}

// Shows a hosted window inside its host.
void PresentHosted(HWND h, QtState::Hosted& hosted) {
  QWidget* host = hosted.host;
  if (!host) return;
  if (!hosted.view) {
    hosted.view = new MirrorWindow(h, true, host);
    host->setFocusProxy(hosted.view);
  }
  MirrorWindow& n = *hosted.view;
  const bool enabled = IsWindowEnabled(h);
  if (n.isEnabled() != enabled) n.setEnabled(enabled);
  if (!IsWindowVisible(h) || !host->isVisible()) {
    if (n.isVisible()) n.hide();
    return;
  }
  n.FollowHost();
  ShowRegionAndChanges(h, n);
  if (!n.isVisible()) n.show();
}

// Shows one top-level window as the core has it.
void Present(HWND h) {
  QtState& s = Q();
  if (auto hosted = s.hosted.find(h); hosted != s.hosted.end()) return PresentHosted(h, hosted->second);
  RECT r{0, 0, 0, 0};
  GetWindowRect(h, &r);
  const QRect g(r.left, r.top, r.right - r.left, r.bottom - r.top);
  auto it = s.natives.find(h);
  if (!IsWindowVisible(h) || g.isEmpty()) {
    if (it != s.natives.end() && it->second->isVisible()) it->second->hide();
    return;
  }
  if (it == s.natives.end()) {
    it = s.natives.emplace(h, std::make_unique<MirrorWindow>(h, GetClassNameA(h) == kFormClass)).first;
    // A popup is placed with its owner (where the compositor places windows itself).
    if (!it->second->framed)
      if (auto owner = s.natives.find(GetParent(h)); owner != s.natives.end()) {
        it->second->winId();
        owner->second->winId();
        it->second->windowHandle()->setTransientParent(owner->second->windowHandle());
      }
  }
  MirrorWindow& n = *it->second;
  const QString title = QString::fromStdString(GetWindowTextA(h));
  if (n.windowTitle() != title) n.setWindowTitle(title);
  const bool enabled = IsWindowEnabled(h);
  if (n.isEnabled() != enabled) n.setEnabled(enabled);
  if (g != n.applied) {
    n.applied = g;
    n.setGeometry(g);
  }
  ShowRegionAndChanges(h, n);
  if (!n.isVisible()) {
    n.show();
    if (n.framed) n.activateWindow();
  }
}

void Sync() {
  QtState& s = Q();
  s.syncQueued = false;
  if (!s.running) return;
  if (s.syncing) {
    // Once the running pass ends; a loop inside it does not spin meanwhile.
    s.resync = true;
    return;
  }
  s.syncing = true;
  core::Pump();
  for (auto it = s.natives.begin(); it != s.natives.end();) {
    if (IsWindow(it->first)) {
      ++it;
      continue;
    }
    // Deleted later: the window may be inside one of its own handlers.
    it->second->hide();
    it->second.release()->deleteLater();
    it = s.natives.erase(it);
  }
  for (auto it = s.hosted.begin(); it != s.hosted.end();) {
    if (IsWindow(it->first) && it->second.host) {
      ++it;
      continue;
    }
    if (it->second.view) it->second.view->deleteLater();
    it = s.hosted.erase(it);
  }
  const std::vector<HWND> tops = GetTopLevelWindows();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) Present(*it);
  // The stacking follows the core's when it changed.
  std::vector<HWND> order;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (auto n = s.natives.find(*it); n != s.natives.end() && n->second->isVisible()) order.push_back(*it);
  // Newly shown windows come up on top by themselves; the others are
  // raised only when their order changed.
  std::vector<HWND> kept, before;
  for (HWND h : order)
    if (std::find(s.order.begin(), s.order.end(), h) != s.order.end()) kept.push_back(h);
  for (HWND h : s.order)
    if (std::find(order.begin(), order.end(), h) != order.end()) before.push_back(h);
  if (kept != before)
    for (HWND h : order) s.natives[h]->raise();
  s.order = std::move(order);
  ApplyCursor();
  ArmTimer();
  s.syncing = false;
  if (std::exchange(s.resync, false)) Schedule();
}

class QtBackend : public core::Backend {
 public:
  uint64_t Now() override {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - Q().start).count());
  }
  bool Presents() const override { return true; }
  void Wake() override { Schedule(); }
  void CursorPos(POINT& point) override {
    QtState& s = Q();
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
  void ProcessEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    core::RunTimers(Now());
    Sync();
  }
  void RunModalLoop(HWND, const std::function<bool()>& done) override {
    Sync();
    while (!done() && !Q().quit) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
};

QtBackend& Backend() {
  static QtBackend backend;
  return backend;
}

int32_t ShowMessageBox(const MessageBoxRecord& box) {
  if (Q().quit) return IDOK;
  QMessageBox m((box.style & MB_ICONSTOP) ? QMessageBox::Critical : QMessageBox::NoIcon,
                QString::fromStdString(box.caption), QString::fromStdString(box.text), QMessageBox::Ok);
  m.exec();
  return IDOK;
}

bool X11Reachable() {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screen);
  const bool ok = c && xcb_connection_has_error(c) == 0;
  if (c) xcb_disconnect(c);
  return ok;
}

bool WaylandPluginInstalled() {
  const QDir dir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms");
  return !dir.entryList({"libqwayland*.so"}, QDir::Files).isEmpty();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Qt gives up on a platform it cannot open by ending the process: the
// display is tried here first.
bool DisplayReachable(std::string* why) {
  const std::string platform = Env("QT_QPA_PLATFORM");
  const bool x11 = platform.rfind("xcb", 0) == 0, wayland = platform.rfind("wayland", 0) == 0;
  if (!platform.empty() && !x11 && !wayland) return true;  // offscreen, vnc and the like need no display
  if (!x11 && !Env("WAYLAND_DISPLAY").empty() && WaylandPluginInstalled()) {
    if (platform.empty()) setenv("QT_QPA_PLATFORM", "wayland", 1);
    return true;
  }
  if (!wayland && !Env("DISPLAY").empty() && X11Reachable()) {
    if (platform.empty()) setenv("QT_QPA_PLATFORM", "xcb", 1);
    return true;
  }
  if (why) {
    if (wayland) *why = "no Wayland display to show windows on";
    else if (Env("DISPLAY").empty()) *why = "no display to show windows on (DISPLAY is not set)";
    else *why = "cannot open the display " + Env("DISPLAY");
  }
  return false;
}

}  // namespace

bool StartDesktop(std::string* why) {
  QtState& s = Q();
  if (s.running) return true;
  if (!qApp) {
    if (!DisplayReachable(why)) return false;
    // Whole ratios only, so that pictures scale pixel by pixel.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    static int argc = 1;
    static char name[] = "ombrix";
    static char* argv[] = {name, nullptr};
    s.ownApp = std::make_unique<QApplication>(argc, argv);
  } else if (!s.postRoutine) {
    // The application's own QApplication: the desktop stops before it goes
    // (its windows are Qt's widgets).
    s.postRoutine = true;
    qAddPostRoutine([] {
      Q().postRoutine = false;
      StopDesktop();
    });
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) {
    if (why) *why = "the display has no screen";
    s.ownApp.reset();
    return false;
  }
  s.start = std::chrono::steady_clock::now();
  s.useGlobal = QGuiApplication::platformName() != "wayland";
  s.quit = false;
  const QRect geometry = screen->geometry();
  const double dpi = screen->logicalDotsPerInch();
  core::SetScreen(geometry.width(), geometry.height(),
                  std::max(1, static_cast<int32_t>(std::lround(1440.0 / (dpi > 0 ? dpi : 96.0)))));
  s.timer = std::make_unique<QTimer>();
  s.timer->setSingleShot(true);
  s.timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(s.timer.get(), &QTimer::timeout, [] {
    core::RunTimers(Backend().Now());
    Sync();
  });
  core::SetBackend(&Backend());
  s.previousBox = SetMessageBoxHandler(ShowMessageBox);
  s.running = true;
  Schedule();
  return true;
}

void StopDesktop() {
  QtState& s = Q();
  if (!s.running) return;
  s.running = false;
  for (auto& [h, n] : s.natives) n->hide();
  s.natives.clear();
  for (auto& [h, hosted] : s.hosted) delete hosted.view.data();
  s.hosted.clear();
  s.order.clear();
  s.timer.reset();
  s.signalNotifier.reset();
  SetMessageBoxHandler(std::move(s.previousBox));
  core::SetBackend(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  s.ownApp.reset();
}

bool DesktopRunning() { return Q().running; }

bool RunEventLoop(const std::function<bool()>& done, uint32_t milliseconds) {
  QtState& s = Q();
  if (!s.running) return false;
  bool timedOut = false;
  QTimer limit;
  if (milliseconds > 0) {
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, [&timedOut] { timedOut = true; });
    limit.start(static_cast<int>(std::min<uint32_t>(milliseconds, 1u << 30)));
  }
  Sync();
  while (!s.quit && !timedOut && !(done && done())) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  core::Pump();
  return !s.quit;
}

void Quit() {
  QtState& s = Q();
  s.quit = true;
  if (!qApp) return;
  // A message box or another modal widget returns from its own loop.
  if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  QMetaObject::invokeMethod(qApp, [] {}, Qt::QueuedConnection);
}

bool QuitRequested() { return Q().quit; }

void QuitOnSignals() {
  QtState& s = Q();
  if (!s.running || s.signalNotifier) return;
  if (g_signalPipe[0] < 0 && pipe(g_signalPipe) != 0) return;
  struct sigaction sa {};
  sa.sa_handler = [](int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &b, 1);
  };
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  s.signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
  QObject::connect(s.signalNotifier.get(), &QSocketNotifier::activated, [] {
    char b = 0;
    [[maybe_unused]] const ssize_t n = read(g_signalPipe[0], &b, 1);
    Quit();
  });
}

QWidget* NativeWindow(HWND window) {
  QtState& s = Q();
  if (auto h = s.hosted.find(window); h != s.hosted.end()) return h->second.view;
  auto it = s.natives.find(window);
  return it == s.natives.end() ? nullptr : it->second.get();
}

void HostWindow(HWND window, QWidget* host) {
  QtState& s = Q();
  auto it = s.hosted.find(window);
  if (it != s.hosted.end()) {
    if (it->second.host == host) return;
    if (it->second.host && it->second.host->focusProxy() == it->second.view) it->second.host->setFocusProxy(nullptr);
    if (it->second.host) it->second.host->removeEventFilter(&Watcher());
    delete it->second.view.data();
    s.hosted.erase(it);
  }
  if (host) {
    // The window's own native window goes; the host shows it from now on.
    if (auto n = s.natives.find(window); n != s.natives.end()) {
      n->second->hide();
      n->second.release()->deleteLater();
      s.natives.erase(n);
      s.order.erase(std::remove(s.order.begin(), s.order.end(), window), s.order.end());
    }
    s.hosted[window].host = host;
    host->installEventFilter(&Watcher());
  }
  Schedule();
}

}  // namespace xp::platform::qt

// Entry points by name, for programs that load this library only when they
// show a window (the tool does, so that its other commands start without Qt).
extern "C" {
bool OmbrixQtStartDesktop(std::string* why) { return xp::platform::qt::StartDesktop(why); }
void OmbrixQtStopDesktop() { xp::platform::qt::StopDesktop(); }
bool OmbrixQtRunEventLoop(const std::function<bool()>* done, uint32_t milliseconds) {
  return xp::platform::qt::RunEventLoop(done ? *done : std::function<bool()>(), milliseconds);
}
void OmbrixQtQuitOnSignals() { xp::platform::qt::QuitOnSignals(); }
}
