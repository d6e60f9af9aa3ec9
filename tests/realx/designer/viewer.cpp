// A program that loads a .ui file at run time with QUiLoader and the
// Designer plugin's folder, as an application does, shows its window titled
// "Form viewer" and says where each picture control is on the screen and in
// which mode it runs: "control <name> <x> <y> <width> <height> <UserMode>".
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUiLoader>

#include <cstdio>
#include <memory>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/PictureWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 3) return 2;
  QUiLoader loader;
  loader.clearPluginPaths();
  loader.addPluginPath(QString::fromLocal8Bit(argv[2]));
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) return 3;
  loader.setWorkingDirectory(QFileInfo(file).absoluteDir());
  std::unique_ptr<QWidget> window(loader.load(&file));
  if (!window) {
    std::fprintf(stderr, "%s\n", qPrintable(loader.errorString()));
    return 4;
  }
  window->setWindowTitle("Form viewer");
  window->move(40, 40);
  window->show();
  QTimer::singleShot(300, &app, [&] {
    for (auto* w : window->findChildren<ombrix::PictureWidget*>()) {
      const QPoint at = w->mapToGlobal(QPoint(0, 0));
      std::printf("control %s %d %d %d %d %d\n", qPrintable(w->objectName()), at.x(), at.y(), w->width(), w->height(),
                  w->surface().AmbientUserMode() != xp::False);
    }
    std::fflush(stdout);
  });
  return app.exec();
}
