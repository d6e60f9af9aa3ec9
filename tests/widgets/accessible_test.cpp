// What a screen reader sees of PictureWidget and FormWidget through Qt's
// accessibility: names, roles, states, the Press action and the events
// that announce changes.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "WidgetsFixture.h"
#include "tests/common/AccessibleEvents.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Window.h"
#include "xpPicture/widgets/FormWidget.h"
#include "xpPicture/widgets/PictureWidget.h"
#include "xpPicture/widgets/Support.h"

namespace widgetstest {
namespace {

using ombrix::PictureWidget;

std::string Str(const QString& s) { return s.toStdString(); }

// Joins the names in the order Qt gives them, as in "Press,SetFocus". An object with no action
// interface gives an empty string, which is what the form's label is expected to give.
std::string Actions(QAccessibleInterface* iface) {
  QAccessibleActionInterface* a = iface->actionInterface();
  return a ? Str(a->actionNames().join(",")) : "";
}

// Lists only these five states, in this fixed order, so the expected strings must keep it:
// "focusable,hot", not "hot,focusable". Other states, such as focused, do not show up here and are
// tested on their own.
std::string States(const QAccessible::State& s) {
  std::string out;
  auto add = [&out](bool on, const char* name) {
    if (on) out += out.empty() ? name : std::string(",") + name;
  };
  add(s.disabled, "disabled");
  add(s.invisible, "invisible");
  add(s.focusable, "focusable");
  add(s.hotTracked, "hot");
  add(s.pressed, "pressed");
  return out;
}

// A window with one picture widget beside a label; the widget's events logged.
struct Scene {
  // The pointer is parked at (900, 700), outside the window, so that no scene starts with its
  // picture hovered.
  Scene() {
    window.setGeometry(50, 40, 300, 120);
    auto* layout = new QHBoxLayout(&window);
    label = new QLabel("beside", &window);
    label->setFixedSize(80, 60);
    layout->addWidget(label);
    pic = new PictureWidget(&window);
    pic->setFixedSize(60, 40);
    pic->setPicture(Solid(60, 40, Qt::red));
    pic->setStretch(true);
    layout->addWidget(pic);
    layout->addStretch();
    QCursor::setPos(QPoint(900, 700));
  }
  // Pointer and buttons belong to the application, not to the scene, so they have to be put back
  // here. The body runs before the members are destroyed, so label and pic still exist.
  ~Scene() {
    // The pointer leaves for the label, so that the next scene starts without it.
    if (held) QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(31, 21));
    QCursor::setPos(label->mapToGlobal(QPoint(10, 10)));
    QTest::mouseMove(label, QPoint(10, 10));
    Settle(20);
  }
  // Has a side effect the tests rely on: once something listens to the click, the picture's role
  // changes from Graphic to Button. Entries look like MouseDown(1,0,28,18): the two integers of
  // the signal, then x and y cut to whole numbers.
  void Log() {
    auto mouse = [this](const char* name) {
      return [this, name](int b, int s, float x, float y) {
        log.push_back(std::string(name) + "(" + std::to_string(b) + "," + std::to_string(s) + "," +
                      std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)) + ")");
      };
    };
    QObject::connect(pic, &PictureWidget::mouseDown, mouse("MouseDown"));
    QObject::connect(pic, &PictureWidget::mouseUp, mouse("MouseUp"));
    QObject::connect(pic, &PictureWidget::clicked, [this] { log.push_back("Click"); });
  }
  // Has to be a void method apart from the constructor, since gtest's fatal assertions return from
  // the function they stand in. A failure here ends Show, not the test that called it.
  void Show() {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    Settle();
  }
  QAccessibleInterface* Reader() const { return QAccessible::queryAccessibleInterface(pic); }
  void Press() {
    Reader()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    Settle();
  }

  QWidget window;
  QLabel* label = nullptr;
  PictureWidget* pic = nullptr;
  std::vector<std::string> log;
  bool held = false;
};

TEST(PictureWidgetReader, NamesRolesStatesAndActionsOfATableOfControls) {
  struct Case {
    const char* what;
    std::function<void(Scene&)> setUp;
    std::string name, description;
    // Button when something is connected to clicked or controlEvent, Graphic when nothing is.
    QAccessible::Role role;
    std::string states, actions;
  };
  auto hover = [](Scene& s) {
    QTest::mouseMove(s.pic, QPoint(30, 20));
    Settle();  // the hover timer sees the pointer over the control
    QTest::mouseMove(s.pic, QPoint(31, 21));
    Settle();
  };
  const std::vector<Case> cases = {
      {"a tooltip of two lines, the click listened to",
       [](Scene& s) {
         // The first line becomes the name; the whole text becomes the description, with each CR
         // LF turned into a single LF.
         s.pic->setPlixToolTip("Play the clip\r\nfrom its start");
         s.Log();
       },
       "Play the clip", "Play the clip\nfrom its start", QAccessible::Button, "focusable", "Press,SetFocus"},
      {"no tooltip, a named widget, nobody listens",
       [](Scene& s) { s.pic->setObjectName("stopPicture"); }, "stopPicture", "", QAccessible::Graphic, "focusable",
       "Press,SetFocus"},
      {"no tooltip and no widget name: the control's name", [](Scene&) {}, "xpPicture1", "", QAccessible::Graphic,
       "focusable", "Press,SetFocus"},
      {"a tooltip beginning with a blank line",
       [](Scene& s) { s.pic->setPlixToolTip(" \r\n  Rewind  \r\nto the start"); }, "Rewind",
       " \n  Rewind  \nto the start", QAccessible::Graphic, "focusable", "Press,SetFocus"},
      {"the program's name and description come first",
       [](Scene& s) {
         // Would give the name "Fwd" if the two accessible texts were not set. A listener on
         // controlEvent alone is enough for the Button role.
         s.pic->setPlixToolTip("Fwd");
         s.pic->setAccessibleName("Forward");
         s.pic->setAccessibleDescription("Skips ahead");
         QObject::connect(s.pic, &PictureWidget::controlEvent, [](const QString&, const QVariantList&) {});
       },
       "Forward", "Skips ahead", QAccessible::Button, "focusable", "Press,SetFocus"},
      {"disabled: no Press",
       [](Scene& s) {
         s.pic->setPlixToolTip("Play");
         // The listener keeps the role at Button, so the row shows that disabling takes away Press
         // and leaves the role, the focusable state and SetFocus as they are.
         s.Log();
         s.pic->setControlEnabled(false);
       },
       "Play", "Play", QAccessible::Button, "disabled,focusable", "SetFocus"},
      {"the pointer over it", hover, "xpPicture1", "", QAccessible::Graphic, "focusable,hot", "Press,SetFocus"},
      {"a button held on it",
       [hover](Scene& s) {
         hover(s);
         QTest::mousePress(s.pic, Qt::LeftButton, {}, QPoint(31, 21));
         s.held = true;
         Settle();
       },
       "xpPicture1", "", QAccessible::Graphic, "focusable,hot,pressed", "Press,SetFocus"},
  };
  // A new scene for each row keeps tooltips, listeners and a held button from reaching the next
  // one. Show comes before setUp because the hover rows need a window that is already on the
  // screen.
  for (const Case& c : cases) {
    Scene s;
    s.Show();
    c.setUp(s);
    QAccessibleInterface* r = s.Reader();
    ASSERT_NE(r, nullptr) << c.what;
    EXPECT_EQ(Str(r->text(QAccessible::Name)), c.name) << c.what;
    EXPECT_EQ(Str(r->text(QAccessible::Description)), c.description) << c.what;
    EXPECT_EQ(r->role(), c.role) << c.what;
    EXPECT_EQ(States(r->state()), c.states) << c.what;
    EXPECT_EQ(Actions(r), c.actions) << c.what;
    // The reader's rectangle is the widget's on the screen, and the control has no children.
    EXPECT_EQ(r->rect(), QRect(s.pic->mapToGlobal(QPoint(0, 0)), s.pic->size())) << c.what;
    EXPECT_EQ(r->childCount(), 0) << c.what;
  }
}

TEST(PictureWidgetReader, PressRaisesWhatAClickAtTheCentreRaisesAndKeysStillRaiseNothing) {
  Scene s;
  s.Show();
  s.Log();
  s.Press();
  const std::vector<std::string> pressed = s.log;
  // The same through the pointer, at the widget's centre (the control's
  // border of two pixels comes first in its scale).
  s.log.clear();
  QTest::mouseClick(s.pic, Qt::LeftButton, {}, QPoint(30, 20));
  Settle();
  // The centre of the 60 x 40 widget is (30, 20); less the 2 pixels of border it is (28, 18).
  EXPECT_EQ(pressed, (std::vector<std::string>{"MouseDown(1,0,28,18)", "MouseUp(1,0,28,18)", "Click"}));
  EXPECT_EQ(pressed, s.log);
  EXPECT_EQ(States(s.Reader()->state()), "focusable,hot");  // released again
  // The keys of a focused control raise nothing, as before. The focus lands
  // on the view inside the widget; it reads as the widget does.
  s.log.clear();
  s.pic->setFocus();
  Settle();
  QAccessibleInterface* focused = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(Str(focused->text(QAccessible::Name)), Str(s.Reader()->text(QAccessible::Name)));
  EXPECT_EQ(focused->role(), QAccessible::Button);
  EXPECT_TRUE(focused->state().focused);
  EXPECT_EQ(focused->childCount(), 0);
  // Space and Enter would press an ordinary Qt button; this one has the Button role but must
  // ignore them.
  for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(s.pic, k);
  Settle();
  EXPECT_TRUE(s.log.empty());
  // Disabled: nothing is pressed.
  s.pic->setControlEnabled(false);
  // Called although a disabled picture no longer lists Press: a reader may hold on to the action
  // from before, and it must do nothing.
  s.Reader()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Settle();
  EXPECT_TRUE(s.log.empty());
}

// What the framework announces (Qt's events are made from it; Qt sends them
// only while a reader is there, which the offscreen platform never has).
struct Announcements {
  // The callback holds this object's address, so the listener must be removed before the object
  // goes; the destructor does that with id.
  Announcements() {
    id = xp::platform::AddAccessibleListener([this](xp::platform::Control& c, const xp::platform::AccessibleAnnouncement& a) {
      // The name is read when the announcement arrives, so after a tooltip change it is already
      // the new one.
      seen.push_back({c.DescribeAccessible().name, a});
    });
  }
  ~Announcements() { xp::platform::RemoveAccessibleListener(id); }
  // Whether a change with these bits came for the name (and, for states, to
  // these states); forgets what came.
  bool Took(uint32_t bits, const std::string& name, std::function<bool(const xp::platform::AccessibleStates&)> to = {}) {
    bool found = false;
    // One announcement has to carry all the bits; two that carry one each do not count. With bits
    // at 0 the mask test passes for any announcement, so only the name and the states decide.
    for (const auto& [n, a] : seen) found = found || (n == name && (a.changes & bits) == bits && (!to || to(a.after)));
    seen.clear();
    return found;
  }
  int id = 0;
  std::vector<std::pair<std::string, xp::platform::AccessibleAnnouncement>> seen;
};

TEST(PictureWidgetReader, ChangesOfTextStateAndPictureAreAnnounced) {
  using namespace xp::platform;
  Scene s;
  s.Show();
  s.Log();
  Announcements seen;
  // Both change at once: the name from the fallback xpPicture1 to Record, the description from
  // empty to Record.
  s.pic->setPlixToolTip("Record");
  EXPECT_TRUE(seen.Took(kAccessibleName | kAccessibleDescription, "Record"));
  s.pic->setPlixToolTip("Record\r\nwith sound");
  EXPECT_TRUE(seen.Took(kAccessibleDescription, "Record"));
  s.pic->setControlEnabled(false);
  EXPECT_TRUE(seen.Took(kAccessibleStates, "Record", [](const AccessibleStates& st) { return st.disabled; }));
  s.pic->setControlEnabled(true);
  s.pic->setPicture(Solid(60, 40, Qt::blue));
  EXPECT_TRUE(seen.Took(kAccessiblePicture, "Record"));
  QTest::mousePress(s.pic, Qt::LeftButton, {}, QPoint(30, 20));
  s.held = true;
  Settle();
  EXPECT_TRUE(seen.Took(kAccessibleStates, "Record", [](const AccessibleStates& st) { return st.pressed && st.hot; }));
  QTest::mouseRelease(s.pic, Qt::LeftButton, {}, QPoint(30, 20));
  s.held = false;
  Settle();
  EXPECT_TRUE(seen.Took(kAccessibleStates, "Record", [](const AccessibleStates& st) { return !st.pressed; }));
  // Nothing that a reader sees changed: nothing is announced.
  s.pic->setPlixToolTipDelay(2000);
  // With 0 for the bits, any announcement under this name would count, so false means that none
  // came.
  EXPECT_FALSE(seen.Took(0, "Record"));
}

// Qt's own events, as its readers' bridge gets them, while a reader is there.
struct ReaderThere {
  // Loads the bridges and turns accessibility on before it asks for the event log, which may still
  // be null; the test asserts that it is not. Declare it after the scene it watches, so that it is
  // destroyed first, while the watched interface still exists.
  explicit ReaderThere(QAccessibleInterface* watched) {
    QAccessible::setRootObject(qApp);  // Qt loads its bridges
    QAccessible::setActive(true);
    events = a11ytest::AccessibleEvents::Instance();
    if (events) events->Watch(watched);
  }
  ~ReaderThere() {
    if (events) events->Watch(nullptr);
    QAccessible::setActive(false);
  }
  a11ytest::AccessibleEvents* events = nullptr;
};

TEST(PictureWidgetReader, QtsReadersGetAnEventForEachChangeTheyCanSee) {
  Scene s;
  s.Show();
  s.Log();
  // The pointer over it (the hover timer sees it there), so that the press
  // changes what a press changes; what showing changed is told with the
  // next change: both before the reader comes.
  QTest::mouseMove(s.pic, QPoint(30, 20));
  Settle();
  QTest::mouseMove(s.pic, QPoint(31, 21));
  Settle();
  ASSERT_TRUE(s.Reader()->state().hotTracked);
  // This is the next change that carries off what showing left behind; the first step then reports
  // only Rec becoming Record.
  s.pic->setPlixToolTip("Rec");
  ReaderThere reader(s.Reader());
  ASSERT_NE(reader.events, nullptr);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> events;
  };
  // The steps share one scene and build on each other: the release needs the press before it, and
  // the second line leaves the name alone only because Record is already the first.
  const std::vector<Step> steps = {
      {"a tooltip", [&] { s.pic->setPlixToolTip("Record"); }, {"NameChanged", "DescriptionChanged"}},
      {"a second line", [&] { s.pic->setPlixToolTip("Record\r\nwith sound"); }, {"DescriptionChanged"}},
      {"disabled", [&] { s.pic->setControlEnabled(false); }, {"StateChanged disabled=1", "VisibleDataChanged"}},
      {"enabled", [&] { s.pic->setControlEnabled(true); }, {"StateChanged disabled=0", "VisibleDataChanged"}},
      {"a new picture", [&] { s.pic->setPicture(Solid(60, 40, Qt::blue)); }, {"VisibleDataChanged"}},
      {"a button pressed on it",
       [&] {
         // The press also moves the focus to the picture, so focused=1 comes before pressed=1.
         QTest::mousePress(s.pic, Qt::LeftButton, {}, QPoint(30, 20));
         s.held = true;
         Settle();
       },
       {"StateChanged focused=1", "StateChanged pressed=1", "VisibleDataChanged"}},
      {"released",
       [&] {
         QTest::mouseRelease(s.pic, Qt::LeftButton, {}, QPoint(30, 20));
         s.held = false;
         Settle();
       },
       {"StateChanged pressed=0", "VisibleDataChanged"}},
      {"a tooltip delay (nothing a reader sees)", [&] { s.pic->setPlixToolTipDelay(2000); }, {}},
  };
  for (const Step& step : steps) {
    reader.events->Take();
    // The setters are not followed by Settle, so their events must have arrived by the time the
    // call returns.
    step.change();
    EXPECT_EQ(reader.events->Take(), step.events) << step.what;
  }
}

TEST(FormWidgetReader, TheControlsAreChildrenWithTheirPlacesAndAPress) {
  const std::string path = std::string(OMBRIX_BINARY_DIR) + "/widgets-reader.frm";
  {
    auto form = std::make_shared<xp::platform::Form>("Reader");
    form->SetScaleMode(xp::platform::vbPixels);
    form->SetClientPixels(240, 80);
    // Left takes its name from the tooltip; Right is expected under its control name.
    for (auto [name, x, tip] : {std::tuple{"Left", 10, "Go left"}, std::tuple{"Right", 90, ""}}) {
      auto c = std::dynamic_pointer_cast<xp::platform::UserControl>(form->AddControl("xpPicture", name));
      c->SetPixelBounds(x, 10, 60, 40);
      auto& code = static_cast<xp::xpPicture&>(*c->Code());
      code.SetStretch(xp::True);
      code.SetPicture(ombrix::detail::PictureOf(Solid(60, 40, Qt::green)));
      code.SetPlixToolTip(tip);
    }
    auto label = form->Add<xp::platform::Label>("Note");
    label->SetCaption("Pick a side");
    label->SetPixelBounds(170, 10, 60, 20);
    form->Add<xp::platform::TimerControl>("Ticker");  // not drawn: not seen
    auto hidden = form->Add<xp::platform::Label>("Hidden");
    hidden->SetVisible(xp::False);
    ASSERT_TRUE(xp::platform::SaveForm(*form, path));
  }
  QWidget window;
  window.setGeometry(60, 50, 260, 130);
  auto* layout = new QVBoxLayout(&window);
  // Pushes the form down, so that places reckoned from the window instead of the form widget would
  // be wrong.
  layout->addWidget(new QLabel("above", &window));
  auto* fw = new ombrix::FormWidget(QString::fromStdString(path), &window);
  layout->addWidget(fw);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  Settle();
  QAccessibleInterface* r = QAccessible::queryAccessibleInterface(fw);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Str(r->text(QAccessible::Name)), "Reader");
  // Five controls went into the form; the timer and the invisible label are left out of the three.
  ASSERT_EQ(r->childCount(), 3);
  struct Child {
    std::string name;
    QAccessible::Role role;
    QRect rect;
    std::string actions;
  };
  const QPoint origin = fw->mapToGlobal(QPoint(0, 0));
  // Nobody listens to the form's events yet: its pictures are graphics.
  const std::vector<Child> before = {{"Go left", QAccessible::Graphic, QRect(origin + QPoint(10, 10), QSize(60, 40)), "Press"},
                                     {"Right", QAccessible::Graphic, QRect(origin + QPoint(90, 10), QSize(60, 40)), "Press"},
                                     {"Pick a side", QAccessible::StaticText, QRect(origin + QPoint(170, 10), QSize(60, 20)), ""}};
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* c = r->child(i);
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(Str(c->text(QAccessible::Name)), before[i].name) << i;
    EXPECT_EQ(c->role(), before[i].role) << i;
    EXPECT_EQ(c->rect(), before[i].rect) << i;
    EXPECT_EQ(Actions(c), before[i].actions) << i;
    EXPECT_EQ(c->parent(), r) << i;
    EXPECT_EQ(r->indexOfChild(c), i) << i;
    // Hit-testing by position finds it.
    EXPECT_EQ(r->childAt(before[i].rect.center().x(), before[i].rect.center().y()), c) << i;
  }
  // (5, 70) lies inside the form, 80 pixels high, but left of and below its pictures, which start
  // at x = 10 and end above y = 50.
  EXPECT_EQ(r->childAt(origin.x() + 5, origin.y() + 70), nullptr);
  std::vector<std::string> log;
  QObject::connect(fw, &ombrix::FormWidget::controlEvent, [&](const QString& c, const QString& e, const QVariantList&) {
    if (e != "MouseMove") log.push_back((c + "." + e).toStdString());
  });
  // The same child was a Graphic a moment ago: the connection above is enough to change the role,
  // with no reload of the form.
  EXPECT_EQ(r->child(1)->role(), QAccessible::Button);
  r->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Settle();
  EXPECT_EQ(log, (std::vector<std::string>{"Right.MouseDown", "Right.MouseUp", "Right.Click"}));
}

}  // namespace
}  // namespace widgetstest
