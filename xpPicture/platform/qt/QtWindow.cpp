// The native window of one top-level window: it paints the composed pixels
// it is given, hands its pointer, key and drag events on and lets the form
// follow when the person moves, sizes or closes it.
#include "xpPicture/platform/qt/QtWindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

#include "xpPicture/platform/qt/QtInternal.h"

namespace xp::platform::qt::internal {

// Numbers outside 0 to 15 fall back to the arrow. The presenter handles 99 with a picture and 0
// itself, so 99 comes here only when there is no picture.
Qt::CursorShape StandardShape(int16_t shape) {
  // MousePointer's numbers; 4 (an icon) has no standard shape of its own.
  static constexpr Qt::CursorShape kShapes[16] = {
      Qt::ArrowCursor,     Qt::ArrowCursor,      Qt::CrossCursor,     Qt::IBeamCursor,
      Qt::ArrowCursor,     Qt::SizeAllCursor,    Qt::SizeBDiagCursor, Qt::SizeVerCursor,
      Qt::SizeFDiagCursor, Qt::SizeHorCursor,    Qt::UpArrowCursor,   Qt::WaitCursor,
      Qt::ForbiddenCursor, Qt::BusyCursor,       Qt::WhatsThisCursor, Qt::SizeAllCursor};
  return shape >= 0 && shape < 16 ? kShapes[shape] : Qt::ArrowCursor;
}

// Pixels of the colour 0xFF00FF become transparent, whatever their top byte, and the others
// opaque. The hot spot is the first opaque pixel, reading rows from the top and each from the
// left; a picture with none gets a clear pointer with its hot spot at 0,0.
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

// Each row is cut into runs of solid pixels, one rectangle one pixel high per run. In a row 8 wide
// with 2, 3, 4 and 7 solid, the runs are x 2 with width 3 and x 7 with width 1; an empty row adds
// nothing.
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

// Right and bottom are exclusive. Nothing is clipped here, so the rectangle must lie within the
// surface. The top byte has to be 0xFF because paintEvent reads these pixels as Format_RGB32.
void MakeOpaque(Surface& s, const RECT& r) {
  for (int32_t y = r.top; y < r.bottom; ++y) {
    uint32_t* row = s.Row(y);
    for (int32_t x = r.left; x < r.right; ++x) row[x] |= 0xFF000000u;
  }
}

// With a host the view is a plain child that the host deletes, and `framed` then only decides
// focus. Without one, a framed window is an ordinary top-level window, while the rest float above
// others and never take the focus from the form.
MirrorWindow::MirrorWindow(HWND h, bool framed, QWidget* host)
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

// The core's window is moved to where the host is on the screen, in global coordinates, while the
// view itself sits at 0,0 of the host. Both are touched only when they differ, so a repeated pass
// changes nothing.
void MirrorWindow::FollowHost() {
  QWidget* host = parentWidget();
  if (!host) return;
  const QRect g(host->mapToGlobal(QPoint(0, 0)), host->size());
  RECT r{0, 0, 0, 0};
  GetWindowRect(hwnd, &r);
  if (r.left != g.x() || r.top != g.y() || r.right - r.left != g.width() || r.bottom - r.top != g.height())
    SetWindowPos(hwnd, 0, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  if (geometry() != QRect(QPoint(0, 0), g.size())) setGeometry(QRect(QPoint(0, 0), g.size()));
}

// Rounds down rather than towards zero: a drag at -0.5, just left of the window, gives -1 and not
// 0, which would be inside. A window of its own counts from the core's rectangle, not from Qt's
// idea of its position.
POINT MirrorWindow::ScreenPoint(const QPointF& local) const {
  if (hosted) {
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    return {origin.x() + static_cast<int32_t>(std::floor(local.x())),
            origin.y() + static_cast<int32_t>(std::floor(local.y()))};
  }
  RECT r{0, 0, 0, 0};
  GetWindowRect(hwnd, &r);
  return {r.left + static_cast<int32_t>(std::floor(local.x())), r.top + static_cast<int32_t>(std::floor(local.y()))};
}

void MirrorWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  if (composed.width <= 0 || composed.height <= 0) return;
  // The image borrows the composed pixels without copying them, so they must stay in place until
  // painting ends. Rows follow each other without padding, four bytes to a pixel.
  const QImage img(reinterpret_cast<const uchar*>(composed.pixels.data()), composed.width, composed.height,
                   composed.width * 4, QImage::Format_RGB32);
  // Scaled by the screen's whole ratio, pixel by pixel.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (const QRect& r : e->region()) p.drawImage(r, img, r);
}

void MirrorWindow::mouseMoveEvent(QMouseEvent* e) { MouseMove(*this, *e); }
void MirrorWindow::mousePressEvent(QMouseEvent* e) { MousePress(*this, *e); }
void MirrorWindow::mouseDoubleClickEvent(QMouseEvent* e) { MouseDoubleClick(*this, *e); }
void MirrorWindow::mouseReleaseEvent(QMouseEvent* e) { MouseRelease(*this, *e); }

void MirrorWindow::enterEvent(QEnterEvent* e) {
  PointerEntered();
  QWidget::enterEvent(e);
}

void MirrorWindow::leaveEvent(QEvent* e) {
  PointerLeft();
  Schedule();
  QWidget::leaveEvent(e);
}

void MirrorWindow::keyPressEvent(QKeyEvent* e) { KeyPress(*e); }
void MirrorWindow::keyReleaseEvent(QKeyEvent* e) { KeyRelease(*e); }

void MirrorWindow::focusInEvent(QFocusEvent* e) {
  // An activated form takes the keys unless one of its windows has them.
  if (framed && GetRootWindow(GetFocus()) != hwnd) SetFocus(hwnd);
  QWidget::focusInEvent(e);
}

void MirrorWindow::closeEvent(QCloseEvent* e) {
  if (hosted) return QWidget::closeEvent(e);
  // The form decides; the presenter hides the window when it is unloaded.
  e->ignore();
  // The form may be gone when this returns. The presenter only hides such a window and deletes it
  // later, so this object still stands for the rest of the handler.
  SendMessageA(hwnd, WM_CLOSE, 0, 0);
  Schedule();
}

void MirrorWindow::moveEvent(QMoveEvent*) { Follow(); }
void MirrorWindow::resizeEvent(QResizeEvent*) { Follow(); }

void MirrorWindow::dragEnterEvent(QDragEnterEvent* e) { DragEnter(*this, *e); }
void MirrorWindow::dragMoveEvent(QDragMoveEvent* e) { DragOver(*this, *e, 2); }
void MirrorWindow::dragLeaveEvent(QDragLeaveEvent*) { LeaveDrag(*this); }
void MirrorWindow::dropEvent(QDropEvent* e) { Drop(*this, *e); }

// Takes over a place or size that came from outside the core. Changes made during a presentation
// pass are skipped, as they are the core's own coming back; the presenter queues one call after
// first showing a framed window to catch where it ended up.
void MirrorWindow::Follow() {
  if (!framed || hosted || Syncing() || !isVisible()) return;
  const QRect g = geometry();
  if (g == applied) return;
  // Noted before the core is told, so that the next pass finds the rectangle already applied and
  // does not move the window again. If the core settles on another rectangle, that pass sees the
  // difference and applies it.
  applied = g;
  SetWindowPos(hwnd, 0, g.x(), g.y(), g.width(), g.height(), SWP_NOZORDER | SWP_NOACTIVATE);
  Schedule();
}

}  // namespace xp::platform::qt::internal
