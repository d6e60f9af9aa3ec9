// A form's native window in Qt's accessibility: a window named by the
// caption whose children are the form's controls, found by position and
// pressed as a click presses them, and the events that tell their changes.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCursor>
#include <QTest>

#include "QtFixture.h"
#include "tests/common/AccessibleEvents.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/platform/gdi/Picture.h"

namespace qttest {
namespace {

TEST_F(QtTest, TheFormWindowsChildrenAreItsShownControlsWithTheirRolesPlacesAndPress) {
  auto text = form->Add<pf::Label>("Note");
  text->SetCaption("Read me");
  text->SetPixelBounds(10, 10, 80, 20);
  auto link = form->Add<pf::Label>("Site");
  link->SetCaption("Open the site");
  link->SetAccessibleRole(pf::AccessibleRole::Link);
  link->SetPixelBounds(10, 40, 100, 20);
  auto list = form->Add<pf::ListBox>("Items");
  list->SetPixelBounds(120, 10, 100, 80);
  form->Add<pf::Label>("Hidden")->SetVisible(xp::False);
  QWidget* w = ShowForm();
  ASSERT_NE(w, nullptr);
  QAccessibleInterface* r = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->role(), QAccessible::Window);
  EXPECT_EQ(r->text(QAccessible::Name).toStdString(), "Qt test");
  struct Child {
    std::string name;
    QAccessible::Role role;
    QRect rect;
    bool press, focusable;
  };
  // The form's sink takes every event: a label's click is handled, a list's is not a press.
  const std::vector<Child> expected = {{"Read me", QAccessible::StaticText, QRect(70, 50, 80, 20), true, false},
                                       {"Open the site", QAccessible::Link, QRect(70, 80, 100, 20), true, false},
                                       {"Items", QAccessible::List, QRect(180, 50, 100, 80), false, true}};
  ASSERT_EQ(r->childCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QAccessibleInterface* c = r->child(i);
    ASSERT_NE(c, nullptr) << i;
    EXPECT_EQ(c->text(QAccessible::Name).toStdString(), expected[i].name) << i;
    EXPECT_EQ(c->role(), expected[i].role) << i;
    EXPECT_EQ(c->rect(), expected[i].rect) << i;
    EXPECT_EQ(c->state().focusable, expected[i].focusable) << i;
    EXPECT_FALSE(c->state().disabled) << i;
    EXPECT_EQ(c->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
              expected[i].press)
        << i;
    EXPECT_EQ(c->parent(), r) << i;
    EXPECT_EQ(r->indexOfChild(c), i) << i;
    EXPECT_EQ(r->childAt(expected[i].rect.center().x(), expected[i].rect.center().y()), c) << i;
  }
  EXPECT_EQ(r->childAt(65, 45), nullptr);
  // Press: the events of a click at the link's centre, in order; a disabled part has no Press.
  logArgs = true;
  r->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  Until([&] { return log.size() >= 3; });
  EXPECT_EQ(log, (std::vector<std::string>{"Site.MouseDown(1,0,50,10)", "Site.MouseUp(1,0,50,10)", "Site.Click"}));
  link->SetEnabled(xp::False);
  EXPECT_TRUE(r->child(1)->state().disabled);
  EXPECT_TRUE(r->child(1)->actionInterface()->actionNames().isEmpty());
}

TEST_F(QtTest, QtsReadersGetAnEventForEachChangeOfAControlTheyCanSee) {
  auto pic = std::dynamic_pointer_cast<pf::UserControl>(form->AddControl("xpPicture", "P1"));
  ASSERT_TRUE(pic);
  pic->SetPixelBounds(20, 20, 60, 40);
  auto& code = static_cast<xp::xpPicture&>(*pic->Code());
  QCursor::setPos(QPoint(700, 500));
  QWidget* w = ShowForm();
  ASSERT_NE(w, nullptr);
  Until([] { return false; }, 30);
  // What showing changed is told with the next change: here before the reader comes.
  code.SetPlixToolTip("Rec");
  QAccessibleInterface* window = QAccessible::queryAccessibleInterface(w);
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->childCount(), 1);
  // The control as a reader walks to it.
  QAccessibleInterface* control = window->child(0);
  ASSERT_NE(control, nullptr);
  QAccessible::setRootObject(qApp);  // Qt loads its bridges
  QAccessible::setActive(true);
  a11ytest::AccessibleEvents* events = a11ytest::AccessibleEvents::Instance();
  ASSERT_NE(events, nullptr);
  events->Watch(control);
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> events;
  };
  const QPoint middle(50, 40);
  const std::vector<Step> steps = {
      {"a tooltip", [&] { code.SetPlixToolTip("Record"); }, {"NameChanged", "DescriptionChanged"}},
      {"a second line", [&] { code.SetPlixToolTip("Record\r\nwith sound"); }, {"DescriptionChanged"}},
      {"disabled", [&] { code.SetEnabled(xp::False); }, {"StateChanged disabled=1", "VisibleDataChanged"}},
      {"enabled", [&] { code.SetEnabled(xp::True); }, {"StateChanged disabled=0", "VisibleDataChanged"}},
      {"a new picture",
       [&] { code.SetPicture(pf::PictureFromSurface(pf::Surface(60, 40, 0x000000FF))); },
       {"VisibleDataChanged"}},
      {"a button pressed on it",
       [&] {
         QTest::mousePress(w, Qt::LeftButton, {}, middle);
         Until([] { return false; }, 30);
       },
       {"StateChanged focused=1", "StateChanged hot=1", "StateChanged pressed=1", "VisibleDataChanged"}},
      {"released",
       [&] {
         QTest::mouseRelease(w, Qt::LeftButton, {}, middle);
         Until([] { return false; }, 30);
       },
       {"StateChanged pressed=0", "VisibleDataChanged"}},
      {"a tooltip delay (nothing a reader sees)", [&] { code.SetPlixToolTipDelay(2000); }, {}},
  };
  for (const Step& step : steps) {
    events->Take();
    step.change();
    EXPECT_EQ(events->Take(), step.events) << step.what;
  }
  events->Watch(nullptr);
  QAccessible::setActive(false);
  // The pointer leaves the control, so that the next window does not show under it.
  QTest::mouseMove(w, QPoint(5, 5));
  QCursor::setPos(QPoint(700, 500));
  Until([] { return false; }, 20);
}

}  // namespace
}  // namespace qttest
