#pragma once
// Every accessibility event Qt hands to its platform's readers, kept as a
// reader would take it: the event, the interface it names, the states that
// changed and what they read now. Qt hands events to the bridges it loads
// also on the offscreen platform; a test program loads this one as a static
// plugin. Included by one file of a program, which lists this header among
// its sources for moc and builds with QT_STATICPLUGIN (see its deps.cmake).
#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QtPlugin>

#include <memory>
#include <string>
#include <vector>

namespace a11ytest {

class AccessibleEvents : public QAccessibleBridge {
 public:
  AccessibleEvents() { Instance() = this; }
  ~AccessibleEvents() override {
    if (Instance() == this) Instance() = nullptr;
  }
  static AccessibleEvents*& Instance() {
    static AccessibleEvents* bridge = nullptr;
    return bridge;
  }

  void setRootObject(QAccessibleInterface*) override {}
  void notifyAccessibilityUpdate(QAccessibleEvent* e) override {
    QAccessibleInterface* iface = e->accessibleInterface();
    // What concerns the watched control: its interface, another one of its
    // object, or (for a control without an object) another interface
    // without one, which a reader could not match to the control it knows.
    if (!target_) return;
    const bool mine = iface && iface == target_;
    const bool aboutIt = mine || (object_ ? e->object() == object_ || (iface && iface->object() == object_)
                                          : iface && !iface->object());
    if (!aboutIt) return;
    std::string s = Name(e->type());
    if (e->type() == QAccessible::StateChanged) {
      const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent*>(e)->changedStates();
      const QAccessible::State now = iface ? iface->state() : QAccessible::State();
      auto add = [&](bool c, bool v, const char* name) {
        if (c) s += std::string(" ") + name + "=" + (v ? "1" : "0");
      };
      add(changed.disabled, now.disabled, "disabled");
      add(changed.invisible, now.invisible, "invisible");
      add(changed.focused, now.focused, "focused");
      add(changed.hotTracked, now.hotTracked, "hot");
      add(changed.pressed, now.pressed, "pressed");
    }
    if (!mine) s += " (another interface)";
    // An event of an object names a child by its index; one of an interface
    // without an object is named by the interface alone.
    if (e->object() && e->child() != -1) s += " (child " + std::to_string(e->child()) + ")";
    seen.push_back(s);
  }

  // Watches one control from now on, as a reader knows it.
  void Watch(QAccessibleInterface* iface) {
    target_ = iface;
    object_ = iface ? iface->object() : nullptr;
    seen.clear();
  }
  // What came since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(seen);
    return out;
  }

  std::vector<std::string> seen;

 private:
  static std::string Name(QAccessible::Event t) {
    switch (t) {
      case QAccessible::NameChanged: return "NameChanged";
      case QAccessible::DescriptionChanged: return "DescriptionChanged";
      case QAccessible::StateChanged: return "StateChanged";
      case QAccessible::VisibleDataChanged: return "VisibleDataChanged";
      case QAccessible::LocationChanged: return "LocationChanged";
      case QAccessible::Focus: return "Focus";
      case QAccessible::ObjectShow: return "ObjectShow";
      case QAccessible::ObjectHide: return "ObjectHide";
      default: return "event " + std::to_string(static_cast<int>(t));
    }
  }
  QAccessibleInterface* target_ = nullptr;
  QObject* object_ = nullptr;
};

}  // namespace a11ytest

// The plugin that gives Qt the bridge (Qt finds a plugin by the keys moc
// writes for it).
class AccessibleEventsPlugin : public QAccessibleBridgePlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QAccessibleBridgeFactoryInterface" FILE "accessible_events.json")

 public:
  QAccessibleBridge* create(const QString&) override {
    // Qt deletes its bridges only when told to clean up, which the end of a
    // program does not do: the bridges made here go with the program.
    static std::vector<std::unique_ptr<a11ytest::AccessibleEvents>> made;
    made.push_back(std::make_unique<a11ytest::AccessibleEvents>());
    return made.back().get();
  }
};
Q_IMPORT_PLUGIN(AccessibleEventsPlugin)
