#pragma once
// The native window that mirrors one top-level window of the core (or shows
// it inside a host widget of the application): painted from the composed
// pixels, its events handed to the input and drag parts.
#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QWidget>

#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdi/Surface.h"

#pragma GCC visibility push(hidden)

namespace xp::platform::qt::internal {

class MirrorWindow : public QWidget {
 public:
  MirrorWindow(HWND h, bool framed, QWidget* host = nullptr);

  const HWND hwnd;
  const bool framed;
  const bool hosted;

  // The window takes the host's place on the screen and its size.
  void FollowHost();
  // A point of the native window on the core's screen.
  POINT ScreenPoint(const QPointF& local) const;

  Surface composed;  // the window as the core composes it; painted from its own memory
  QRect applied;     // the geometry last given to the native window
  bool placed = false;  // given its first place on the screen
  WindowRegionRef region;
  int16_t cursorShape = -1;
  PictureRef cursorIcon;
  // The input part's memory of the last press, for Qt's double-click rule.
  struct Clicks {
    bool lastPress = false;  // a press that a second one would make a double click
    Qt::MouseButton lastButton = Qt::NoButton;
    ulong lastPressTime = 0;
    QPoint lastPressAt;
    bool doubleClicked = false;  // the last press was taken as the double click
  } clicks;
  // The drag part's target under a drag and where the drag was last.
  HWND dragTarget = 0;
  POINT dragAt{0, 0};

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void moveEvent(QMoveEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent*) override;
  void dropEvent(QDropEvent* e) override;


 public:
  // The person (or the window manager) moved or sized the form: the form
  // follows (its Resize runs).
  void Follow();
};

// The pointer of a MousePointer number; 4 (an icon) has no standard shape of its own.
Qt::CursorShape StandardShape(int16_t shape);
// A pointer picture (MouseIcon): the key colour magenta is not part of the
// pointer, and the hot spot is the first pixel of the top-most row that is.
QCursor PointerFromPicture(const Picture& picture);
QRegion RegionOf(const WindowRegion& r);
// The composed pixels are shown as they are: whole pixels, never blended.
void MakeOpaque(Surface& s, const RECT& r);

}  // namespace xp::platform::qt::internal

#pragma GCC visibility pop
