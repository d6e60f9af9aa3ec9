// Drag and drop into the native windows: Qt's drag events become the core's
// OLE drag events at the pointer, with the dragged files or text as a data
// object, and the answer of the window under the pointer becomes Qt's.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/qt/QtInternal.h"
#include "xpPicture/platform/qt/QtWindow.h"

namespace xp::platform::qt::internal {
namespace {

DataObjectRef DataOf(const QMimeData& mime) {
  auto data = std::make_shared<DataObject>();
  if (mime.hasUrls()) {
    std::string files;
    for (const QUrl& url : mime.urls())
      if (url.isLocalFile()) files += (files.empty() ? "" : "\n") + url.toLocalFile().toStdString();
    if (!files.empty()) data->SetData(rt::Variant(files), vbCFFiles);
  }
  // Text that came as text (Qt also calls the names of the files text).
  if (mime.hasFormat("text/plain") || mime.hasFormat("text/plain;charset=utf-8"))
    data->SetData(rt::Variant(mime.text().toStdString()), vbCFText);
  return data;
}

int32_t Effects(Qt::DropActions actions) {
  return ((actions & Qt::CopyAction) ? 1 : 0) | ((actions & Qt::MoveAction) ? 2 : 0);
}

int16_t Buttons(const QDropEvent& e) {
  const Qt::MouseButtons b = e.buttons();
  return static_cast<int16_t>(((b & Qt::LeftButton) ? 1 : 0) | ((b & Qt::RightButton) ? 2 : 0) |
                              ((b & Qt::MiddleButton) ? 4 : 0));
}

int16_t Shift(const QDropEvent& e) {
  const Qt::KeyboardModifiers m = e.modifiers();
  return static_cast<int16_t>(((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
                              ((m & Qt::AltModifier) ? 4 : 0));
}

void Accept(QDropEvent& e, int32_t effect) {
  if (effect & 1) e.setDropAction(Qt::CopyAction);
  else if (effect & 2) e.setDropAction(Qt::MoveAction);
  if (effect & 3) e.accept();
  else e.ignore();
}

}  // namespace

// The window takes every drag that enters it, wherever it enters: Qt tells a
// window that refused the enter of no further moves nor of the drop. Whether
// a drop is taken is answered at each move, by what lies under the pointer.
void DragEnter(MirrorWindow& w, QDragEnterEvent& e) {
  DragOver(w, e, 0);
  if (e.isAccepted()) return;
  e.setDropAction(Qt::IgnoreAction);
  e.accept();
}

void DragOver(MirrorWindow& w, QDragMoveEvent& e, int16_t state) {
  const POINT at = DragPoint(w, e.position());
  const HWND target = core::TakesDrops(at.x, at.y) ? WindowFromPoint(at) : 0;
  if (target != w.dragTarget) {
    LeaveDrag(w);
    state = 0;
  }
  if (!target) {
    // Still asked again as the pointer moves on.
    e.ignore(QRect());
    return;
  }
  w.dragTarget = target;
  w.dragAt = at;
  std::vector<rt::Variant> args = {rt::Variant(rt::ObjectRef(DataOf(*e.mimeData()))),
                                   rt::Variant(Effects(e.possibleActions())), rt::Variant(Buttons(e)),
                                   rt::Variant(Shift(e)), rt::Variant(0.0f), rt::Variant(0.0f),
                                   rt::Variant(state)};
  core::DeliverOle(OleEvent::DragOver, at.x, at.y, args, target);
  Accept(e, args[1].ToLong());
}

void LeaveDrag(MirrorWindow& w) {
  if (!w.dragTarget) return;
  const HWND target = std::exchange(w.dragTarget, 0);
  if (!IsWindow(target)) return;
  std::vector<rt::Variant> args = {rt::Variant(rt::ObjectRef(std::make_shared<DataObject>())),
                                   rt::Variant(int32_t{0}), rt::Variant(int16_t{0}), rt::Variant(int16_t{0}),
                                   rt::Variant(0.0f), rt::Variant(0.0f), rt::Variant(int16_t{1})};
  core::DeliverOle(OleEvent::DragOver, w.dragAt.x, w.dragAt.y, args, target);
}

void Drop(MirrorWindow& w, QDropEvent& e) {
  const POINT at = DragPoint(w, e.position());
  const HWND target = w.dragTarget;
  w.dragTarget = 0;
  if (!target || !core::TakesDrops(at.x, at.y)) {
    e.ignore();
    return;
  }
  std::vector<rt::Variant> args = {rt::Variant(rt::ObjectRef(DataOf(*e.mimeData()))),
                                   rt::Variant(Effects(e.possibleActions())), rt::Variant(Buttons(e)),
                                   rt::Variant(Shift(e)), rt::Variant(0.0f), rt::Variant(0.0f)};
  core::DeliverOle(OleEvent::DragDrop, at.x, at.y, args, 0);
  Accept(e, args[1].ToLong());
}

}  // namespace xp::platform::qt::internal
