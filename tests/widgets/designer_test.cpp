// SPDX-License-Identifier: MIT
// The Designer plugin as Designer and QUiLoader load it: Designer's own form
// editor (its canvas, preview, reader and writer, task menu) in the test,
// QUiLoader with the plugin's folder, and programs that uic built from forms
// with the widget on them.
#include <QBuffer>
#include <QDir>
#include <QSet>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTimer>
#include <QUndoStack>
#include <QUiLoader>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerActionEditorInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerObjectInspectorInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QDesignerWidgetBoxInterface>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <functional>

#include "FormSettings.h"
#include "WidgetsFixture.h"
#include "tests/common/TestCommand.h"
#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/PictureWidget.h"

namespace widgetstest {
namespace {

using ombrix::PictureWidget;

const QString kForms = QStringLiteral(OMBRIX_WIDGETS_FORMS);

QString ReadText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// What the pointer over a control shows: moved there twice, so that the
// hover timer has seen it.
void Hover(QWidget* w) {
  QTest::mouseMove(w, QPoint(10, 10));
  Settle(60);
  QTest::mouseMove(w, QPoint(11, 11));
  Settle(60);
}

// Designer's own form editor, made as Designer makes it, finding the plugin
// in the build's designer folder.
QDesignerFormEditorInterface* Core() {
  static QDesignerFormEditorInterface* core = [] {
    QCoreApplication::addLibraryPath(QFileInfo(OMBRIX_DESIGNER_PLUGIN).absolutePath() + "/..");
    QDesignerComponents::initializeResources();
    QDesignerFormEditorInterface* c = QDesignerComponents::createFormEditor(nullptr);
    QDesignerComponents::createTaskMenu(c, c);
    QDesignerComponents::initializePlugins(c);
    c->setWidgetBox(QDesignerComponents::createWidgetBox(c, nullptr));
    c->setPropertyEditor(QDesignerComponents::createPropertyEditor(c, nullptr));
    c->setObjectInspector(QDesignerComponents::createObjectInspector(c, nullptr));
    c->setActionEditor(QDesignerComponents::createActionEditor(c, nullptr));
    new QDesignerIntegration(c, c);
    return c;
  }();
  return core;
}

// A form opened in the form editor, as if from `file` (relative pictures
// are found beside it).
QDesignerFormWindowInterface* OpenForm(const QString& contents, const QString& file) {
  // In a window of its own, as Designer's workbench holds each form.
  auto* holder = new QWidget;
  holder->setAttribute(Qt::WA_DeleteOnClose);
  holder->resize(320, 220);
  QDesignerFormWindowInterface* form = Core()->formWindowManager()->createFormWindow(holder);
  QObject::connect(form, &QObject::destroyed, holder, &QWidget::deleteLater);
  form->setFileName(file);
  EXPECT_TRUE(form->setContents(contents));
  Core()->formWindowManager()->setActiveFormWindow(form);
  form->resize(300, 200);
  return form;
}


// The form loaded by QUiLoader with the plugin's folder, as an application does.
std::unique_ptr<QWidget> Load(const QString& contents, const QString& folder) {
  QUiLoader loader;
  loader.clearPluginPaths();
  loader.addPluginPath(QFileInfo(OMBRIX_DESIGNER_PLUGIN).absolutePath());
  loader.setWorkingDirectory(QDir(folder));
  QByteArray bytes = contents.toUtf8();
  QBuffer buffer(&bytes);
  std::unique_ptr<QWidget> w(loader.load(&buffer));
  EXPECT_TRUE(w) << loader.errorString().toStdString();
  return w;
}

// Hands the modal window of type T to `answer` once it is up, and again
// while it stays up (a file dialog may not take a file before it has read
// its folder). The watch ends with `scope` at the latest, so one that no
// window came for neither outlives its test nor answers a later one.
template <class T>
void Answer(QObject& scope, const std::function<void(T*)>& answer) {
  auto* timer = new QTimer(&scope);
  timer->setInterval(20);
  auto seen = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, seen] {
    if (T* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      *seen = true;
      answer(w);
    } else if (*seen) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

// A file chosen in a file dialog: typed into its name field, then taken.
void Choose(QFileDialog* d, const QString& file) {
  if (auto* edit = d->findChild<QLineEdit*>("fileNameEdit")) edit->setText(file);
  else d->selectFile(file);
  static_cast<QDialog*>(d)->done(QDialog::Accepted);
}

TEST(DesignerPluginTest, LoadsAndMakesTheWidgetInRunModeOutsideACanvas) {
  QPluginLoader loader(OMBRIX_DESIGNER_PLUGIN);
  ASSERT_TRUE(loader.load()) << loader.errorString().toStdString();
  auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(loader.instance());
  ASSERT_NE(plugin, nullptr);
  EXPECT_EQ(plugin->group(), "OmbrixPicture");
  EXPECT_EQ(plugin->name(), "ombrix::PictureWidget");
  EXPECT_EQ(plugin->includeFile(), "xpPicture/widgets/PictureWidget.h");
  EXPECT_TRUE(plugin->domXml().contains("displayname=\"xpPicture\""));
  EXPECT_FALSE(plugin->isContainer());
  // The toolbox picture: 16 x 15.
  const QList<QSize> sizes = plugin->icon().availableSizes();
  ASSERT_EQ(sizes.size(), 1);
  EXPECT_EQ(sizes[0], QSize(16, 15));

  // As QUiLoader makes it: a parent that is no form editor's canvas.
  QWidget form;
  form.setGeometry(30, 30, 200, 100);
  QWidget* made = plugin->createWidget(&form);
  auto* pic = qobject_cast<PictureWidget*>(made);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->mode(), PictureWidget::Mode::Run);
  EXPECT_EQ(pic->surface().AmbientUserMode(), xp::True);
  pic->setGeometry(10, 10, 60, 40);
  pic->setStretch(true);
  pic->setPicture(Solid(60, 40, Qt::red));
  pic->setPictureOver(Solid(60, 40, Qt::green));
  QCursor::setPos(QPoint(900, 700));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::red));
  Hover(pic);
  EXPECT_EQ(Middle(*pic), QColor(Qt::green));
  // What the property editor lists: every persisted setting, a colour with
  // its system colour beside it.
  QStringList names;
  const QMetaObject* mo = pic->metaObject();
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) names << mo->property(i).name();
  QStringList persisted;
  for (const xp::PropertyRow& row : xp::xpPictureRows()) {
    if (!row.persisted()) continue;
    persisted << QString::fromUtf8(row.member.name.data(), static_cast<qsizetype>(row.member.name.size()));
    if (row.member.type == "OLE_COLOR") persisted << persisted.back() + "System";
  }
  EXPECT_EQ(names, persisted);
  delete pic;
  QCursor::setPos(QPoint(900, 700));
}

TEST(DesignerFormEditorTest, DesignModeOnTheCanvasRunModeInThePreview) {
  QCursor::setPos(QPoint(900, 700));
  QDesignerFormWindowInterface* form = OpenForm(ReadText(kForms + "/state.ui"), kForms + "/state.ui");
  form->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->window()));
  Settle();
  PictureWidget* onCanvas = Control(form->mainContainer(), "xpPicture1");
  ASSERT_NE(onCanvas, nullptr);
  EXPECT_EQ(onCanvas->mode(), PictureWidget::Mode::Design);
  EXPECT_EQ(onCanvas->surface().AmbientUserMode(), xp::False);
  EXPECT_EQ(Middle(*onCanvas), QColor(Qt::red));
  Hover(onCanvas);
  EXPECT_EQ(Middle(*onCanvas), QColor(Qt::red));  // no hovering on the canvas

  // Form > Preview: the same form, running (the canvas out of the pointer's way).
  form->window()->hide();
  const QWidgetList before = QApplication::topLevelWidgets();
  Core()->formWindowManager()->action(QDesignerFormWindowManagerInterface::DefaultPreviewAction)->trigger();
  QWidget* preview = nullptr;
  ASSERT_TRUE(Until([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (!before.contains(top) && top->isVisible() && Control(top, "xpPicture1")) preview = top;
    return preview != nullptr;
  }));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
  Settle();
  PictureWidget* running = Control(preview, "xpPicture1");
  EXPECT_EQ(running->mode(), PictureWidget::Mode::Run);
  EXPECT_EQ(running->surface().AmbientUserMode(), xp::True);
  EXPECT_EQ(Control(preview, "xpPicture2")->mode(), PictureWidget::Mode::Run);
  EXPECT_EQ(Middle(*running), QColor(Qt::red));
  Hover(running);
  // The over picture: green on its left half, the mask colour where it is see-through.
  const QImage shot = running->grab().toImage();
  EXPECT_EQ(shot.pixelColor(10, 15), QColor(Qt::green));
  EXPECT_EQ(shot.pixelColor(30, 15), QColor(255, 255, 0));
  preview->close();
  QCursor::setPos(QPoint(900, 700));
  Settle();
  delete form;
}

TEST(DesignerFormEditorTest, EverySettingSurvivesDesignersWriterAndReader) {
  const QString original = ReadText(kForms + "/state.ui");
  QDesignerFormWindowInterface* form = OpenForm(original, kForms + "/state.ui");
  const QString saved = form->contents();
  // Named settings by name, pictures by resource and by file, colours as colours.
  for (const char* kept : {"<enum>ombrix::PictureWidget::vbCustom</enum>", "<enum>ombrix::PictureWidget::cKeiner</enum>",
                           "<enum>ombrix::PictureWidget::vbInfoBackground</enum>",
                           "<enum>ombrix::PictureWidget::cTransparent</enum>",
                           "<pixmap resource=\"forms.qrc\">:/widgetstest/normal.png</pixmap>", "<pixmap>over.png</pixmap>",
                           "<pixmap>icon.png</pixmap>", "<blue>128</blue>"})
    EXPECT_TRUE(saved.contains(kept)) << kept << "\n" << saved.toStdString();
  QDesignerFormWindowInterface* reopened = OpenForm(saved, kForms + "/state.ui");
  const QStringList designed = Settings(form->mainContainer());
  EXPECT_EQ(Settings(reopened->mainContainer()), designed);
  // Every one of the 18 settings is away from its default on one of the two controls.
  PictureWidget fresh;
  QSet<QString> changed;
  for (const char* name : {"xpPicture1", "xpPicture2"}) {
    PictureWidget* w = Control(form->mainContainer(), name);
    const QMetaObject* mo = w->metaObject();
    for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) {
      const QMetaProperty p = mo->property(i);
      const QVariant now = p.read(w), def = p.read(&fresh);
      const bool differs = now.typeId() == QMetaType::QPixmap
                               ? now.value<QPixmap>().isNull() != def.value<QPixmap>().isNull()
                               : now != def;
      if (differs) changed.insert(QString(p.name()).remove("System"));
    }
  }
  EXPECT_EQ(changed.size(), 18) << QStringList(changed.values()).join(",").toStdString();
  // QUiLoader gives the same state from either file.
  auto loadedOriginal = Load(original, kForms), loadedSaved = Load(saved, kForms);
  ASSERT_TRUE(loadedOriginal && loadedSaved);
  EXPECT_EQ(Settings(loadedOriginal.get()), designed);
  EXPECT_EQ(Settings(loadedSaved.get()), designed);
  delete reopened;
  delete form;
}

TEST(DesignerFormEditorTest, TaskMenuLoadsAPngIntoTheStoredPictureUndoablyAndOffersTheAboutBox) {
  QDesignerFormWindowInterface* form = OpenForm(ReadText(kForms + "/state.ui"), kForms + "/state.ui");
  PictureWidget* pic = Control(form->mainContainer(), "xpPicture1");
  ASSERT_NE(pic, nullptr);
  auto* menu = qt_extension<QDesignerTaskMenuExtension*>(Core()->extensionManager(), pic);
  ASSERT_NE(menu, nullptr);
  QStringList texts;
  for (QAction* a : menu->taskActions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Load PNG...", "About xpPicture..."}));
  EXPECT_EQ(menu->preferredEditAction(), menu->taskActions().first());
  form->selectWidget(pic);

  // A file that is no PNG: the decoder says so, nothing changes.
  const QImage normal = pic->picture().toImage();
  const QString before = form->contents();
  QObject answers;
  Answer<QFileDialog>(answers, [](QFileDialog* d) {
    Choose(d, kForms + "/state.ui");
  });
  Answer<QMessageBox>(answers, [](QMessageBox* b) { b->accept(); });
  menu->taskActions()[0]->trigger();
  EXPECT_TRUE(SamePixels(pic->picture().toImage(), normal));
  EXPECT_EQ(form->contents(), before);

  // A PNG with alpha: through LoadPNG with alpha and transparency, then the
  // stored picture, mixed with the mask colour (yellow) where it is see-through.
  Answer<QFileDialog>(answers, [](QFileDialog* d) {
    Choose(d, kForms + "/over.png");
  });
  menu->taskActions()[0]->trigger();
  const QImage loaded = pic->picture().toImage();
  ASSERT_EQ(loaded.size(), QSize(40, 30));
  EXPECT_EQ(loaded.pixelColor(5, 5), QColor(Qt::green));
  EXPECT_EQ(loaded.pixelColor(30, 5), QColor(255, 255, 0));
  const QString saved = form->contents();
  const int at = saved.indexOf("name=\"Picture\"");
  ASSERT_GE(at, 0);
  EXPECT_TRUE(saved.mid(at, 80).contains("<pixmap>over.png</pixmap>")) << saved.mid(at, 80).toStdString();
  // Undone through Designer's own history.
  form->commandHistory()->undo();
  EXPECT_TRUE(SamePixels(pic->picture().toImage(), normal));
  EXPECT_TRUE(form->contents().contains("<pixmap resource=\"forms.qrc\">:/widgetstest/normal.png</pixmap>"));
  delete form;
}

TEST(DesignerFormEditorTest, AnEmptyControlOnTheCanvasShowsAnOutlineAndItsName) {
  const QString empty = ReadText(kForms + "/state.ui").replace("<pixmap resource=\"forms.qrc\">:/widgetstest/normal.png</pixmap>", "<pixmap/>");
  QDesignerFormWindowInterface* form = OpenForm(empty, kForms + "/state.ui");
  form->window()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form->window()));
  Settle();
  PictureWidget* pic = Control(form->mainContainer(), "xpPicture1");
  ASSERT_NE(pic, nullptr);
  ASSERT_TRUE(pic->picture().isNull());
  // The same control in run mode, as QUiLoader makes it from the same form.
  auto loaded = Load(empty, kForms);
  ASSERT_TRUE(loaded);
  loaded->move(form->window()->geometry().right() + 40, 0);  // beside the canvas, not over it
  loaded->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(loaded.get()));
  Settle();
  PictureWidget* running = Control(loaded.get(), "xpPicture1");
  ASSERT_EQ(running->mode(), PictureWidget::Mode::Run);
  // The outline: its dots along the top row and the name's pixels, above
  // what the control itself shows.
  auto differing = [](const QImage& a, const QImage& b, int rows) {
    int n = 0;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  QImage canvas = pic->grab().toImage(), run = running->grab().toImage();
  ASSERT_EQ(canvas.size(), run.size());
  EXPECT_GT(differing(canvas, run, 1), canvas.width() / 3);
  EXPECT_GT(differing(canvas, run, canvas.height()), differing(canvas, run, 1) + 20);
  // With a picture it goes.
  for (PictureWidget* w : {pic, running}) w->setPicture(Solid(60, 40, Qt::red));
  Settle();
  canvas = pic->grab().toImage();
  run = running->grab().toImage();
  EXPECT_EQ(differing(canvas, run, canvas.height()), 0);
  EXPECT_EQ(canvas.pixelColor(30, 20), QColor(Qt::red));
  delete form;
}

TEST(UiLoaderTest, PicturesColoursAndNamedSettingsInRunModeAsUicBuildsThem) {
  QCursor::setPos(QPoint(900, 700));
  auto window = Load(ReadText(kForms + "/state.ui"), kForms);
  ASSERT_TRUE(window);
  PictureWidget* first = Control(window.get(), "xpPicture1");
  PictureWidget* second = Control(window.get(), "xpPicture2");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->mode(), PictureWidget::Mode::Run);
  EXPECT_EQ(first->mousePointer(), PictureWidget::vbCustom);
  EXPECT_EQ(first->borderStyle(), PictureWidget::cKeiner);
  EXPECT_EQ(second->backColorSystem(), PictureWidget::vbInfoBackground);
  EXPECT_EQ(second->control().GetBackColor(), static_cast<int32_t>(0x80000018u));
  EXPECT_EQ(second->control().GetMaskColor(), static_cast<int32_t>(0x8000000Du));
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  Settle(100);
  const QImage normal = window->grab().toImage();
  // The picture from the resource, the back colour beside it.
  EXPECT_EQ(normal.pixelColor(10 + 20, 10 + 15), QColor(Qt::red));
  EXPECT_EQ(normal.pixelColor(10 + 50, 10 + 15), QColor(0, 0, 128));
  // The second control sized itself to its picture and border.
  EXPECT_EQ(second->size(), QSize(44, 34));
  Hover(first);
  const QImage over = window->grab().toImage();
  EXPECT_EQ(over.pixelColor(10 + 5, 10 + 15), QColor(Qt::green));
  EXPECT_EQ(over.pixelColor(10 + 30, 10 + 15), QColor(255, 255, 0));
  EXPECT_EQ(over.pixelColor(10 + 50, 10 + 15), QColor(0, 0, 128));

  // The program that uic built from the same form shows the same pixels.
  QTemporaryDir out;
  const auto r = xp::test::RunCommand("cd '" + kForms.toStdString() + "' && QT_QPA_PLATFORM=offscreen " +
                                      "ASAN_OPTIONS=detect_leaks=0 '" + OMBRIX_WIDGETS_UIFORM + "' '" +
                                      out.path().toStdString() + "' 2>/dev/null");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(QString::fromStdString(r.out), Settings(window.get()).join('\n') + "\nUserMode=1,1\n");
  EXPECT_TRUE(SamePixels(QImage(out.filePath("uic-normal.png")).convertToFormat(QImage::Format_RGB32),
                         normal.convertToFormat(QImage::Format_RGB32)));
  EXPECT_TRUE(SamePixels(QImage(out.filePath("uic-over.png")).convertToFormat(QImage::Format_RGB32),
                         over.convertToFormat(QImage::Format_RGB32)));
  QCursor::setPos(QPoint(900, 700));
}

TEST(UicProgramTest, RunsOffscreenInRunMode) {
  // The quotes keep a path with spaces in one piece, and stderr is dropped so that r.out holds
  // just the program's line. Leak detection is off for the child process, so its exit code does
  // not depend on leaks.
  const auto r = xp::test::RunCommand(std::string("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '") +
                                      OMBRIX_WIDGETS_UIAPP + "' 2>/dev/null");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "PlixToolTip=made by uic Stretch=1 PlixToolTipDelay=700 UserMode=1 visible=1\n");
}

}  // namespace
}  // namespace widgetstest
