#pragma once
// What a screen reader learns of the controls on a form, and how it presses
// one. The control framework describes each control placed on a form (its
// code may say more); a desktop backend presents these descriptions in its
// own accessibility system and hears here when one changes. Nothing in this
// file knows which backend runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/desktop/Window.h"

namespace xp::platform {

class Control;
class Form;

enum class AccessibleRole : uint8_t {
  Graphic,     // a picture that does nothing when clicked
  PushButton,  // a picture or part whose Click the form handles
  StaticText,  // a label
  Link,        // a label that opens a target
  List,        // a list box
};

struct AccessibleStates {
  bool disabled = false;   // Enabled is False, or the form is disabled (a modal box is open)
  bool invisible = false;  // not shown
  bool focusable = false;  // a windowed control: a click gives it the keys
  bool focused = false;    // it has the keys now
  bool hot = false;        // the pointer is over it
  bool pressed = false;    // a button went down on it and is held
  bool operator==(const AccessibleStates&) const = default;
};

struct AccessibleInfo {
  std::string name;
  std::string description;
  AccessibleRole role = AccessibleRole::Graphic;
  AccessibleStates states;
  bool pressable = false;  // has the Press action now
  RECT screen{0, 0, 0, 0};  // its place on the screen, in pixels
};

// What changed, as bits of AnnounceAccessible.
enum AccessibleChange : uint32_t {
  kAccessibleName = 1u << 0,
  kAccessibleDescription = 1u << 1,
  kAccessibleRoleChange = 1u << 2,
  kAccessibleStates = 1u << 3,
  kAccessiblePicture = 1u << 4,  // what it shows
  kAccessibleLocation = 1u << 5,
};

// The controls of a form a reader sees, in the form's order: the drawn ones
// placed on the form itself (a control's constituent parts are its own).
std::vector<std::shared_ptr<Control>> AccessibleControls(const Form& form);
// The top-most of them whose place on the screen holds the point (the last
// in the form's order among those that hold it), or null.
std::shared_ptr<Control> AccessibleControlAt(const Form& form, int32_t x, int32_t y);
// The form whose window this is, or null.
Form* FormOfWindow(HWND window);

// A change of a control on a form: what changed (AccessibleChange bits) and
// its states before and after.
struct AccessibleAnnouncement {
  uint32_t changes = 0;
  AccessibleStates before, after;
};
// Listeners are called in the order they were added.
using AccessibleListener = std::function<void(Control& control, const AccessibleAnnouncement& what)>;
int AddAccessibleListener(AccessibleListener listener);
void RemoveAccessibleListener(int id);
// Whether anyone listens (describing a control is skipped otherwise).
bool AccessibleListening() noexcept;
// Tells the listeners, when there are any and something changed.
void AnnounceAccessible(Control& control, const AccessibleAnnouncement& what);

// The bits in which two descriptions differ.
uint32_t AccessibleDifference(const AccessibleInfo& before, const AccessibleInfo& after);

}  // namespace xp::platform
