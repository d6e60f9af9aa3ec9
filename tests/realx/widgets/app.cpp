// A small Qt application with two PictureWidgets in a layout beside a label.
// It prints where the widgets are in its window and every event of theirs
// (moves left out), one line each. B's click turns A off and renames it:
// a change that readers hear of.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <cstdio>

#include "xpPicture/widgets/PictureWidget.h"

namespace {

QImage Solid(QColor c) {
  QImage img(48, 32, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

ombrix::PictureWidget* Make(const char* name, QColor normal, QColor over, const char* tip) {
  auto* w = new ombrix::PictureWidget;
  w->setObjectName(name);
  w->setFixedSize(48, 32);
  w->setBorderStyle(ombrix::PictureWidget::cKeiner);
  w->setStretch(true);
  w->setPicture(Solid(normal));
  w->setPictureOver(Solid(over));
  w->setPlixToolTip(tip);
  w->setPlixToolTipDelay(5000);
  QObject::connect(w, &ombrix::PictureWidget::controlEvent, [name](const QString& e, const QVariantList&) {
    if (e != "MouseMove") std::printf("event %s.%s\n", name, qPrintable(e));
  });
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Widgets");
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(new QLabel("Two pictures:"));
  auto* a = Make("A", Qt::red, Qt::green, "Tip of A");
  auto* b = Make("B", Qt::blue, Qt::yellow, "Tip of B");
  layout->addWidget(a);
  layout->addWidget(b);
  QObject::connect(b, &ombrix::PictureWidget::clicked, a, [a] {
    a->setPlixToolTip("A is off");
    a->setControlEnabled(false);
  });
  window.move(100, 80);
  window.show();
  QTimer::singleShot(0, &app, [&] {
    for (auto* w : {a, b}) {
      const QPoint at = w->mapTo(&window, QPoint(0, 0));
      std::printf("widget %s %d %d\n", qPrintable(w->objectName()), at.x(), at.y());
    }
  });
  return app.exec();
}
