// PictureWidget in a Qt layout on the offscreen platform.
#include <QMetaProperty>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <vector>

#include "WidgetsFixture.h"
#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/widgets/FormWidget.h"
#include "xpPicture/widgets/PictureWidget.h"
#include "xpPicture/widgets/Support.h"

namespace widgetstest {
namespace {

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

using ombrix::PictureWidget;

class PictureWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_unique<QWidget>();
    window->setGeometry(50, 40, 300, 120);
    auto* layout = new QHBoxLayout(window.get());
    label = new QLabel("beside", window.get());
    label->setFixedSize(80, 60);
    layout->addWidget(label);
    pic = new PictureWidget(window.get());
    pic->setFixedSize(60, 40);
    layout->addWidget(pic);
    layout->addStretch();
    for (const char* s : {"clicked", "mouseEnter", "mouseLeave"}) Record(s);
    connect(&PictureWidget::mouseDown, "mouseDown");
    connect(&PictureWidget::mouseUp, "mouseUp");
    QCursor::setPos(QPoint(900, 700));
  }
  void TearDown() override {
    window.reset();
    Settle(20);
  }
  void Record(const char* name) {
    const std::string n = name;
    if (n == "clicked") QObject::connect(pic, &PictureWidget::clicked, [this] { log.push_back("clicked"); });
    if (n == "mouseEnter") QObject::connect(pic, &PictureWidget::mouseEnter, [this] { log.push_back("mouseEnter"); });
    if (n == "mouseLeave") QObject::connect(pic, &PictureWidget::mouseLeave, [this] { log.push_back("mouseLeave"); });
  }
  void connect(void (PictureWidget::*signal)(int, int, float, float), const char* name) {
    QObject::connect(pic, signal, [this, name](int b, int s, float x, float y) {
      log.push_back(std::string(name) + "(" + std::to_string(b) + "," + std::to_string(s) + "," +
                    std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ")");
    });
  }
  void Show() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
  }

  std::unique_ptr<QWidget> window;
  QLabel* label = nullptr;
  PictureWidget* pic = nullptr;
  std::vector<std::string> log;
};

TEST_F(PictureWidgetTest, EveryPersistedRowIsAQtPropertyOfTheSameName) {
  // Boolean -> bool, Integer and Long -> int, OLE colours -> QVariant (QColor
  // or the number), String -> QString, Picture -> QImage.
  const QMetaObject* mo = pic->metaObject();
  int persisted = 0;
  for (const xp::PropertyRow& row : xp::xpPictureRows()) {
    if (!row.persisted()) continue;
    ++persisted;
    const QString name = QString::fromUtf8(row.member.name.data(), static_cast<qsizetype>(row.member.name.size()));
    const int index = mo->indexOfProperty(name.toUtf8().constData());
    ASSERT_GE(index, 0) << name.toStdString();
    const QMetaProperty p = mo->property(index);
    EXPECT_TRUE(p.isWritable()) << name.toStdString();
    int want = QMetaType::UnknownType;
    switch (row.kind) {
      case xp::PropertyKind::Boolean: want = QMetaType::Bool; break;
      case xp::PropertyKind::Integer:
      case xp::PropertyKind::Long: want = row.member.type == "OLE_COLOR" ? QMetaType::QVariant : QMetaType::Int; break;
      case xp::PropertyKind::String: want = QMetaType::QString; break;
      case xp::PropertyKind::Picture: want = QMetaType::QImage; break;
      default: break;
    }
    EXPECT_EQ(p.metaType().id(), want) << name.toStdString();
    // The Qt property reads what the row reads.
    EXPECT_EQ(pic->property(p.name()), pic->value(name)) << name.toStdString();
  }
  EXPECT_EQ(persisted, 18);
}

TEST_F(PictureWidgetTest, PropertiesAreSetAndReadBack) {
  const QImage red = Solid(20, 10, Qt::red), blue = Solid(20, 10, Qt::blue), icon = Solid(16, 16, Qt::black);
  struct Case {
    const char* name;
    QVariant value;
  } cases[] = {
      {"PlixToolTip", QString("two\nlines")},
      {"MouseIcon", icon},
      {"MousePointer", 2},
      {"PictureDown", blue},
      {"PictureDis", red},
      {"PictureOver", blue},
      {"Picture", red},
      {"OLEDropMode", 1},
      {"BackColor", QColor(10, 20, 30)},
      {"MaskColor", QColor(0, 255, 0)},
      {"BorderStyle", 1},
      {"BackStyle", 0},
      {"Stretch", true},
      {"MaskColorMode", 2},
      {"PlixToolTipDelay", 1234},
      {"AutoSize", true},
      {"Enabled", false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pic->setProperty(c.name, c.value)) << c.name;
    EXPECT_EQ(pic->property(c.name), c.value) << c.name;
  }
  // The control has them too.
  xp::xpPicture& x = pic->control();
  EXPECT_EQ(x.GetPlixToolTip(), "two\nlines");
  EXPECT_EQ(x.GetBackColor(), 0x001E140A);
  EXPECT_EQ(x.GetMaskColor(), 0x0000FF00);
  EXPECT_EQ(x.GetPlixToolTipDelay(), 1234);
  EXPECT_EQ(x.GetEnabled(), xp::False);
  ASSERT_TRUE(x.GetPicture());
  EXPECT_EQ(x.GetPicture()->PixelWidth(), 20);
  // A system colour is the OLE number; a number is taken as one.
  ASSERT_TRUE(pic->setProperty("BackColor", QVariant::fromValue(0x80000005u)));
  EXPECT_EQ(pic->property("BackColor"), QVariant::fromValue(0x80000005u));
  EXPECT_EQ(x.GetBackColor(), static_cast<int32_t>(0x80000005u));
  // A null image is none; AllPicturesSame after that.
  ASSERT_TRUE(pic->setProperty("PictureOver", QImage()));
  EXPECT_TRUE(pic->pictureOver().isNull());
  EXPECT_FALSE(x.GetPictureOver());
  ASSERT_TRUE(pic->setProperty("AllPicturesSame", true));
  EXPECT_TRUE(pic->allPicturesSame());
  // What the control refuses changes nothing.
  EXPECT_FALSE(pic->setValue("BackColor", QString("no colour")));
  EXPECT_FALSE(pic->setValue("PlixToolTipDelay", 70000));
  EXPECT_FALSE(pic->setValue("hWnd", 5));
  EXPECT_FALSE(pic->setValue("NoSuchMember", 1));
  EXPECT_EQ(x.GetPlixToolTipDelay(), 1234);
  EXPECT_FALSE(pic->value("NoSuchMember").isValid());
}

TEST_F(PictureWidgetTest, StatePicturesAndSignalsUnderMouseEventsInOrder) {
  pic->setPicture(Solid(60, 40, Qt::red));
  pic->setPictureOver(Solid(60, 40, Qt::green));
  pic->setPictureDown(Solid(60, 40, Qt::blue));
  pic->setStretch(true);
  Show();
  // In the layout beside the label, and the control's pixels inside the widget.
  EXPECT_GE(pic->x(), label->geometry().right());
  EXPECT_EQ(Middle(*pic), QColor(Qt::red));
  const QImage beside = window->grab().toImage();
  EXPECT_EQ(beside.pixelColor(pic->geometry().center()), QColor(Qt::red));
  EXPECT_NE(beside.pixelColor(pic->geometry().right() + 20, pic->geometry().center().y()), QColor(Qt::red));
  QTest::mouseMove(pic, QPoint(30, 20));
  Settle();  // the hover timer sees the pointer over the control
  QTest::mouseMove(pic, QPoint(31, 21));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::green));
  QTest::mousePress(pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 21));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::blue));
  QTest::mouseRelease(pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 21));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::green));
  // Away onto the label: the control is left.
  QCursor::setPos(label->mapToGlobal(QPoint(10, 10)));
  QTest::mouseMove(label, QPoint(10, 10));
  EXPECT_TRUE(Until([&] { return !log.empty() && log.back() == "mouseLeave"; }));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::red));
  // In the control's scale: its border of two pixels comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"mouseEnter", "mouseDown(1,1,29,19)", "mouseUp(1,1,29,19)", "clicked",
                                           "mouseLeave"}));
}

TEST_F(PictureWidgetTest, EveryEventIsAlsoAControlEventWithItsArguments) {
  Show();
  QSignalSpy spy(pic, &PictureWidget::controlEvent);
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(5, 6));
  Settle();
  QStringList names;
  for (const QList<QVariant>& call : spy) names << call[0].toString();
  EXPECT_EQ(names.join(",").toStdString(), "MouseMove,MouseDown,MouseUp,Click");
  ASSERT_EQ(spy.size(), 4);
  EXPECT_EQ(spy[1][1].toList(), (QVariantList{1, 0, 3.0, 4.0}));
  EXPECT_TRUE(spy[3][1].toList().isEmpty());
}

TEST_F(PictureWidgetTest, LoadPngOfASuiteFileShowsItsPixels) {
  const QString file = QString(OMBRIX_PNGSUITE_DIR) + "/basn2c08.png";
  pic->setAutoSize(true);
  ASSERT_TRUE(pic->loadPng(file));
  // Qt's own PNG reader is the oracle.
  const QImage want = QImage(file).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull());
  EXPECT_EQ(pic->picture().size(), want.size());
  EXPECT_TRUE(SamePixels(pic->picture(), want));
  // Sized to the picture and its border.
  EXPECT_EQ(pic->sizeHint(), want.size() + QSize(4, 4));
  EXPECT_FALSE(pic->loadPng(QString(OMBRIX_SOURCE_DIR) + "/tests/fixtures/no-such.png"));
}

TEST_F(PictureWidgetTest, ColorReplaceAndPointOnTheShownPicture) {
  QImage img = Solid(60, 40, Qt::white);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) img.setPixelColor(x, y, Qt::red);
  pic->setPicture(img);
  // Away from where the pointer was left by the tests before.
  window->move(400, 300);
  Show();
  EXPECT_EQ(pic->point(5, 5), QColor(Qt::red));
  EXPECT_EQ(pic->point(5, 30), QColor(Qt::white));
  EXPECT_FALSE(pic->point(500, 5).isValid());
  pic->colorReplace(Qt::red, QColor(255, 255, 0));
  Settle();
  EXPECT_EQ(pic->point(5, 5), QColor(255, 255, 0));
  EXPECT_EQ(pic->point(5, 30), QColor(Qt::white));
  const QImage shot = pic->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 0));
  EXPECT_EQ(shot.pixelColor(5, 30), QColor(Qt::white));
  EXPECT_EQ(pic->picture().pixelColor(5, 5), QColor(255, 255, 0));
  EXPECT_EQ(pic->picture().pixelColor(5, 30), QColor(Qt::white));
}

TEST_F(PictureWidgetTest, MultiMediaIsTheControlsAndTheWindowIsInsideTheWidget) {
  Show();
  EXPECT_EQ(pic->multiMedia(), pic->control().GetMultiMedia());
  EXPECT_TRUE(pic->multiMedia());
  // No window of its own: the form's pixels show in a child of the widget.
  QWidget* view = xp::platform::qt::NativeWindow(pic->surface().GetForm()->hWnd());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->parentWidget(), pic);
  EXPECT_FALSE(view->isWindow());
  // The form keeps the widget's place on the screen.
  xp::platform::RECT r{0, 0, 0, 0};
  xp::platform::GetWindowRect(pic->surface().GetForm()->hWnd(), &r);
  EXPECT_EQ(QPoint(r.left, r.top), pic->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(r.right - r.left, pic->width());
}

TEST(FormWidgetTest, ShowsTheControlsOfAFormFileWithOneSignal) {
  // A form with two pictures, saved and loaded back into the widget.
  const std::string path = std::string(OMBRIX_BINARY_DIR) + "/widgets-form.frm";
  {
    auto form = std::make_shared<xp::platform::Form>("Saved");
    form->SetScaleMode(xp::platform::vbPixels);
    form->SetClientPixels(200, 80);
    for (auto [name, x, colour] : {std::tuple{"Left", 10, Qt::red}, std::tuple{"Right", 110, Qt::blue}}) {
      auto c = std::dynamic_pointer_cast<xp::platform::UserControl>(form->AddControl("xpPicture", name));
      c->SetPixelBounds(x, 10, 60, 40);
      auto& code = static_cast<xp::xpPicture&>(*c->Code());
      code.SetStretch(xp::True);
      code.SetPicture(ombrix::detail::PictureOf(Solid(60, 40, colour)));
    }
    ASSERT_TRUE(xp::platform::SaveForm(*form, path));
  }
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* fw = new ombrix::FormWidget(QString::fromStdString(path), &window);
  layout->addWidget(new QLabel("above", &window));
  layout->addWidget(fw);
  EXPECT_EQ(fw->controlNames(), (QStringList{"Left", "Right"}));
  EXPECT_EQ(fw->sizeHint(), QSize(200, 80));
  std::vector<std::string> log;
  QObject::connect(fw, &ombrix::FormWidget::controlEvent, [&](const QString& c, const QString& e, const QVariantList&) {
    if (e != "MouseMove") log.push_back((c + "." + e).toStdString());
  });
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Settle();
  const QImage shot = fw->grab().toImage();
  EXPECT_EQ(shot.pixelColor(40, 30), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(140, 30), QColor(Qt::blue));
  QWidget* view = xp::platform::qt::NativeWindow(fw->form()->hWnd());
  ASSERT_NE(view, nullptr);
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(140, 30));
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"Right.MouseDown", "Right.MouseUp", "Right.Click"}));
  QString error;
  EXPECT_FALSE(fw->load(QString(OMBRIX_SOURCE_DIR) + "/tests/fixtures/no-such.frm", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(fw->controlNames(), (QStringList{"Left", "Right"}));
}

}  // namespace
}  // namespace widgetstest
