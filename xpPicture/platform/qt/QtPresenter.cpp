// SPDX-License-Identifier: MIT
// Which native window shows which top-level window of the core, and what
// each shows: one pass per turn of the event loop paints what changed, keeps
// the stacking of the core and the pointer's shape. Windows hosted inside a
// widget of the application are shown there instead.
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "xpPicture/platform/qt/QtDesktop.h"
#include "xpPicture/platform/qt/QtInternal.h"
#include "xpPicture/platform/qt/QtWindow.h"

namespace xp::platform::qt {
namespace internal {
namespace {

constexpr const char* kFormClass = "OmbrixForm";
constexpr qsizetype kLongestTitle = 4096;  // characters

struct PresenterState {
  bool syncQueued = false;
  bool syncing = false;
  bool resync = false;  // asked for while a pass ran (a modal loop inside a paint)
  std::map<HWND, std::unique_ptr<MirrorWindow>> natives;
  // Windows shown inside a widget of the application: the host, and the
  // view that the host owns (Qt deletes it with the host).
  struct Hosted {
    QPointer<QWidget> host;
    QPointer<MirrorWindow> view;
  };
  std::map<HWND, Hosted> hosted;
  std::vector<HWND> order;  // visible top-level windows, bottom first, as last shown
};

PresenterState& W() {
  static PresenterState s;
  return s;
}

MirrorWindow* ViewOfHost(QObject* host) {
  for (auto& [h, hosted] : W().hosted)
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
  PresenterState& s = W();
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
void PresentHosted(HWND h, PresenterState::Hosted& hosted) {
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
  PresenterState& s = W();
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
  // A title longer than any title bar shows is cut: the whole of a huge one
  // is more than one request to the display server may carry.
  const QString shown = title.size() > kLongestTitle ? title.left(kLongestTitle) : title;
  if (n.windowTitle() != shown) n.setWindowTitle(shown);
  const bool enabled = IsWindowEnabled(h);
  if (n.isEnabled() != enabled) n.setEnabled(enabled);
  if (g != n.applied) {
    n.applied = g;
    if (n.framed && !n.placed) {
      // Placed as applications are: a window manager puts the frame where
      // the form is (on the screen) and the form follows to its inside.
      n.resize(g.size());
      n.move(g.topLeft());
    } else {
      n.setGeometry(g);
    }
  }
  ShowRegionAndChanges(h, n);
  n.placed = true;
  if (!n.isVisible()) {
    n.show();
    if (n.framed) n.activateWindow();
    // Where the frame put it, once this pass is over (a window manager tells later).
    if (n.framed) QMetaObject::invokeMethod(&n, [&n] { n.Follow(); }, Qt::QueuedConnection);
  }
}

}  // namespace

void Schedule() {
  PresenterState& s = W();
  if (s.syncQueued || !Running() || !qApp) return;
  s.syncQueued = true;
  QMetaObject::invokeMethod(qApp, [] { Sync(); }, Qt::QueuedConnection);
}

bool Syncing() { return W().syncing; }

void Sync() {
  PresenterState& s = W();
  s.syncQueued = false;
  if (!Running()) return;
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
  // The windows shown, and those whose native window or hosting may have
  // to go; the hidden rest (a tooltip window per control) is not looked at.
  const std::vector<HWND> tops = core::ShownTopLevelWindows();
  std::vector<HWND> going;
  for (const auto& [h, n] : s.natives)
    if (std::find(tops.begin(), tops.end(), h) == tops.end()) going.push_back(h);
  for (const auto& [h, hosted] : s.hosted)
    if (std::find(tops.begin(), tops.end(), h) == tops.end()) going.push_back(h);
  for (HWND h : going) Present(h);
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

void AbandonPresenting() {
  PresenterState& s = W();
  for (auto& [h, n] : s.natives) (void)n.release();
  s.natives.clear();
  s.hosted.clear();
  s.order.clear();
}

void StopPresenting() {
  PresenterState& s = W();
  for (auto& [h, n] : s.natives) n->hide();
  s.natives.clear();
  for (auto& [h, hosted] : s.hosted) delete hosted.view.data();
  s.hosted.clear();
  s.order.clear();
}

}  // namespace internal

using namespace internal;

QWidget* NativeWindow(HWND window) {
  PresenterState& s = W();
  if (auto h = s.hosted.find(window); h != s.hosted.end()) return h->second.view;
  auto it = s.natives.find(window);
  return it == s.natives.end() ? nullptr : it->second.get();
}

void HostWindow(HWND window, QWidget* host) {
  PresenterState& s = W();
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
