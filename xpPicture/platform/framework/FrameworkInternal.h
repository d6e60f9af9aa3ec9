#pragma once
// Shared by the parts of the control framework.
#include <cstdint>
#include <optional>

#include "xpPicture/platform/framework/Framework.h"

namespace xp::platform::fw {

// A property put, by value or by reference.
inline bool IsPut(uint16_t kind) { return (kind & (rt::DISPATCH_PROPERTYPUT | rt::DISPATCH_PROPERTYPUTREF)) != 0; }

// Optional argument i as a number; none when it was left out.
inline std::optional<double> OptionalDouble(rt::Args args, size_t i) {
  const rt::Variant* v = rt::OptionalArg(args, i);
  return v ? std::optional<double>(v->ToDouble()) : std::nullopt;
}

// An OLE colour as a COLORREF; raises 380 for one that names no colour.
COLORREF ResolveColor(OLE_COLOR color);
void CheckColor(OLE_COLOR color);
// Raises 6 where a window's right or bottom edge would pass the 32-bit coordinates.
void CheckWindowEdges(int32_t x, int32_t y, int32_t width, int32_t height);

void Fill(Surface& s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel);
// Nearest-pixel copy of the whole picture stretched into (x, y, w, h).
void DrawPicture(Surface& target, const Picture& picture, int32_t x, int32_t y, int32_t w, int32_t h);
// The sunken border, 2 pixels wide, around the whole surface.
void DrawBorder(Surface& target);
// `src` copied into `target` inside a border `b` pixels wide, as much as fits.
void CopyInsideBorder(Surface& target, const Surface& src, int32_t b);
inline constexpr int32_t kBorderWidth = 2;

// The window procedure of a form or windowed control: painting, pointer
// (with capture and windowless parts), keys and OLE notifications.
struct WindowOwner {
  Control* control = nullptr;  // a windowed control, or null for a form
  Form* form = nullptr;
  Container* container = nullptr;  // when the window holds parts
};
WNDPROC MakeWindowProc(WindowOwner owner);

// Keeps the form of each form window, for FormOfWindow; null forgets it.
void RegisterFormWindow(HWND window, Form* form);
// A form window was enabled or disabled as a whole (a modal form): its
// controls tell the readers.
void CheckFormControls(HWND window);

// Resizes pixels, keeping what fits and filling the rest.
void ResizeKeeping(SurfaceRef& pixels, int32_t width, int32_t height, uint32_t fill);

}  // namespace xp::platform::fw
