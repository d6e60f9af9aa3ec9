// SPDX-License-Identifier: MIT
// Two picture controls in a Qt layout beside a label: each shows another
// picture while the pointer is over it and while it is pressed, and the
// label says which one the pointer entered and how often each was clicked.
//
//   qt_pictures [--quit]    (--quit: end as soon as the window is up)
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

#include "xpPicture/widgets/PictureWidget.h"

namespace {

// A 64 x 32 button face: a filled rectangle with a frame and a text.
QImage Face(const QColor& fill, const QString& text) {
  QImage image(64, 32, QImage::Format_RGB32);
  image.fill(fill);
  QPainter p(&image);
  p.setPen(Qt::black);
  p.drawRect(0, 0, 63, 31);
  p.drawText(image.rect(), Qt::AlignCenter, text);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Two picture controls");
  auto* label = new QLabel("Point at a button");
  auto* buttons = new QHBoxLayout;
  int clicks[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    const QString name = i == 0 ? "Play" : "Stop";
    auto* w = new ombrix::PictureWidget;
    w->setPicture(Face(QColor(0xD4, 0xD0, 0xC8), name));
    w->setPictureOver(Face(QColor(0xFF, 0xE0, 0x80), name));
    w->setPictureDown(Face(QColor(0xC0, 0x80, 0x20), name));
    w->setPlixToolTip(name + "\nthe second line of its tooltip");
    w->setAutoSize(true);
    QObject::connect(w, &ombrix::PictureWidget::mouseEnter, label, [label, name] { label->setText("Over " + name); });
    QObject::connect(w, &ombrix::PictureWidget::mouseLeave, label, [label] { label->setText("Point at a button"); });
    QObject::connect(w, &ombrix::PictureWidget::clicked, label, [label, name, &clicks, i] {
      label->setText(QString("%1 clicked %2 times").arg(name).arg(++clicks[i]));
    });
    buttons->addWidget(w);
  }
  buttons->addStretch();
  auto* layout = new QVBoxLayout(&window);
  layout->addLayout(buttons);
  layout->addWidget(label);
  window.show();
  if (app.arguments().contains("--quit")) {
    QTimer::singleShot(0, &app, [&] {
      const auto* first = window.findChild<ombrix::PictureWidget*>();
      std::printf("qt_pictures: window up, first control %d x %d\n", first->width(), first->height());
      app.quit();
    });
  }
  return app.exec();
}
