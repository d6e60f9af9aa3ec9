// A window made in Qt Designer (window.ui): the picture control placed from
// the widget box, its properties set in the property editor. The program
// loads the picture and connects the control's signals.
//
//   qt_designer [FILE.png] [--quit]    (--quit: end as soon as the window is up)
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "ui_window.h"
#include "xpPicture/widgets/PictureWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  Ui::Window ui;
  ui.setupUi(&window);
  QStringList args = app.arguments().mid(1);
  const bool quit = args.removeAll("--quit") > 0;
  if (!args.isEmpty() && !ui.picture->loadPng(args.first())) ui.status->setText("Cannot read " + args.first());
  QObject::connect(ui.picture, &ombrix::PictureWidget::mouseEnter, ui.status, [&] { ui.status->setText("Over"); });
  QObject::connect(ui.picture, &ombrix::PictureWidget::mouseLeave, ui.status, [&] { ui.status->setText("Away"); });
  QObject::connect(ui.picture, &ombrix::PictureWidget::clicked, ui.status, [&] { ui.status->setText("Clicked"); });
  window.show();
  if (quit) {
    QTimer::singleShot(0, &app, [&] {
      const QImage picture = ui.picture->picture().toImage();
      std::printf("qt_designer: %s, picture %d x %d, tooltip \"%s\"\n", qPrintable(ui.status->text()), picture.width(),
                  picture.height(), qPrintable(ui.picture->plixToolTip()));
      app.quit();
    });
  }
  return app.exec();
}
