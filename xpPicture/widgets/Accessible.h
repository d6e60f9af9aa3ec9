#pragma once
// PictureWidget and FormWidget in Qt's accessibility: a PictureWidget is
// its control (name, role, states, Press), a FormWidget holds its form's
// controls as children. Not part of the widgets' interface.
#include <QAccessibleWidget>

#include <memory>

#include "xpPicture/platform/qt/QtAccessible.h"

class QWidget;

namespace xp::platform {
class Form;
}

namespace ombrix {

class PictureWidget;
class FormWidget;

/// A PictureWidget as a reader sees it: what its control tells, with what
/// the program set on the widget (accessibleName, accessibleDescription)
/// before it.
class PictureWidgetAccessible : public QAccessibleWidget {
 public:
  explicit PictureWidgetAccessible(PictureWidget* widget);

  QString text(QAccessible::Text t) const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  // The control is one object: the view that shows it is not a child.
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QStringList actionNames() const override;
  void doAction(const QString& action) override;

 private:
  PictureWidget* picture() const;
};

/// A FormWidget as a reader sees it: a pane whose children are the controls.
class FormWidgetAccessible : public QAccessibleWidget {
 public:
  explicit FormWidgetAccessible(FormWidget* widget);

  QString text(QAccessible::Text t) const override;
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  QAccessibleInterface* Of(const std::shared_ptr<xp::platform::Control>& control) const;

 private:
  const xp::platform::Form* form() const;
  mutable xp::platform::qt::FormChildren children_;
};

namespace detail {

// The factory of both interfaces and the announcements of their changes,
// installed once, before the first widget is made.
void InstallAccessibility();
// The widget that shows a form now (to announce its controls' changes to);
// null forgets it.
void ShowsForm(xp::platform::Form& form, QWidget* widget);

}  // namespace detail

}  // namespace ombrix
