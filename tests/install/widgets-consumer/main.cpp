// SPDX-License-Identifier: MIT
// A Qt application that puts the picture control in a layout beside a label,
// shows it and says what the widget shows.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QTimer>

#include <cstdio>

#include "xpPicture/widgets/PictureWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  auto* layout = new QHBoxLayout(&window);
  layout->addWidget(new QLabel("A picture:"));
  auto* pic = new ombrix::PictureWidget;
  QImage red(40, 30, QImage::Format_RGB32);
  red.fill(Qt::red);
  pic->setStretch(true);
  pic->setPicture(red);
  pic->setFixedSize(40, 30);
  layout->addWidget(pic);
  window.show();
  QTimer::singleShot(100, &app, [&] {
    const QImage shot = pic->grab().toImage();
    std::printf("%s stretch=%d\n", qPrintable(shot.pixelColor(20, 15).name()), pic->stretch());
    app.quit();
  });
  return app.exec();
}
