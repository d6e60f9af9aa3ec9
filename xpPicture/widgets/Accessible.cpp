#include "xpPicture/widgets/Accessible.h"

#include <QMetaMethod>
#include <QPointer>
#include <QWidget>

#include <unordered_map>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/widgets/FormWidget.h"
#include "xpPicture/widgets/PictureWidget.h"

namespace ombrix {

namespace pf = xp::platform;
namespace pq = xp::platform::qt;

namespace {

// Whether a program listens to a signal: QObject keeps that to itself and
// its subclasses, so it is asked through one.
struct SignalPeek : QObject {
  static bool Connected(const QObject* o, const QMetaMethod& signal) {
    return (o->*(&SignalPeek::isSignalConnected))(signal);
  }
};

// A control's Click goes to a handler when the program listens to the
// widget's click or to all of its events.
bool PictureClickHandled(const PictureWidget* w) {
  return SignalPeek::Connected(w, QMetaMethod::fromSignal(&PictureWidget::clicked)) ||
         SignalPeek::Connected(w, QMetaMethod::fromSignal(&PictureWidget::controlEvent));
}
bool FormEventsHandled(const FormWidget* w) {
  return SignalPeek::Connected(w, QMetaMethod::fromSignal(&FormWidget::controlEvent));
}

std::unordered_map<const pf::Form*, QPointer<QWidget>>& Shown() {
  static std::unordered_map<const pf::Form*, QPointer<QWidget>> m;
  return m;
}

void Announce(pf::Control& control, const pf::AccessibleAnnouncement& what) {
  // Without a reader no interface is made for it.
  if (!pq::ReaderActive()) return;
  const pf::Form* form = control.GetForm();
  const auto it = Shown().find(form);
  if (it == Shown().end() || !it->second) return;
  QWidget* w = it->second;
  if (auto* picture = qobject_cast<PictureWidget*>(w)) {
    // The widget is the control. Its enabled state follows the control's,
    // and Qt tells readers of that itself: told here too, they would hear it
    // twice, once before the widget follows.
    if (&picture->surface() != &control) return;
    pf::AccessibleAnnouncement own = what;
    own.after.disabled = own.before.disabled;
    pq::AnnounceTo(QAccessible::queryAccessibleInterface(picture), own);
    return;
  }
  if (auto* fw = dynamic_cast<FormWidgetAccessible*>(QAccessible::queryAccessibleInterface(w)))
    if (auto c = std::dynamic_pointer_cast<pf::Control>(control.shared_from_this()))
      pq::AnnounceTo(fw->Of(c), what);
}

QAccessibleInterface* Factory(const QString&, QObject* object) {
  if (auto* p = qobject_cast<PictureWidget*>(object)) return new PictureWidgetAccessible(p);
  if (auto* f = qobject_cast<FormWidget*>(object)) return new FormWidgetAccessible(f);
  return nullptr;
}

}  // namespace

// ---- PictureWidget ---------------------------------------------------------------

PictureWidgetAccessible::PictureWidgetAccessible(PictureWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Graphic) {}

PictureWidget* PictureWidgetAccessible::picture() const { return static_cast<PictureWidget*>(widget()); }

QString PictureWidgetAccessible::text(QAccessible::Text t) const {
  PictureWidget* w = picture();
  if (t == QAccessible::Name) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    const pf::AccessibleInfo info = w->surface().DescribeAccessible();
    // Without a tooltip the control's name: the widget's, where it has one.
    if (info.name == w->surface().Name() && !w->objectName().isEmpty()) return w->objectName();
    return QString::fromStdString(info.name);
  }
  if (t == QAccessible::Description) {
    if (!w->accessibleDescription().isEmpty()) return w->accessibleDescription();
    return QString::fromStdString(w->surface().DescribeAccessible().description);
  }
  return QAccessibleWidget::text(t);
}

QAccessible::Role PictureWidgetAccessible::role() const {
  return pq::RoleOf(picture()->surface().DescribeAccessible().role);
}

QAccessible::State PictureWidgetAccessible::state() const {
  QAccessible::State st = pq::StateOf(picture()->surface().DescribeAccessible().states, QAccessibleWidget::state());
  // The widget's own window does not take the keys; the widget does.
  st.focusable = widget()->focusPolicy() != Qt::NoFocus;
  return st;
}

QStringList PictureWidgetAccessible::actionNames() const {
  QStringList names;
  if (picture()->surface().DescribeAccessible().pressable && widget()->isEnabled()) names << pressAction();
  if (widget()->focusPolicy() != Qt::NoFocus) names << setFocusAction();
  return names;
}

void PictureWidgetAccessible::doAction(const QString& action) {
  if (action == pressAction()) {
    if (widget()->isEnabled())
      pq::PressLater(std::dynamic_pointer_cast<pf::Control>(picture()->surface().shared_from_this()));
    return;
  }
  QAccessibleWidget::doAction(action);
}

// ---- FormWidget ------------------------------------------------------------------

FormWidgetAccessible::FormWidgetAccessible(FormWidget* widget)
    : QAccessibleWidget(widget, QAccessible::Pane), children_(this) {}

const pf::Form* FormWidgetAccessible::form() const { return static_cast<FormWidget*>(widget())->form(); }

QString FormWidgetAccessible::text(QAccessible::Text t) const {
  if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && form())
    return QString::fromStdString(form()->Caption());
  return QAccessibleWidget::text(t);
}

int FormWidgetAccessible::childCount() const { return children_.Count(form()); }
QAccessibleInterface* FormWidgetAccessible::child(int index) const { return children_.Child(form(), index); }
int FormWidgetAccessible::indexOfChild(const QAccessibleInterface* child) const {
  return children_.IndexOf(form(), child);
}
QAccessibleInterface* FormWidgetAccessible::childAt(int x, int y) const { return children_.At(form(), x, y); }
QAccessibleInterface* FormWidgetAccessible::Of(const std::shared_ptr<pf::Control>& control) const {
  return children_.Of(control);
}

namespace detail {

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    pf::AddAccessibleListener(Announce);
    return true;
  }();
  (void)installed;
}

void ShowsForm(pf::Form& form, QWidget* widget) {
  if (!widget) {
    Shown().erase(&form);
    form.SetHandlesQuery({});
    return;
  }
  Shown()[&form] = widget;
  const QPointer<QWidget> guard(widget);
  if (qobject_cast<PictureWidget*>(widget))
    form.SetHandlesQuery([guard](const pf::Control*, std::string_view event) {
      if (!guard) return false;
      const auto* w = static_cast<const PictureWidget*>(guard.data());
      return event == "Click" ? PictureClickHandled(w)
                              : SignalPeek::Connected(w, QMetaMethod::fromSignal(&PictureWidget::controlEvent));
    });
  else if (qobject_cast<FormWidget*>(widget))
    form.SetHandlesQuery([guard](const pf::Control*, std::string_view) {
      return guard && FormEventsHandled(static_cast<FormWidget*>(guard.data()));
    });
  // What the form widget holds changed.
  if (qobject_cast<FormWidget*>(widget) && pq::ReaderActive()) {
    QAccessibleEvent e(widget, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&e);
  }
}

}  // namespace detail

}  // namespace ombrix
