/*
 * Presents framed native windows and the controls on them to screen readers through Qt. Qt asks
 * the installed factory for a window's interface; a form's window then finds or makes the
 * interfaces of its controls on demand, and these read the control afresh at each query. Changes
 * travel the other way: the framework's listener finds the window, then the control's interface,
 * and sends Qt events to it. Controls are held weakly throughout, so an interface may outlive its
 * control and must answer without it.
 */
#include "xpPicture/platform/qt/QtAccessible.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/qt/QtDesktop.h"
#include "xpPicture/platform/qt/QtWindow.h"

namespace xp::platform::qt {
namespace {

// A form's own native window: a window named by the form's caption, its
// controls its children.
class FormWindowAccessible : public QAccessibleWidget {
 public:
  // Passing this makes the window's interface the parent of each control interface that children_
  // makes.
  explicit FormWindowAccessible(internal::MirrorWindow* w)
      : QAccessibleWidget(w, QAccessible::Window), hwnd_(w->hwnd), children_(this) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return QString::fromStdString(GetWindowTextA(hwnd_));
    return QAccessibleWidget::text(t);
  }
  // The form is looked up from the handle at each query and not kept, as it may go before this
  // interface does. Without a form, FormChildren answers 0, null or -1.
  int childCount() const override { return children_.Count(FormOfWindow(hwnd_)); }
  QAccessibleInterface* child(int index) const override { return children_.Child(FormOfWindow(hwnd_), index); }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return children_.IndexOf(FormOfWindow(hwnd_), child);
  }
  QAccessibleInterface* childAt(int x, int y) const override { return children_.At(FormOfWindow(hwnd_), x, y); }
  QAccessibleInterface* Of(const std::shared_ptr<Control>& control) const { return children_.Of(control); }

 private:
  const HWND hwnd_;
  // Mutable because Qt's queries are const, yet asking for a child may make and register its
  // interface.
  mutable FormChildren children_;
};

// The view that shows a window inside a host widget takes the keys for it
// (the host's focus proxy), so a reader hears focus arrive on the view: it
// reads as its host does and has no children of its own (the host has them).
class HostedViewAccessible : public QAccessibleWidget {
 public:
  explicit HostedViewAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::Client) {}

  // Asked anew at each call and may be null, so the callers each have a fallback.
  QAccessibleInterface* host() const {
    QWidget* h = widget()->parentWidget();
    return h ? QAccessible::queryAccessibleInterface(h) : nullptr;
  }
  QString text(QAccessible::Text t) const override {
    QAccessibleInterface* h = host();
    return h ? h->text(t) : QString();
  }
  QAccessible::Role role() const override {
    QAccessibleInterface* h = host();
    return h ? h->role() : QAccessible::Client;
  }
  QAccessible::State state() const override {
    QAccessibleInterface* h = host();
    QAccessible::State st = h ? h->state() : QAccessibleWidget::state();
    // Focus is the view's own, whatever the host reports, because the view is the widget that
    // receives the keys.
    st.focused = widget()->hasFocus();
    return st;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QStringList actionNames() const override {
    QAccessibleInterface* h = host();
    return h && h->actionInterface() ? h->actionInterface()->actionNames() : QStringList();
  }
  void doAction(const QString& action) override {
    if (QAccessibleInterface* h = host(); h && h->actionInterface()) h->actionInterface()->doAction(action);
  }
};

// Ignores the class name and goes by the object's real type. A null result leaves the object to
// Qt's other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
  auto* w = dynamic_cast<internal::MirrorWindow*>(object);
  if (!w || !w->framed) return nullptr;  // popups (tooltips) are plain windows
  if (w->hosted) return new HostedViewAccessible(w);
  return new FormWindowAccessible(w);
}

// What Qt was last told of readers coming and going.
struct ActivationWatch : QAccessible::ActivationObserver {
  void accessibilityActiveChanged(bool on) override { active = on; }
  bool active = false;
};
ActivationWatch& Activation() {
  static ActivationWatch watch;
  return watch;
}

// Runs for each change the framework reports, so the cheap test for a reader comes first.
void Announce(Control& control, const AccessibleAnnouncement& what) {
  // Without a reader no interface is made for it.
  if (!ReaderActive()) return;
  const Form* form = control.GetForm();
  QWidget* w = form ? NativeWindow(form->hWnd()) : nullptr;
  if (!w) return;
  // A hosted window has a HostedViewAccessible from Factory, so this cast fails and nothing is
  // sent from here for its controls.
  auto* window = dynamic_cast<FormWindowAccessible*>(QAccessible::queryAccessibleInterface(w));
  if (!window) return;
  if (auto c = std::dynamic_pointer_cast<Control>(control.shared_from_this())) AnnounceTo(window->Of(c), what);
}

}  // namespace

void InstallAccessibility() {
  // The static's initializer runs once, so later calls cannot register the factory, the observer
  // or the listener a second time.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    QAccessible::installActivationObserver(&Activation());
    AddAccessibleListener(Announce);
    return true;
  }();
  (void)installed;
}

bool ReaderActive() { return QAccessible::isActive() || Activation().active; }

QAccessible::Role RoleOf(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton: return QAccessible::Button;
    case AccessibleRole::StaticText: return QAccessible::StaticText;
    case AccessibleRole::Link: return QAccessible::Link;
    case AccessibleRole::List: return QAccessible::List;
    // Leaves the switch, so a graphic and a value outside the list both end as Graphic.
    case AccessibleRole::Graphic: break;
  }
  return QAccessible::Graphic;
}

// The first four states are merged: a disabled base stays disabled even if the control says it is
// enabled. Hot and pressed are the control's alone: a base with pressed set loses it when
// s.pressed is false.
QAccessible::State StateOf(const AccessibleStates& s, QAccessible::State st) {
  st.disabled = st.disabled || s.disabled;
  st.invisible = st.invisible || s.invisible;
  st.focusable = st.focusable || s.focusable;
  st.focused = st.focused || s.focused;
  st.hotTracked = s.hot;
  st.pressed = s.pressed;
  return st;
}

void PressLater(const std::shared_ptr<Control>& control) {
  if (!control || !qApp) return;
  // The queued call holds the control only weakly: if it goes before the event loop gets there,
  // nothing is pressed. The lock then keeps it alive while its handler runs.
  QMetaObject::invokeMethod(
      qApp, [weak = std::weak_ptr<Control>(control)] {
        if (const auto c = weak.lock()) c->PressAccessible();
      },
      Qt::QueuedConnection);
}

void AnnounceTo(QAccessibleInterface* iface, const AccessibleAnnouncement& what) {
  if (!iface) return;
  // An interface of an object is named by the object: an event made from the
  // interface keeps its id where Qt reads the index of a child, so a reader
  // that goes by the index would look for a child that is not there.
  QObject* const object = iface->object();
  // Qt is done with the event when the call returns, so a temporary is enough.
  auto send = [&](QAccessibleEvent&& e) { QAccessible::updateAccessibility(&e); };
  auto event = [&](QAccessible::Event type) {
    if (object) send(QAccessibleEvent(object, type));
    else send(QAccessibleEvent(iface, type));
  };
  if (what.changes & kAccessibleName) event(QAccessible::NameChanged);
  if (what.changes & kAccessibleDescription) event(QAccessible::DescriptionChanged);
  if (what.changes & kAccessibleStates) {
    // One event for each state that changed: a bridge may read only one
    // state of an event (Qt's AT-SPI bridge reads the first it knows).
    const QAccessible::State before = StateOf(what.before), after = StateOf(what.after);
    // The event marks which state changed, not its new value; the reader asks the interface for
    // that. A control going from disabled and hot to neither sends two events, one marking each.
    auto state = [&](bool changedNow, auto mark) {
      if (!changedNow) return;
      QAccessible::State changed;
      mark(changed);
      if (object) send(QAccessibleStateChangeEvent(object, changed));
      else send(QAccessibleStateChangeEvent(iface, changed));
    };
    state(before.disabled != after.disabled, [](QAccessible::State& c) { c.disabled = true; });
    state(before.invisible != after.invisible, [](QAccessible::State& c) { c.invisible = true; });
    state(before.focused != after.focused, [](QAccessible::State& c) { c.focused = true; });
    state(before.hotTracked != after.hotTracked, [](QAccessible::State& c) { c.hotTracked = true; });
    state(before.pressed != after.pressed, [](QAccessible::State& c) { c.pressed = true; });
  }
  if (what.changes & kAccessiblePicture) event(QAccessible::VisibleDataChanged);
  if (what.changes & kAccessibleLocation) event(QAccessible::LocationChanged);
}

// ---- ControlAccessible -----------------------------------------------------------

ControlAccessible::ControlAccessible(std::weak_ptr<Control> control, QAccessibleInterface* parent)
    : control_(std::move(control)), parent_(parent) {}

// A living control that has been taken off its form counts as invalid too.
bool ControlAccessible::isValid() const {
  const auto c = control_.lock();
  return c && c->GetForm() != nullptr;
}

QWindow* ControlAccessible::window() const { return parent_ ? parent_->window() : nullptr; }

QString ControlAccessible::text(QAccessible::Text t) const {
  const auto c = control_.lock();
  if (!c) return {};
  switch (t) {
    case QAccessible::Name: return QString::fromStdString(c->DescribeAccessible().name);
    case QAccessible::Description: return QString::fromStdString(c->DescribeAccessible().description);
    default: return {};
  }
}

QRect ControlAccessible::rect() const {
  const auto c = control_.lock();
  if (!c) return {};
  const RECT r = c->DescribeAccessible().screen;
  // The right and bottom edges lie outside the rectangle: left 10 and right 30 give a width of 20.
  return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

QAccessible::Role ControlAccessible::role() const {
  const auto c = control_.lock();
  return c ? RoleOf(c->DescribeAccessible().role) : QAccessible::NoRole;
}

QAccessible::State ControlAccessible::state() const {
  const auto c = control_.lock();
  // A control that is gone reads as invalid, so that a reader still holding this interface can
  // tell.
  QAccessible::State gone;
  gone.invalid = true;
  return c ? StateOf(c->DescribeAccessible().states) : gone;
}

void* ControlAccessible::interface_cast(QAccessible::InterfaceType t) {
  // The cast matters: the action interface is the second base, at another address than the first,
  // and a void pointer cannot be adjusted afterwards.
  return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
}

QStringList ControlAccessible::actionNames() const {
  const auto c = control_.lock();
  if (c && c->DescribeAccessible().pressable) return {pressAction()};
  return {};
}

void ControlAccessible::doAction(const QString& action) {
  // Other action names are ignored, and a control that is gone locks to null, which PressLater
  // accepts.
  if (action == pressAction()) PressLater(control_.lock());
}

// ---- FormChildren ----------------------------------------------------------------

FormChildren::~FormChildren() {
  // Qt's cache owns an interface once it is registered, so each is removed through its id and not
  // with delete.
  for (const auto& [c, e] : made_) QAccessible::deleteAccessibleInterface(e.id);
}

int FormChildren::Count(const Form* form) const {
  return form ? static_cast<int>(AccessibleControls(*form).size()) : 0;
}

// Finds the interface by the control's address, making and registering it the first time, so
// repeated queries get the same one. An entry does not keep its control alive, and it stays until
// its address is used again or the owner goes.
QAccessibleInterface* FormChildren::Of(const std::shared_ptr<Control>& control) {
  if (!control) return nullptr;
  auto it = made_.find(control.get());
  // A control at the address of one that went is another control.
  if (it != made_.end() && it->second.control.lock() != control) {
    QAccessible::deleteAccessibleInterface(it->second.id);
    made_.erase(it);
    it = made_.end();
  }
  if (it == made_.end()) {
    auto* iface = new ControlAccessible(control, owner_);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
    it = made_.emplace(control.get(), Entry{control, id}).first;
  }
  return QAccessible::accessibleInterface(it->second.id);
}

QAccessibleInterface* FormChildren::Child(const Form* form, int index) {
  if (!form || index < 0) return nullptr;
  // Indexes count in the order of AccessibleControls, as in Count and IndexOf. The list is fetched
  // at each call, so an index holds only while the form's controls stay as they are.
  const auto shown = AccessibleControls(*form);
  return index < static_cast<int>(shown.size()) ? Of(shown[static_cast<size_t>(index)]) : nullptr;
}

int FormChildren::IndexOf(const Form* form, const QAccessibleInterface* child) const {
  if (!form || !child) return -1;
  // An interface of another kind, such as a plain widget's, is not a child here and gives -1.
  const auto* mine = dynamic_cast<const ControlAccessible*>(child);
  if (!mine) return -1;
  const auto c = mine->control();
  const auto shown = AccessibleControls(*form);
  const auto it = std::find(shown.begin(), shown.end(), c);
  return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
}

QAccessibleInterface* FormChildren::At(const Form* form, int x, int y) {
  // A point that hits no control gives null, since Of passes a null control through.
  return form ? Of(AccessibleControlAt(*form, x, y)) : nullptr;
}

}  // namespace xp::platform::qt
