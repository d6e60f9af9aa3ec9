// A form's native window in Qt's accessibility: a window named by the
// caption whose children are the form's controls, found by position and
// pressed as a click presses them.
#include <QAccessible>
#include <QAccessibleActionInterface>

#include "QtFixture.h"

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

}  // namespace
}  // namespace qttest
