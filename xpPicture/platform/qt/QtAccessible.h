#pragma once
// The controls of a form in Qt's accessibility (and through it AT-SPI): one
// interface per control, children of the accessible object of whatever
// shows the form (a form's own native window here, a widget of the widgets
// library), with the framework's description (name, role, states, place on
// the screen) and a Press action.
#include <QAccessible>
#include <QAccessibleInterface>

#include <map>
#include <memory>

#include "xpPicture/platform/framework/Accessible.h"

namespace xp::platform {
class Control;
class Form;
}  // namespace xp::platform

namespace xp::platform::qt {

// The interfaces of the form windows and the announcements of their
// controls' changes; installed once, when the desktop first starts (after
// the QApplication, whose widget factory would be asked before it).
void InstallAccessibility();
// Whether a reader is there: the platform says so, or Qt was told so
// (QAccessible::setActive, which a bridge of Qt's calls).
bool ReaderActive();

QAccessible::Role RoleOf(AccessibleRole role);
// The framework's states over `base` (what Qt knows of the widget, if any).
QAccessible::State StateOf(const AccessibleStates& states, QAccessible::State base = {});
// The Press of a control, after the reader's request has been answered
// (a Click handler may open a modal window).
void PressLater(const std::shared_ptr<Control>& control);
// Sends Qt's events for a change, to the interface that shows the control.
void AnnounceTo(QAccessibleInterface* iface, const AccessibleAnnouncement& what);

// One control on a form, as a child without an object of its own.
class ControlAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  ControlAccessible(std::weak_ptr<Control> control, QAccessibleInterface* parent);

  std::shared_ptr<Control> control() const { return control_.lock(); }

  bool isValid() const override;
  QObject* object() const override { return nullptr; }
  QWindow* window() const override;
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return parent_; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override;
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override;
  QAccessible::Role role() const override;
  QAccessible::State state() const override;
  void* interface_cast(QAccessible::InterfaceType t) override;

  QStringList actionNames() const override;
  void doAction(const QString& action) override;
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  std::weak_ptr<Control> control_;
  QAccessibleInterface* parent_;
};

// The children of an interface that shows a form: made on demand, one per
// control, and deleted with the owner.
class FormChildren {
 public:
  explicit FormChildren(QAccessibleInterface* owner) : owner_(owner) {}
  ~FormChildren();
  FormChildren(const FormChildren&) = delete;
  FormChildren& operator=(const FormChildren&) = delete;

  int Count(const Form* form) const;
  QAccessibleInterface* Child(const Form* form, int index);
  int IndexOf(const Form* form, const QAccessibleInterface* child) const;
  // The child at a screen point, or null.
  QAccessibleInterface* At(const Form* form, int x, int y);
  // The interface of a control of the form (made if need be).
  QAccessibleInterface* Of(const std::shared_ptr<Control>& control);

 private:
  QAccessibleInterface* owner_;
  struct Entry {
    std::weak_ptr<Control> control;
    QAccessible::Id id = 0;
  };
  std::map<const Control*, Entry> made_;
};

}  // namespace xp::platform::qt
