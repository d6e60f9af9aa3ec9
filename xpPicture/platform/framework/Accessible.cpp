// The controls of a form as a screen reader sees them: their descriptions,
// the Press that does what a click does, and the announcements of changes.
#include "xpPicture/platform/framework/Accessible.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/framework/FrameworkInternal.h"

namespace xp::platform {
namespace {

// Describes the controls of a form to a screen reader, presses one on its behalf and tells
// listeners what changed. CheckAccessible ties the parts together: it takes a fresh description,
// compares it with the last one kept in the control and passes the difference to
// AnnounceAccessible. The listener list and the map from window to form are statics shared by the
// whole process. The user control, label and list box start from Control's description and then
// adjust it.
struct Listeners {
  int next = 1;
  std::vector<std::pair<int, AccessibleListener>> all;
};

Listeners& TheListeners() {
  static Listeners l;
  return l;
}

std::unordered_map<HWND, Form*>& FormWindows() {
  static std::unordered_map<HWND, Form*> m;
  return m;
}

// Left and top belong to the rectangle, right and bottom do not: 0 to 10 holds 9 but not 10.
// Controls side by side never claim the same point, and an empty rectangle holds none.
bool Contains(const RECT& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

namespace fw {
// A null form takes the window out of the map. The map holds plain pointers and owns nothing, so a
// form must be taken out before it is destroyed.
void RegisterFormWindow(HWND window, Form* form) {
  if (form) FormWindows()[window] = form;
  else FormWindows().erase(window);
}

// A change of the form's window, such as a move, alters its controls' descriptions without a
// setter of theirs running; this pass finds such differences.
void CheckFormControls(HWND window) {
  if (!AccessibleListening()) return;
  if (Form* form = FormOfWindow(window))
    for (const ControlRef& c : form->Controls()) c->CheckAccessible();
}
}  // namespace fw

Form* FormOfWindow(HWND window) {
  const auto it = FormWindows().find(window);
  return it == FormWindows().end() ? nullptr : it->second;
}

std::vector<ControlRef> AccessibleControls(const Form& form) {
  std::vector<ControlRef> shown;
  for (const ControlRef& c : form.Controls())
    if (c->IsDrawn() && IsTrue(c->Visible())) shown.push_back(c);
  return shown;
}

ControlRef AccessibleControlAt(const Form& form, int32_t x, int32_t y) {
  const std::vector<ControlRef> shown = AccessibleControls(form);
  // Windows lie above the windowless parts of their container; among each,
  // the later lies on top.
  for (const bool windowless : {false, true})
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
      if ((*it)->IsWindowless() == windowless && Contains((*it)->DescribeAccessible().screen, x, y)) return *it;
  return nullptr;
}

// Ids are not used again after a removal, so an old id cannot remove a newer listener.
int AddAccessibleListener(AccessibleListener listener) {
  Listeners& l = TheListeners();
  const int id = l.next++;
  l.all.emplace_back(id, std::move(listener));
  return id;
}

void RemoveAccessibleListener(int id) {
  auto& all = TheListeners().all;
  all.erase(std::remove_if(all.begin(), all.end(), [id](const auto& p) { return p.first == id; }), all.end());
}

bool AccessibleListening() noexcept { return !TheListeners().all.empty(); }

void AnnounceAccessible(Control& control, const AccessibleAnnouncement& what) {
  if (what.changes == 0) return;
  // A listener may add or remove listeners.
  const auto all = TheListeners().all;
  // The loop walks the copy: a listener added meanwhile is first called next time, and one removed
  // meanwhile is still called in this round.
  for (const auto& [id, listener] : all) listener(control, what);
}

// A change of pressable counts as a change of states. The picture bit is never set here, since a
// description holds no picture; it comes in through CheckAccessible's parameter. Example: another
// name and another left edge give 1 | 32 = 33.
uint32_t AccessibleDifference(const AccessibleInfo& a, const AccessibleInfo& b) {
  uint32_t d = 0;
  if (a.name != b.name) d |= kAccessibleName;
  if (a.description != b.description) d |= kAccessibleDescription;
  if (a.role != b.role) d |= kAccessibleRoleChange;
  if (a.states != b.states || a.pressable != b.pressable) d |= kAccessibleStates;
  if (a.screen.left != b.screen.left || a.screen.top != b.screen.top || a.screen.right != b.screen.right ||
      a.screen.bottom != b.screen.bottom)
    d |= kAccessibleLocation;
  return d;
}

// ---- the framework's descriptions -------------------------------------------

bool Form::Handles(const Control* control, std::string_view event) const {
  if (!sink_) return false;
  return !handles_ || handles_(control, event);
}

// A handler_ of the control's own is enough. Otherwise the form is asked, and only for a control
// placed directly on it.
bool Control::ClickHandled() const {
  if (handler_) return true;
  const Form* form = GetForm();
  return form && container_ == static_cast<const Container*>(form) && form->Handles(this, "Click");
}

void Control::SetAccessibleName(std::string name) {
  accessibleName_ = std::move(name);
  CheckAccessible();
}

void Control::SetAccessibleRole(std::optional<AccessibleRole> role) {
  accessibleRole_ = role;
  CheckAccessible();
}

AccessibleInfo Control::DescribeAccessible() const {
  AccessibleInfo info;
  info.name = accessibleName_.empty() ? Name() : accessibleName_;
  const bool clicked = ClickHandled();
  info.role = accessibleRole_.value_or(clicked ? AccessibleRole::PushButton : AccessibleRole::Graphic);
  const HWND own = hWnd();
  const HWND host = container_ ? container_->ContainerWindow() : 0;
  AccessibleStates& s = info.states;
  // A control without a container, or whose container has no window yet, counts as invisible and
  // so is not pressable.
  s.invisible = !IsTrue(Visible()) || !host || !IsWindowVisible(host) || (own && !IsWindowVisible(own));
  // A form that a modal one disables takes no clicks, nor do its controls.
  s.disabled = !IsTrue(Enabled()) || (host && !IsWindowEnabled(GetRootWindow(host))) ||
               (own && !IsWindowEnabled(own));
  s.focusable = own != 0;
  s.focused = own != 0 && GetFocus() == own;
  if (own) {
    GetWindowRect(own, &info.screen);
  } else if (host) {
    RECT r{0, 0, 0, 0};
    GetWindowRect(host, &r);
    const POINT o = container_->ScaleOrigin();
    const RECT b = PixelBounds();
    // Host window at (100, 50), origin (2, 2) and bounds from (10, 5) to (40, 25) give the screen
    // rectangle (112, 57) to (142, 77).
    info.screen = {r.left + o.x + b.left, r.top + o.y + b.top, r.left + o.x + b.right, r.top + o.y + b.bottom};
  }
  info.pressable = clicked && !s.disabled && !s.invisible;
  return info;
}

AccessibleInfo UserControl::DescribeAccessible() const {
  AccessibleInfo info = Control::DescribeAccessible();
  // A user control takes clicks whoever listens to them.
  info.pressable = !info.states.disabled && !info.states.invisible;
  if (code_) code_->DescribeAccessible(info);
  // Checked again because code_ may have marked the control disabled while leaving pressable set.
  info.pressable = info.pressable && !info.states.disabled;
  // What a program gave it comes first.
  if (!AccessibleName().empty()) info.name = AccessibleName();
  if (AccessibleRoleGiven()) info.role = *AccessibleRoleGiven();
  return info;
}

AccessibleInfo Label::DescribeAccessible() const {
  AccessibleInfo info = Control::DescribeAccessible();
  if (AccessibleName().empty() && !Caption().empty()) info.name = Caption();
  info.role = AccessibleRoleGiven().value_or(AccessibleRole::StaticText);
  return info;
}

AccessibleInfo ListBox::DescribeAccessible() const {
  AccessibleInfo info = Control::DescribeAccessible();
  info.role = AccessibleRoleGiven().value_or(AccessibleRole::List);
  info.pressable = false;
  return info;
}

bool Control::PressAccessible() {
  if (!DescribeAccessible().pressable) return false;
  // The component holds on while its handlers run (one may remove it).
  const auto keep = shared_from_this();
  // Where the pointer's press at the centre would land: a user control's
  // windowless part there, else the component itself; the point in the
  // unit the part measures in.
  Control* target = this;
  // Holds the part until the last event is sent, since a handler may remove it from its container.
  ControlRef part;
  float x = 0, y = 0;
  if (auto* surface = dynamic_cast<UserControl*>(this)) {
    const int32_t cx = surface->ScalePixelWidth() / 2, cy = surface->ScalePixelHeight() / 2;
    part = surface->WindowlessAt(cx, cy);
    // Without a part the rectangle is zero and the point stays relative to the control. On a 100 x
    // 60 control the centre is (50, 30); for a part at (40, 20) that becomes (10, 10).
    const RECT b = part ? part->PixelBounds() : RECT{0, 0, 0, 0};
    x = static_cast<float>(surface->ToScaleX(cx - b.left));
    y = static_cast<float>(surface->ToScaleY(cy - b.top));
    if (part) target = part.get();
  } else if (container_ && IsWindowless()) {
    x = static_cast<float>(container_->ToScaleX(PixelWidth() / 2));
    y = static_cast<float>(container_->ToScaleY(PixelHeight() / 2));
  } else {
    x = static_cast<float>(PixelWidth() / 2);
    y = static_cast<float>(PixelHeight() / 2);
  }
  auto args = [x, y] {
    return std::vector<rt::Variant>{rt::Variant(int16_t{1}), rt::Variant(int16_t{0}), rt::Variant(x), rt::Variant(y)};
  };
  std::vector<rt::Variant> down = args();
  target->Notify("MouseDown", down);
  std::vector<rt::Variant> up = args();
  target->Notify("MouseUp", up);
  target->Notify("Click", {});
  return true;
}

void Control::CheckAccessible(uint32_t also) {
  // Without listeners announced_ stays as it was, so the next check compares with the last
  // description taken while someone listened.
  if (!AccessibleListening() || !IsDrawn()) return;
  const Form* form = GetForm();
  if (!form || container_ != static_cast<const Container*>(form)) return;
  AccessibleInfo now = DescribeAccessible();
  AccessibleAnnouncement what;
  what.changes = also;
  what.after = now.states;
  // The first description is what a reader finds when it asks.
  what.before = announced_ ? announced_->states : now.states;
  if (announced_) what.changes |= AccessibleDifference(*announced_, now);
  // Stored before the listeners run: one that causes another check then compares with this
  // description and does not get the same change twice.
  announced_ = std::make_unique<AccessibleInfo>(std::move(now));
  AnnounceAccessible(*this, what);
}

}  // namespace xp::platform
