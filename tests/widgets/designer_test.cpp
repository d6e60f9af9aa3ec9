// The Designer plugin as Designer loads it, and a program that uic built
// from a form with the widget on it.
#include <QMetaProperty>
#include <QPluginLoader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include "WidgetsFixture.h"
#include "tests/common/TestCommand.h"
#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/PictureWidget.h"

namespace widgetstest {
namespace {

using ombrix::PictureWidget;

TEST(DesignerPluginTest, LoadsAndMakesTheWidgetInDesignMode) {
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

  QWidget form;
  form.setGeometry(30, 30, 200, 100);
  QWidget* made = plugin->createWidget(&form);
  auto* pic = qobject_cast<PictureWidget*>(made);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->mode(), PictureWidget::Mode::Design);
  EXPECT_EQ(pic->surface().AmbientUserMode(), xp::False);
  pic->setGeometry(10, 10, 60, 40);
  pic->setStretch(true);
  pic->setPicture(Solid(60, 40, Qt::red));
  pic->setPictureOver(Solid(60, 40, Qt::green));
  std::vector<std::string> log;
  QObject::connect(pic, &PictureWidget::controlEvent, [&](const QString& e, const QVariantList&) {
    if (e != "MouseMove") log.push_back(e.toStdString());
  });
  QCursor::setPos(QPoint(900, 700));
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  Settle();
  // The property editor's changes show at once.
  EXPECT_EQ(Middle(*pic), QColor(Qt::red));
  ASSERT_TRUE(pic->setProperty("Picture", Solid(60, 40, Qt::blue)));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::blue));
  // No hovering in design mode: no enter, the over picture never shows.
  QTest::mouseMove(pic, QPoint(30, 20));
  Settle();
  QTest::mouseMove(pic, QPoint(31, 21));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::blue));
  EXPECT_TRUE(log.empty());
  // What the property editor lists: every persisted setting.
  QStringList names;
  const QMetaObject* mo = pic->metaObject();
  for (int i = mo->propertyOffset(); i < mo->propertyCount(); ++i) names << mo->property(i).name();
  QStringList persisted;
  for (const xp::PropertyRow& row : xp::xpPictureRows())
    if (row.persisted()) persisted << QString::fromUtf8(row.member.name.data(), static_cast<qsizetype>(row.member.name.size()));
  EXPECT_EQ(names, persisted);
  delete pic;
}

TEST(UicProgramTest, RunsOffscreenInRunMode) {
  const auto r = xp::test::RunCommand(std::string("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '") +
                                      OMBRIX_WIDGETS_UIAPP + "' 2>/dev/null");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out, "PlixToolTip=made by uic Stretch=1 PlixToolTipDelay=700 UserMode=1 visible=1\n");
}

}  // namespace
}  // namespace widgetstest
