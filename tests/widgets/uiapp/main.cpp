// A program whose window uic built from a form with the widget on it: it
// shows the window, says what the widget was set to and in which mode the
// control runs, and ends.
#include <QApplication>
#include <QTimer>

#include <cstdio>

#include "ui_window.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/PictureWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  Ui::Window ui;
  ui.setupUi(&window);
  window.show();
  QTimer::singleShot(50, &app, [&] {
    ombrix::PictureWidget* w = ui.xpPicture1;
    std::printf("PlixToolTip=%s Stretch=%d PlixToolTipDelay=%d UserMode=%d visible=%d\n",
                qPrintable(w->plixToolTip()), w->stretch(), w->plixToolTipDelay(),
                w->surface().AmbientUserMode() != xp::False, w->isVisible());
    app.quit();
  });
  return app.exec();
}
