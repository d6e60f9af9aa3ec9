#pragma once
// The deterministic desktop in memory that tests and the command-line tool
// drive: a virtual clock, a virtual pointer and keyboard, and the message
// loop. Only tests and tools include this; the library sees Desktop.h,
// Window.h and Timer.h.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/desktop/Window.h"

namespace xp::platform::headless {

// Mouse buttons as the virtual keys name them.
inline constexpr int32_t kLeft = VK_LBUTTON;
inline constexpr int32_t kRight = VK_RBUTTON;
inline constexpr int32_t kMiddle = VK_MBUTTON;

// Drops every window and timer without sending a message, empties the message loop, sets the clock
// to 0, the pointer to (0, 0) with no button or key down, and the screen to
// the given size (1024 x 768 at first).
void ResetDesktop(int32_t width = 1024, int32_t height = 768);

// The clock. Advance runs every tick due up to now + ms in time order (the
// clock reads each tick's own time while it runs), then sets the clock to
// now + ms. Called inside a notification it runs nested, to its end.
uint32_t Now();
void Advance(uint32_t milliseconds);

// Input, each delivered at once through the message loop. Pointer moves,
// presses and releases go to the window under the pointer, or to the window
// holding the capture.
void MovePointer(int32_t x, int32_t y);
void PressButton(int32_t button);
void ReleaseButton(int32_t button);
void ClickButton(int32_t button);  // press and release where the pointer is
void KeyDown(int32_t vkey);
void KeyUp(int32_t vkey);
void PressKey(int32_t vkey);  // down, the character if it has one, up
POINT PointerPos();
// The virtual key of a name as scripts write it: "A".."Z", "0".."9", "F1".."F24",
// "Enter", "Escape", "Space", "Tab", "Backspace", "Delete", "Shift", "Ctrl", "Alt",
// "Left", "Right", "Up", "Down" (any letter case); 0 for an unknown name.
int32_t KeyCodeFromName(std::string_view name);
int32_t ButtonsDown();  // MK_ bits

// OLE drag and drop at a screen point: delivered to the window under it (or
// to `window` when given), the parameters written back into `args`. The
// result is false when no window takes it.
bool DeliverOle(OleEvent event, int32_t x, int32_t y, std::vector<rt::Variant>& args, HWND window = 0);

// Drives modal loops: called with the modal window while its loop runs; it
// may give input or advance the clock. It returns false to leave the window
// open and return from the loop. Without a driver a modal loop returns at once.
using ModalDriver = std::function<bool(HWND window)>;
ModalDriver SetModalDriver(ModalDriver driver);

// Messages waiting in the loop.
size_t PendingMessages();

}  // namespace xp::platform::headless
