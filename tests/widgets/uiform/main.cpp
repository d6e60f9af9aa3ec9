// A program whose window uic built from forms/state.ui (pictures from a
// resource and from files, colours, system colours and named settings). Run
// in the forms folder, it saves what its window shows, first as it comes and
// then with the pointer over the first control, into the folder it is given,
// prints every setting of its controls and in which mode each runs.
#include <QApplication>
#include <QDir>
#include <QTest>

#include <cstdio>

#include "FormSettings.h"
#include "ui_state.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/PictureWidget.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QWidget window;
  Ui::State ui;
  ui.setupUi(&window);
  QCursor::setPos(900, 700);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 3;
  QTest::qWait(100);
  if (!window.grab().toImage().save(out.filePath("uic-normal.png"))) return 4;
  QTest::mouseMove(ui.xpPicture1, QPoint(10, 10));
  QTest::qWait(60);
  QTest::mouseMove(ui.xpPicture1, QPoint(11, 11));
  QTest::qWait(60);
  if (!window.grab().toImage().save(out.filePath("uic-over.png"))) return 4;
  // Every setting of both controls, one a line, before the modes.
  for (const QString& line : widgetstest::Settings(&window)) std::printf("%s\n", qPrintable(line));
  std::printf("UserMode=%d,%d\n", ui.xpPicture1->surface().AmbientUserMode() != xp::False,
              ui.xpPicture2->surface().AmbientUserMode() != xp::False);
  return 0;
}
