// PictureWidget in a Qt layout on the offscreen platform.
#include <QMetaProperty>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <tuple>
#include <vector>

#include "WidgetsFixture.h"
#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/widgets/FormWidget.h"
#include "xpPicture/widgets/PictureWidget.h"
#include "xpPicture/widgets/Support.h"

namespace widgetstest {
namespace {

::testing::Environment* const kEnv = ::testing::AddGlobalTestEnvironment(new OffscreenEnvironment);

using ombrix::PictureWidget;

// Fixture that gives a test its own window, holding a label and a PictureWidget side by side, and
// a log of the widget's signals as text in the order they arrive. A test that doesn't call Show()
// works on a widget that was never shown.
class PictureWidgetTest : public ::testing::Test {
 protected:
  // Fixed sizes for label and widget keep the layout from resizing them, so pixel positions in the
  // tests hold. The signals are connected before a test acts, so the log starts with the first
  // event. The pointer is parked at (900, 700), outside the window, which covers x 50 to 349 and y
  // 40 to 159; a test that wants hovering has to move it in.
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
  // Deleting the window deletes its children too, so label and pic must not be used after this.
  // The window goes first and the wait follows.
  void TearDown() override {
    window.reset();
    Settle(20);
  }
  // Connects one of the signals that are logged by name alone. A name that matches none of the
  // three connects nothing and reports nothing, so a new signal needs its own line here as well as
  // an entry in SetUp.
  void Record(const char* name) {
    const std::string n = name;
    if (n == "clicked") QObject::connect(pic, &PictureWidget::clicked, [this] { log.push_back("clicked"); });
    if (n == "mouseEnter") QObject::connect(pic, &PictureWidget::mouseEnter, [this] { log.push_back("mouseEnter"); });
    if (n == "mouseLeave") QObject::connect(pic, &PictureWidget::mouseLeave, [this] { log.push_back("mouseLeave"); });
  }
  // Logs a mouse signal with its arguments, for example "mouseDown(1,1,29,19)". The coordinates
  // are cut to whole numbers, so 29.7 would also read 29. The lambda keeps the name pointer itself
  // and not a copy, so pass a string literal or something that outlives the connection.
  void connect(void (PictureWidget::*signal)(int, int, float, float), const char* name) {
    QObject::connect(pic, signal, [this, name](int b, int s, float x, float y) {
      log.push_back(std::string(name) + "(" + std::to_string(b) + "," + std::to_string(s) + "," +
                    std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ")");
    });
  }
  // The exposure check comes first because painting and grabbing mean little before the window is
  // on the screen. The ASSERT returns from this helper only: after a failed wait the failure is
  // recorded and the calling test goes on.
  void Show() {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Settle();
  }

  // The sole owner: label and pic are plain pointers to its children.
  std::unique_ptr<QWidget> window;
  QLabel* label = nullptr;
  PictureWidget* pic = nullptr;
  std::vector<std::string> log;
};

// Holds three descriptions of the properties against each other: the table below, the control's
// own rows and Qt's meta-object. A new persisted row therefore has to be added to the table as
// well, or the first comparison fails.
TEST_F(PictureWidgetTest, EveryPersistedRowIsAQtPropertyOfTheTypeDesignerEdits) {
  // Pictures as pixmaps, colours as colours, named settings as enumerations
  // with the control's member names, each with its change signal.
  struct Case {
    const char* name;
    const char* type;
    // Left empty for a property that is not an enumeration; the test takes emptiness as exactly
    // that statement.
    std::vector<const char*> keys;  // an enumeration's names, in value order
  };
  // The order counts too, since the names are compared as a list with the persisted rows in their
  // own order.
  const std::vector<Case> cases = {
      {"Enabled", "bool", {}},
      {"PlixToolTip", "QString", {}},
      {"MouseIcon", "QPixmap", {}},
      {"MousePointer", "ombrix::PictureWidget::MousePointerConstants",
       {"vbDefault", "vbArrow", "vbCrosshair", "vbIbeam", "vbIconPointer", "vbSizePointer", "vbSizeNESW", "vbSizeNS",
        "vbSizeNWSE", "vbSizeWE", "vbUpArrow", "vbHourglass", "vbNoDrop", "vbArrowHourglass", "vbArrowQuestion",
        "vbSizeAll", "vbCustom"}},
      {"AutoSize", "bool", {}},
      {"PictureDown", "QPixmap", {}},
      {"PictureDis", "QPixmap", {}},
      {"PictureOver", "QPixmap", {}},
      {"Picture", "QPixmap", {}},
      {"OLEDropMode", "ombrix::PictureWidget::OLEDropConstants", {"vbOLEDropNone", "vbOLEDropManual"}},
      {"BackColor", "QColor", {}},
      {"MaskColor", "QColor", {}},
      {"BorderStyle", "ombrix::PictureWidget::cBorderStyle", {"cKeiner", "cFest"}},
      {"BackStyle", "ombrix::PictureWidget::cBackStyle", {"cTransparent", "cUndurchsichtig"}},
      {"Stretch", "bool", {}},
      {"AllPicturesSame", "bool", {}},
      {"MaskColorMode", "ombrix::PictureWidget::cMaskColorMode",
       {"cUseNone", "cMaskColor", "cPointX1Y1", "cPointXLastYLast"}},
      {"PlixToolTipDelay", "int", {}},
  };
  QStringList persisted;
  // The name is converted by pointer and length, so it needs no terminating zero.
  for (const xp::PropertyRow& row : xp::xpPictureRows())
    if (row.persisted()) persisted << QString::fromUtf8(row.member.name.data(), static_cast<qsizetype>(row.member.name.size()));
  QStringList listed;
  for (const Case& c : cases) listed << c.name;
  EXPECT_EQ(listed, persisted);
  const QMetaObject* mo = pic->metaObject();
  for (const Case& c : cases) {
    const int index = mo->indexOfProperty(c.name);
    // Fatal, because indexOfProperty gives -1 for an unknown name and the checks after it would
    // then examine an invalid property.
    ASSERT_GE(index, 0) << c.name;
    const QMetaProperty p = mo->property(index);
    EXPECT_TRUE(p.isWritable()) << c.name;
    EXPECT_STREQ(p.typeName(), c.type) << c.name;
    // The naming rule for change signals: "Enabled" must announce itself through "EnabledChanged".
    EXPECT_EQ(QByteArray(p.notifySignal().name()), QByteArray(c.name) + "Changed") << c.name;
    EXPECT_EQ(p.isEnumType(), !c.keys.empty()) << c.name;
    if (p.isEnumType()) {
      const QMetaEnum e = p.enumerator();
      // Fatal, because the loop below uses the meta-enum's count to index the table's names.
      ASSERT_EQ(e.keyCount(), static_cast<int>(c.keys.size())) << c.name;
      for (int k = 0; k < e.keyCount(); ++k) EXPECT_STREQ(e.key(k), c.keys[k]) << c.name;
    }
    // The Qt property reads what the row reads.
    const QVariant read = pic->property(c.name), row = pic->value(c.name);
    // Enumerations are compared as numbers, so the two variants need not hold the same type.
    // Pixmaps have no equality operator, so here only their being null is compared; pixels are
    // compared in the next test.
    if (p.isEnumType()) EXPECT_EQ(read.toInt(), row.toInt()) << c.name;
    else if (row.typeId() == QMetaType::QPixmap) EXPECT_EQ(read.value<QPixmap>().isNull(), row.value<QPixmap>().isNull());
    else EXPECT_EQ(read, row) << c.name;
  }
  // The colours' partners name the system colour, by the system's names.
  for (const char* partner : {"BackColorSystem", "MaskColorSystem"}) {
    const QMetaProperty p = mo->property(mo->indexOfProperty(partner));
    ASSERT_TRUE(p.isEnumType()) << partner;
    EXPECT_STREQ(p.typeName(), "ombrix::PictureWidget::SystemColorConstants");
    // The enumeration's value is the system colour's index, the low part of the OLE number: 15 is
    // the 0x0F in 0x8000000F, which the colour test below reads for vbButtonFace. A plain colour
    // has no index and is -1.
    EXPECT_STREQ(p.enumerator().valueToKey(15), "vbButtonFace");
    EXPECT_STREQ(p.enumerator().valueToKey(-1), "vbNoSystemColor");
  }
}

// The cases run one after another on the same widget and their values stay set. The checks on the
// control further down rely on that, so a case added later for the same name changes what they
// must expect.
TEST_F(PictureWidgetTest, PropertiesAreSetAndReadBack) {
  const QImage red = Solid(20, 10, Qt::red), blue = Solid(20, 10, Qt::blue), icon = Solid(16, 16, Qt::black);
  struct Case {
    const char* name;
    QVariant value;
    // For values that come back in another form: the number 99 reads as the enumerator vbCustom,
    // and a QImage reads as a QPixmap.
    QVariant reads;  // invalid: the value itself
  } cases[] = {
      {"PlixToolTip", QString("two\nlines"), {}},
      {"MouseIcon", QPixmap::fromImage(icon), {}},
      {"MousePointer", QVariant::fromValue(PictureWidget::vbCrosshair), {}},
      {"MousePointer", 99, QVariant::fromValue(PictureWidget::vbCustom)},
      {"PictureDown", QPixmap::fromImage(blue), {}},
      {"PictureDis", red, QPixmap::fromImage(red)},
      {"PictureOver", QPixmap::fromImage(blue), {}},
      {"Picture", QPixmap::fromImage(red), {}},
      {"OLEDropMode", QVariant::fromValue(PictureWidget::vbOLEDropManual), {}},
      {"BackColor", QColor(10, 20, 30), {}},
      {"MaskColor", QColor(0, 255, 0), {}},
      {"BorderStyle", QVariant::fromValue(PictureWidget::cKeiner), {}},
      {"BackStyle", QVariant::fromValue(PictureWidget::cTransparent), {}},
      {"Stretch", true, {}},
      {"MaskColorMode", QVariant::fromValue(PictureWidget::cPointX1Y1), {}},
      {"PlixToolTipDelay", 1234, {}},
      {"AutoSize", true, {}},
      {"Enabled", false, {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(pic->setProperty(c.name, c.value)) << c.name;
    // A default-made QVariant is invalid, so {} in the table selects the value that was set.
    const QVariant want = c.reads.isValid() ? c.reads : c.value;
    const QVariant got = pic->property(c.name);
    if (want.typeId() == QMetaType::QPixmap)
      EXPECT_TRUE(SamePixels(got.value<QPixmap>().toImage(), want.value<QPixmap>().toImage())) << c.name;
    else
      EXPECT_EQ(got, want) << c.name;
  }
  // The control has them too.
  xp::xpPicture& x = pic->control();
  EXPECT_EQ(x.GetPlixToolTip(), "two\nlines");
  // OLE colours keep red in the lowest byte: QColor(10, 20, 30) is 0A, 14, 1E in hex and becomes
  // 0x001E140A.
  EXPECT_EQ(x.GetBackColor(), 0x001E140A);
  EXPECT_EQ(x.GetMaskColor(), 0x0000FF00);
  // MousePointer is in the table twice, and the later case, 99, is what remains.
  EXPECT_EQ(x.GetMousePointer(), 99);
  EXPECT_EQ(x.GetBorderStyle(), 0);
  // cPointX1Y1 is the third name of its enumeration, counted from 0.
  EXPECT_EQ(x.GetMaskColorMode(), 2);
  EXPECT_EQ(x.GetPlixToolTipDelay(), 1234);
  EXPECT_EQ(x.GetEnabled(), xp::False);
  // Fatal, because the next line goes through the pointer.
  ASSERT_TRUE(x.GetPicture());
  EXPECT_EQ(x.GetPicture()->PixelWidth(), 20);
  // A null picture is none; AllPicturesSame after that.
  ASSERT_TRUE(pic->setProperty("PictureOver", QPixmap()));
  EXPECT_TRUE(pic->pictureOver().isNull());
  EXPECT_FALSE(x.GetPictureOver());
  // The typed setter takes a null QImage the same way as the property takes a null QPixmap.
  pic->setPictureDis(QImage());
  EXPECT_FALSE(x.GetPictureDis());
  ASSERT_TRUE(pic->setProperty("AllPicturesSame", true));
  EXPECT_TRUE(pic->allPicturesSame());
  // What the control refuses changes nothing.
  EXPECT_FALSE(pic->setValue("BackColor", QString("no colour")));
  EXPECT_FALSE(pic->setValue("Picture", QString("no picture")));
  // The delay has to survive this refusal: it is still 1234 below.
  EXPECT_FALSE(pic->setValue("PlixToolTipDelay", 70000));
  // hWnd is a name the control knows but which can't be set; NoSuchMember is one it doesn't know
  // at all. Both are answered with false, and reading the unknown one gives an invalid QVariant.
  EXPECT_FALSE(pic->setValue("hWnd", 5));
  EXPECT_FALSE(pic->setValue("NoSuchMember", 1));
  EXPECT_EQ(x.GetPlixToolTipDelay(), 1234);
  EXPECT_FALSE(pic->value("NoSuchMember").isValid());
}

// A colour has two faces: the QColor that is shown, and the system colour it follows, if it
// follows one. The control holds both in one OLE number, where 0x80000000 plus an index marks a
// system colour.
TEST_F(PictureWidgetTest, ColoursAreShownColoursAndSystemColoursStayByName) {
  xp::xpPicture& x = pic->control();
  QSignalSpy back(pic, &PictureWidget::BackColorChanged), backSystem(pic, &PictureWidget::BackColorSystemChanged);
  // The default: the button face, a system colour shown in the XP scheme's colour.
  EXPECT_EQ(x.GetBackColor(), static_cast<int32_t>(0x8000000Fu));
  EXPECT_EQ(pic->backColor(), QColor(236, 233, 216));
  EXPECT_EQ(pic->backColorSystem(), PictureWidget::vbButtonFace);
  EXPECT_EQ(pic->maskColor(), QColor(255, 0, 255));
  EXPECT_EQ(pic->maskColorSystem(), PictureWidget::vbNoSystemColor);
  // Each step starts from the colour the step before it left, so the order is part of the test.
  // Step 2, for instance, freezes the info background of step 1: 255, 255, 225 is FF, FF, E1 and
  // gives 0x00E1FFFF.
  struct Case {
    std::function<void()> set;
    int32_t ole;
    QColor shown;
    PictureWidget::SystemColorConstants system;
  } cases[] = {
      {[&] { pic->setBackColor(QColor(1, 2, 3)); }, 0x00030201, QColor(1, 2, 3), PictureWidget::vbNoSystemColor},
      {[&] { pic->setBackColorSystem(PictureWidget::vbInfoBackground); }, static_cast<int32_t>(0x80000018u),
       QColor(255, 255, 225), PictureWidget::vbInfoBackground},
      // Plain again: the colour it showed, no longer following the system.
      {[&] { pic->setBackColorSystem(PictureWidget::vbNoSystemColor); }, 0x00E1FFFF, QColor(255, 255, 225),
       PictureWidget::vbNoSystemColor},
      {[&] { pic->setBackColorSystem(PictureWidget::vbNoSystemColor); }, 0x00E1FFFF, QColor(255, 255, 225),
       PictureWidget::vbNoSystemColor},
      // The OLE number from code, as the control takes it.
      {[&] { pic->setValue("BackColor", QVariant::fromValue(0x80000005u)); }, static_cast<int32_t>(0x80000005u),
       QColor(255, 255, 255), PictureWidget::vbWindowBackground},
      {[&] { pic->setProperty("BackColorSystem", QVariant::fromValue(PictureWidget::vbButtonFace)); },
       static_cast<int32_t>(0x8000000Fu), QColor(236, 233, 216), PictureWidget::vbButtonFace},
  };
  int step = 0;
  for (const Case& c : cases) {
    // Clearing both spies first makes the counts below those of this step alone.
    back.clear();
    backSystem.clear();
    c.set();
    EXPECT_EQ(x.GetBackColor(), c.ole) << step;
    EXPECT_EQ(pic->backColor(), c.shown) << step;
    EXPECT_EQ(pic->property("BackColorSystem").toInt(), static_cast<int>(c.system)) << step;
    // Step 2 still signals although the shown colour stays the same, because the OLE number
    // changes from 0x80000018 to 0x00E1FFFF. Step 3 sets the same again and is silent.
    EXPECT_EQ(back.size(), step == 3 ? 0 : 1) << step;  // plain to plain: nothing to do
    // Both properties are views of one number, so their signals come in pairs.
    EXPECT_EQ(backSystem.size(), back.size()) << step;
    ++step;
  }
  pic->setMaskColorSystem(PictureWidget::vbHighlight);
  // The mask colour follows the same scheme: index 13, 0x0D, is the highlight colour.
  EXPECT_EQ(x.GetMaskColor(), static_cast<int32_t>(0x8000000Du));
}

TEST_F(PictureWidgetTest, APictureWithAlphaLooksAsLoadPngMakesIt) {
  // An RGBA file of the suite and a grey one with alpha: through the pixmap
  // (Qt's reader) and through LoadPNG with alpha and transparency (the
  // control's decoder, over MaskColor), the same pixels where the image is.
  for (const char* name : {"basn6a08.png", "basn4a08.png"}) {
    const QString file = QString(OMBRIX_PNGSUITE_DIR) + "/" + name;
    const QImage image(file);
    ASSERT_TRUE(image.hasAlphaChannel()) << name;
    PictureWidget loaded, set;
    // Set before the pictures, since transparent pixels are mixed with the mask colour when a
    // picture is taken.
    for (PictureWidget* w : {&loaded, &set}) w->setMaskColor(QColor(0, 128, 255));
    ASSERT_TRUE(loaded.loadPng(file, true, true)) << name;
    set.setPicture(image);
    const QImage a = loaded.picture().toImage(), b = set.picture().toImage();
    ASSERT_EQ(b.size(), image.size()) << name;
    // The loaded picture may be larger than the image. Only the image's area, from the top left
    // corner, is compared, and these two checks make sure that the area exists in it.
    ASSERT_GE(a.width(), b.width());
    ASSERT_GE(a.height(), b.height());
    EXPECT_TRUE(SamePixels(a.copy(QRect(QPoint(0, 0), b.size())), b)) << name;
    // Fully transparent pixels became the mask colour: see-through with cMaskColor.
    int transparent = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 0) {
          ++transparent;
          EXPECT_EQ(b.pixelColor(x, y), QColor(0, 128, 255));
        }
    // Without this, a file with no fully transparent pixel would pass the loop above without
    // testing anything.
    EXPECT_GT(transparent, 0) << name;
    // A new mask colour mixes the picture again.
    set.setMaskColor(QColor(10, 20, 30));
    // The first mixing already filled these pixels with (0, 128, 255), so this passes only if the
    // widget mixes again from the image with its alpha and not from the mixed result.
    const QImage c = set.picture().toImage();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) == 0) ASSERT_EQ(c.pixelColor(x, y), QColor(10, 20, 30)) << name;
  }
}

// Checks the size limits from both sides, and that a refusal shows the control's error, sends no
// signal and keeps the old picture.
TEST_F(PictureWidgetTest, APictureNoWindowCouldShowIsRefusedAsTheControlRefusesIt) {
  xp::platform::MessageBoxCapture boxes;
  const QImage small = Solid(8, 8, Qt::red);
  // The picture that has to survive the refusals; its 8 by 8 size is how the test recognises it.
  pic->setPicture(small);
  struct Case {
    // 16385 is one more than the longest side accepted at the end of this test. 9000 by 9000 has
    // both sides below that limit and is refused all the same, so the sides are not the only
    // measure: it has 81 million pixels.
    int w, h;
  } cases[] = {{20000, 20000}, {20000, 1}, {1, 16385}, {9000, 9000}};
  for (const Case& c : cases) {
    boxes.Clear();
    QSignalSpy changed(pic, &PictureWidget::PictureChanged);
    // At one bit a pixel, 20000 by 20000 takes 50 MB; at 32 bits it would take 1.6 GB. The pixels
    // are left unset, as only the size matters.
    const QImage big(c.w, c.h, QImage::Format_Mono);  // one bit a pixel: cheap to make
    // If the allocation failed, the image would be null, which means no picture and would be
    // accepted for another reason.
    ASSERT_FALSE(big.isNull());
    EXPECT_FALSE(pic->setValue("Picture", big)) << c.w << "x" << c.h;
    pic->setPicture(big);  // the typed setter as well
    // One box for setValue and one for the typed setter. Fatal, because the checks below index
    // into the list.
    ASSERT_EQ(boxes.Boxes().size(), 2u) << c.w << "x" << c.h;
    EXPECT_NE(boxes.Boxes()[0].text.find("380"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_NE(boxes.Boxes()[0].text.find("Invalid property value"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_NE(boxes.Boxes()[0].text.find("Picture"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(pic->picture().size(), small.size());  // nothing changed
  }
  // The largest that fits is taken.
  boxes.Clear();
  // Exactly at the limit: one pixel less than the refused 16385.
  EXPECT_TRUE(pic->setValue("PictureDis", QImage(16384, 1, QImage::Format_Mono)));
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Covers changes that don't come from a plain property write: a picture made by LoadPNG, a size
// the control gives itself, and writes the control turns down.
TEST_F(PictureWidgetTest, ChangesTheControlMakesItselfAreSignalled) {
  xp::platform::MessageBoxCapture boxes;
  QSignalSpy picture(pic, &PictureWidget::PictureChanged), border(pic, &PictureWidget::BorderStyleChanged);
  // LoadPNG makes a new Picture.
  ASSERT_TRUE(pic->loadPng(QString(OMBRIX_PNGSUITE_DIR) + "/basn2c08.png"));
  EXPECT_EQ(picture.size(), 1);
  // AutoSize: the widget takes the size the control gives itself.
  PictureWidget free;
  // Starts at a size that fits neither result, so the later sizes can only come from AutoSize.
  free.resize(10, 10);
  free.setPicture(Solid(50, 30, Qt::red));
  free.setAutoSize(true);
  Settle();
  EXPECT_EQ(free.size(), QSize(54, 34));  // with its border of 2 pixels
  free.setBorderStyle(PictureWidget::cKeiner);
  Settle();
  // Without the border the 4 pixels in each direction fall away, leaving the picture's own 50 by
  // 30.
  EXPECT_EQ(free.size(), QSize(50, 30));
  // A value outside the list from code: the control's error, the surface as it was, no signal.
  struct Case {
    const char* name;
    // Two kinds of refusal: 50 is a number MousePointer can hold but not one of its values, which
    // gives error 380, while 70000 doesn't fit a 16-bit integer and fails earlier with Overflow.
    int value;
    const char* error;
  } cases[] = {{"BorderStyle", 5, "380"}, {"BackStyle", 2, "380"}, {"MousePointer", 50, "380"},
               {"MousePointer", 70000, "Overflow"}, {"OLEDropMode", 2, "380"}};
  for (const Case& c : cases) {
    boxes.Clear();
    border.clear();
    const xp::platform::UserControl& s = pic->surface();
    // All four settings are kept, not just the one being written, so a refused write that disturbs
    // another one is noticed too.
    const auto before = std::make_tuple(s.BorderStyle(), s.BackStyle(), s.MousePointer(), s.OLEDropMode());
    // QSignalSpy takes the string form the SIGNAL macro makes, which is the signature with a "2"
    // in front, such as "2BorderStyleChanged()". This lets the signal be chosen by the table's
    // name.
    QSignalSpy spy(pic, (std::string("2") + c.name + "Changed()").c_str());
    pic->setValue(c.name, c.value);
    ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name << " " << c.value;
    EXPECT_NE(boxes.Boxes()[0].text.find(c.error), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_EQ(std::make_tuple(s.BorderStyle(), s.BackStyle(), s.MousePointer(), s.OLEDropMode()), before);
    EXPECT_EQ(spy.size(), 0) << c.name;
  }
}

// One solid colour for each state makes a single middle pixel enough to tell the state: red is
// normal, green is hovered and blue is pressed.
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
  // 20 pixels to the right of the widget lies the layout's empty stretch, so red there would mean
  // that the control paints outside its widget.
  EXPECT_NE(beside.pixelColor(pic->geometry().right() + 20, pic->geometry().center().y()), QColor(Qt::red));
  QTest::mouseMove(pic, QPoint(30, 20));
  Settle();  // the hover timer sees the pointer over the control
  QTest::mouseMove(pic, QPoint(31, 21));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::green));
  // Shift is held so that the second argument is checked with a value other than 0: the log must
  // read button 1, shift 1. The position (31, 21) less the 2-pixel border gives 29, 19.
  QTest::mousePress(pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 21));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::blue));
  QTest::mouseRelease(pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(31, 21));
  Settle();
  // Back to the hover picture and not to the normal one, since the pointer is still over the
  // widget.
  EXPECT_EQ(Middle(*pic), QColor(Qt::green));
  // Away onto the label: the control is left.
  QCursor::setPos(label->mapToGlobal(QPoint(10, 10)));
  QTest::mouseMove(label, QPoint(10, 10));
  // Leaving is noticed some time after the move, so the test waits for the log entry itself before
  // it looks at the pixels.
  EXPECT_TRUE(Until([&] { return !log.empty() && log.back() == "mouseLeave"; }));
  Settle();
  EXPECT_EQ(Middle(*pic), QColor(Qt::red));
  // In the control's scale: its border of two pixels comes first.
  EXPECT_EQ(log, (std::vector<std::string>{"mouseEnter", "mouseDown(1,1,29,19)", "mouseUp(1,1,29,19)", "clicked",
                                           "mouseLeave"}));
}

// controlEvent carries the event's name first and its arguments as a list second, so spy[1][1] is
// the argument list of the second event.
TEST_F(PictureWidgetTest, EveryEventIsAlsoAControlEventWithItsArguments) {
  Show();
  QSignalSpy spy(pic, &PictureWidget::controlEvent);
  QTest::mouseClick(pic, Qt::LeftButton, {}, QPoint(5, 6));
  Settle();
  QStringList names;
  for (const QList<QVariant>& call : spy) names << call[0].toString();
  EXPECT_EQ(names.join(",").toStdString(), "MouseMove,MouseDown,MouseUp,Click");
  // Fatal, because the checks below index into the calls.
  ASSERT_EQ(spy.size(), 4);
  // Button 1, no modifier, and (5, 6) less the 2-pixel border: 3, 4.
  EXPECT_EQ(spy[1][1].toList(), (QVariantList{1, 0, 3.0, 4.0}));
  EXPECT_TRUE(spy[3][1].toList().isEmpty());
}

TEST_F(PictureWidgetTest, LoadPngOfASuiteFileShowsItsPixels) {
  const QString file = QString(OMBRIX_PNGSUITE_DIR) + "/basn2c08.png";
  // Switched on before loading, so that the size hint checked below follows the loaded picture.
  pic->setAutoSize(true);
  ASSERT_TRUE(pic->loadPng(file));
  // Qt's own PNG reader is the oracle.
  const QImage want = QImage(file).convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(want.isNull());
  EXPECT_EQ(pic->picture().size(), want.size());
  EXPECT_TRUE(SamePixels(pic->picture().toImage(), want));
  // Sized to the picture and its border.
  EXPECT_EQ(pic->sizeHint(), want.size() + QSize(4, 4));
  // A file that can't be read is answered with false.
  EXPECT_FALSE(pic->loadPng(QString(OMBRIX_SOURCE_DIR) + "/tests/fixtures/no-such.png"));
}

TEST_F(PictureWidgetTest, ColorReplaceAndPointOnTheShownPicture) {
  // White with the upper 20 rows red. The probes at y 5 and y 30 are well away from the edge
  // between the colours, so a shift by the 2-pixel border doesn't move them to the other one.
  QImage img = Solid(60, 40, Qt::white);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) img.setPixelColor(x, y, Qt::red);
  pic->setPicture(img);
  // Away from where the pointer was left by the tests before.
  window->move(400, 300);
  Show();
  EXPECT_EQ(pic->point(5, 5), QColor(Qt::red));
  EXPECT_EQ(pic->point(5, 30), QColor(Qt::white));
  // x 500 is far outside the 60 pixels of the widget, and an invalid QColor stands for no pixel
  // there.
  EXPECT_FALSE(pic->point(500, 5).isValid());
  pic->colorReplace(Qt::red, QColor(255, 255, 0));
  Settle();
  EXPECT_EQ(pic->point(5, 5), QColor(255, 255, 0));
  EXPECT_EQ(pic->point(5, 30), QColor(Qt::white));
  // The replacement has to show in two places: in what the widget paints, here, and in the stored
  // picture, below.
  const QImage shot = pic->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(255, 255, 0));
  EXPECT_EQ(shot.pixelColor(5, 30), QColor(Qt::white));
  EXPECT_EQ(pic->picture().toImage().pixelColor(5, 5), QColor(255, 255, 0));
  EXPECT_EQ(pic->picture().toImage().pixelColor(5, 30), QColor(Qt::white));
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
  // GetWindowRect answers in screen coordinates, so the widget's corner has to be mapped to the
  // screen before the two can be compared.
  EXPECT_EQ(QPoint(r.left, r.top), pic->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(r.right - r.left, pic->width());
}

TEST(FormWidgetTest, ShowsTheControlsOfAFormFileWithOneSignal) {
  // A form with two pictures, saved and loaded back into the widget.
  const std::string path = std::string(OMBRIX_BINARY_DIR) + "/widgets-form.frm";
  {
    // The form lives only in this block, so what the widget shows afterwards has come through the
    // file.
    auto form = std::make_shared<xp::platform::Form>("Saved");
    form->SetScaleMode(xp::platform::vbPixels);
    form->SetClientPixels(200, 80);
    for (auto [name, x, colour] : {std::tuple{"Left", 10, Qt::red}, std::tuple{"Right", 110, Qt::blue}}) {
      auto c = std::dynamic_pointer_cast<xp::platform::UserControl>(form->AddControl("xpPicture", name));
      // Left covers x 10 to 69 and Right x 110 to 169, both y 10 to 49. That puts the probes at
      // (40, 30) and (140, 30) in their middles.
      c->SetPixelBounds(x, 10, 60, 40);
      // The unchecked cast relies on the type name "xpPicture" passed to AddControl above.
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
    // Moves are left out so that the log holds only what the click itself causes.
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
  // The click goes to the form's child window, in the form's client coordinates, and the form has
  // to find the control at that point.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(140, 30));
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"Right.MouseDown", "Right.MouseUp", "Right.Click"}));
  QString error;
  // A failed load explains itself through the error text and leaves the form already loaded in
  // place.
  EXPECT_FALSE(fw->load(QString(OMBRIX_SOURCE_DIR) + "/tests/fixtures/no-such.frm", &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(fw->controlNames(), (QStringList{"Left", "Right"}));
}

// A form of 8000 controls (each with its hover timer running from the
// load) shows and answers a click well within the bound; it used to freeze
// the application for about 20 s.
TEST(FormWidgetTest, EightThousandControlsLeaveTheApplicationResponsive) {
  const std::string path = std::string(OMBRIX_BINARY_DIR) + "/widgets-many.frm";
  {
    auto form = std::make_shared<xp::platform::Form>("Many");
    form->SetScaleMode(xp::platform::vbPixels);
    form->SetClientPixels(800, 560);
    for (int i = 0; i < 8000; ++i) {
      auto c = form->AddControl("xpPicture", "C" + std::to_string(i));
      // A grid of 100 columns and 80 rows with cells of 8 by 7 pixels, which fills the 800 by 560
      // form exactly without overlap. A point therefore belongs to one control.
      std::dynamic_pointer_cast<xp::platform::UserControl>(c)->SetPixelBounds(i % 100 * 8, i / 100 * 7, 8, 7);
    }
    ASSERT_TRUE(xp::platform::SaveForm(*form, path));
  }
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* fw = new ombrix::FormWidget(QString::fromStdString(path), &window);
  layout->addWidget(fw);
  std::vector<std::string> log;
  QObject::connect(fw, &ombrix::FormWidget::controlEvent, [&](const QString& c, const QString& e, const QVariantList&) {
    if (e == "Click") log.push_back(c.toStdString());
  });
  constexpr uint32_t kBoundMs = 10000;  // far above what it needs
  // The clock starts after the form was loaded, so the bound covers showing the form and answering
  // the click, not reading the file.
  const auto shown = std::chrono::steady_clock::now();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QWidget* view = xp::platform::qt::NativeWindow(fw->form()->hWnd());
  ASSERT_NE(view, nullptr);
  // 403 / 8 is column 50 and 283 / 7 is row 40, so the control is 40 * 100 + 50.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(403, 283));  // C4050
  // Returns as soon as the click is logged; the bound is only the longest wait.
  EXPECT_TRUE(Until([&] { return !log.empty(); }, kBoundMs));
  EXPECT_LT(std::chrono::steady_clock::now() - shown, std::chrono::milliseconds(kBoundMs));
  // Exactly one entry: no neighbour may answer the click as well.
  EXPECT_EQ(log, (std::vector<std::string>{"C4050"}));
}

}  // namespace
}  // namespace widgetstest
