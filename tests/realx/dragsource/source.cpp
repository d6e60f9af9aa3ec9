// A second program for the drop tests: a small window that starts a drag
// when it is pressed, with the files and the text of its command line and
// the actions it allows, and prints what the drop target answered.
//   realx_drag_source copy|move|copy,move TEXT FILE...
// Prints "ready" once its window is shown and "dropped ACTION" (copy, move
// or ignore) when the drag ends.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class Source : public QWidget {
 public:
  Source(Qt::DropActions actions, QString text, QList<QUrl> urls)
      : actions_(actions), text_(std::move(text)), urls_(std::move(urls)) {
    setWindowTitle("Drag source");
    setFixedSize(60, 40);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::darkGreen);
    setPalette(p);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setUrls(urls_);
    mime->setText(text_);
    drag->setMimeData(mime);
    const Qt::DropAction done = drag->exec(actions_, Qt::CopyAction);
    std::printf("dropped %s\n", done == Qt::CopyAction ? "copy" : done == Qt::MoveAction ? "move" : "ignore");
  }

 private:
  Qt::DropActions actions_;
  QString text_;
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: realx_drag_source copy|move|copy,move TEXT FILE...\n");
    return 2;
  }
  const QString which = QString::fromUtf8(argv[1]);
  Qt::DropActions actions;
  if (which.contains("copy")) actions |= Qt::CopyAction;
  if (which.contains("move")) actions |= Qt::MoveAction;
  QList<QUrl> urls;
  for (int i = 3; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromUtf8(argv[i]));
  Source window(actions, QString::fromUtf8(argv[2]), urls);
  // Away from the forms, which are shown at the top-left corner.
  window.setGeometry(600, 400, 60, 40);
  window.show();
  QTimer::singleShot(0, &app, [&window] {
    window.move(600, 400);
    std::printf("ready\n");
  });
  return app.exec();
}
