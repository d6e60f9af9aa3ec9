// SPDX-License-Identifier: MIT
#include "xpPicture/platform/framework/Framework.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/os/LargeBuffer.h"
#include "xpPicture/platform/framework/FrameworkInternal.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp::platform {
namespace fw {

// Turns an OLE colour into a plain RGB value. With the top bit set the rest is a system colour
// index, so 0x80000010 asks GetSysColor for index 16; otherwise the low 24 bits are the colour.
COLORREF ResolveColor(OLE_COLOR color) {
  if (color & 0x80000000u) {
    // System colours 0 to 30 exist; any other index names no colour.
    if ((color & 0x7FFFFFFFu) > 30) rt::Raise(rt::errInvalidPropertyValue);
    // The check above leaves an index of at most 30, so the mask drops nothing.
    return GetSysColor(static_cast<int32_t>(color & 0xFF));
  }
  // A high byte of 0, 1 or 2 is accepted and then cut off: 0x02112233 gives 0x112233, while
  // 0x03000000 raises.
  if ((color >> 24) > 2) rt::Raise(rt::errInvalidPropertyValue);
  return color & 0x00FFFFFFu;
}

// Resolves the colour only for the error it may raise, so a bad value can be refused before it is
// stored.
void CheckColor(OLE_COLOR color) { (void)ResolveColor(color); }

// Limits both the sides and the area. The product is taken in 64 bits because two large sides
// could overflow 32, and negative sides count as zero, so they pass.
void CheckWindowSize(int32_t width, int32_t height) {
  if (width > kMaxWindowSide || height > kMaxWindowSide ||
      int64_t{std::max(0, width)} * std::max(0, height) > kMaxWindowPixels)
    rt::Raise(rt::errInvalidPropertyValue);
}

// The sums are thrown away: rt::Add is called for the error it raises when the right or bottom
// edge does not fit 32 bits.
void CheckWindowEdges(int32_t x, int32_t y, int32_t width, int32_t height) {
  (void)rt::Add(x, width);
  (void)rt::Add(y, height);
}

void Fill(Surface& s, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t pixel) {
  s.FillClipped(x, y, x + w, y + h, pixel);
}

// The SurfaceRef handed to CreateSurfaceDC is an aliasing pointer with an empty owner: it points
// at target but takes no share in its lifetime. The context must therefore be deleted before this
// call returns.
void DrawPicture(Surface& target, const Picture& picture, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  // A context over pixels we do not own: it lives only inside this call.
  const HDC dc = CreateSurfaceDC(SurfaceRef(SurfaceRef(), &target));
  if (!dc) return;
  RenderPicture(dc, x, y, w, h, picture);
  DeleteDC(dc);
}

// Draws a sunken border two pixels thick: dark edges at the top and left, light ones at the bottom
// and right. The order settles the corners, since later strips cover earlier ones, so the top
// right and bottom left corners end up light. In a 10 by 8 surface the inner ring runs from (1,1)
// to (8,6).
void DrawBorder(Surface& t) {
  const uint32_t shadow = PixelFromColorRef(ResolveColor(0x80000010));
  const uint32_t dark = PixelFromColorRef(ResolveColor(0x80000015));
  const uint32_t light = PixelFromColorRef(ResolveColor(0x80000016));
  const uint32_t white = PixelFromColorRef(ResolveColor(0x80000014));
  const int32_t w = t.width, h = t.height;
  Fill(t, 0, 0, w, 1, shadow);
  Fill(t, 0, 0, 1, h, shadow);
  Fill(t, 0, h - 1, w, 1, white);
  Fill(t, w - 1, 0, 1, h, white);
  Fill(t, 1, 1, w - 2, 1, dark);
  Fill(t, 1, 1, 1, h - 2, dark);
  Fill(t, 1, h - 2, w - 2, 1, light);
  Fill(t, w - 2, 1, 1, h - 2, light);
}

// Copies src to offset (b, b), clipped at the far edges of target but not at the border there. The
// caller therefore sizes src to the inside: with a target 20 wide and b of 2, a src 16 wide leaves
// the two right columns alone.
void CopyInsideBorder(Surface& target, const Surface& src, int32_t b) {
  const int32_t n = std::min(src.width, target.width - b);  // none when the border fills the window
  for (int32_t y = 0; n > 0 && y < src.height && y + b < target.height; ++y)
    std::copy(src.Row(y), src.Row(y) + n, target.Row(y + b) + b);
}

void ResizeKeeping(SurfaceRef& pixels, int32_t width, int32_t height, uint32_t fill) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (!pixels) {
    pixels = std::make_shared<Surface>(width, height, fill);
    return;
  }
  if (pixels->width == width && pixels->height == height) return;
  // In place, so that a context over these pixels stays valid.
  Surface& s = *pixels;
  const size_t oldW = static_cast<size_t>(s.width), newW = static_cast<size_t>(width);
  const size_t keepW = std::min(oldW, newW), keepH = static_cast<size_t>(std::min(height, s.height));
  const size_t n = newW * static_cast<size_t>(height);
  PixelVector& v = s.pixels;
  if (n > v.capacity()) {
    Surface next(width, height, fill);
    for (size_t y = 0; y < keepH; ++y) std::copy_n(v.data() + y * oldW, keepW, next.pixels.data() + y * newW);
    s = std::move(next);
    return;
  }
  // Within the memory the pixels have (a box that shrinks, or grows back):
  // the rows move inside it instead of into fresh memory, to the front
  // when they narrow and from the last one back when they widen.
  if (newW <= oldW) {
    for (size_t y = 1; y < keepH; ++y) std::memmove(v.data() + y * newW, v.data() + y * oldW, keepW * 4);
    v.resize(n, fill);
  } else {
    v.resize(std::max(n, v.size()), fill);
    for (size_t y = keepH; y-- > 0;) {
      std::memmove(v.data() + y * newW, v.data() + y * oldW, keepW * 4);
      std::fill(v.data() + y * newW + keepW, v.data() + (y + 1) * newW, fill);
    }
    v.resize(n);
  }
  std::fill(v.data() + keepH * newW, v.data() + n, fill);
  s.width = width;
  s.height = height;
  ReleaseUnused(v);
}

namespace {

// Mouse messages carry no Alt flag in wParam, so bit 4, which the key events do report, is not set
// here.
int16_t ShiftOf(WPARAM wp) {
  int16_t shift = 0;
  if (wp & MK_SHIFT) shift |= 1;
  if (wp & MK_CONTROL) shift |= 2;
  return shift;
}

// Gives the button as a single bit. A double click message is not listed and would give 0, so the
// window procedure sets button 1 for it itself.
int16_t ButtonOf(uint32_t msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: return 1;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP: return 2;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: return 4;
  }
  return 0;
}

// Uses the same bits as ButtonOf so that the two can be masked against each other; left and middle
// held together give 5.
int16_t HeldButtons(WPARAM wp) {
  int16_t b = 0;
  if (wp & MK_LBUTTON) b |= 1;
  if (wp & MK_RBUTTON) b |= 2;
  if (wp & MK_MBUTTON) b |= 4;
  return b;
}

// The window's state between pointer messages.
struct Tracking {
  // Weak, so that a press does not keep a removed part alive. Once the part is gone, lock() gives
  // null and the rest of the press goes to the window's owner.
  std::weak_ptr<Control> pressedPart;  // the windowless part a press began on
  // Tells a press that began on the window itself from one whose part has since gone, as
  // pressedPart is null in both cases.
  bool pressedSelf = false;
  // Set by the first button down, cleared by the last button up or when another window takes the
  // capture.
  bool pressed = false;
  bool doubleClick = false;  // the press was a double click's second: its release clicks no more
};

// The receiver of a pointer event, with the point relative to it and in its units. The point stays
// at 0, 0 when the owner has neither a container nor a control.
struct Target {
  ControlRef part;  // windowless part, or null for the window's own component
  float x = 0, y = 0;
};

// Finds the receiver of a point given in client pixels. With captured set and a press under way,
// the answer is the part the press began on, wherever the pointer is now; with null it is whatever
// lies under the point.
Target Locate(const WindowOwner& o, int32_t cx, int32_t cy, const Tracking* captured) {
  Target t;
  int32_t sx = cx, sy = cy;
  if (o.container) {
    const POINT origin = o.container->ScaleOrigin();
    sx -= origin.x;
    sy -= origin.y;
    if (captured && captured->pressed) {
      t.part = captured->pressedPart.lock();
    } else {
      t.part = o.container->WindowlessAt(sx, sy);
    }
  }
  if (t.part) {
    // Part bounds count from the scale origin, which has already been taken off. With an origin of
    // 2, a part at 28 and a pointer at 50, the part sees pixel 20, or 300 when its container
    // counts 15 twips to the pixel.
    const RECT b = t.part->PixelBounds();
    t.x = static_cast<float>(o.container->ToScaleX(sx - b.left));
    t.y = static_cast<float>(o.container->ToScaleY(sy - b.top));
  } else if (o.control && !o.container) {
    // A windowed component without parts (picture box, list box) measures in its own scale.
    auto* box = dynamic_cast<PictureBox*>(o.control);
    // The border belongs to the client area here, so it is taken off to make 0 the first pixel
    // inside it. Components other than a picture box have no such offset and report pixels.
    const int32_t border = (box && box->BorderStyle() == 1) ? kBorderWidth : 0;
    const double unit = (box && box->ScaleMode() == vbTwips) ? TwipsPerPixelX() : 1.0;
    t.x = static_cast<float>((cx - border) * unit);
    t.y = static_cast<float>((cy - border) * (box && box->ScaleMode() == vbTwips ? TwipsPerPixelY() : 1.0));
  } else if (o.container) {
    t.x = static_cast<float>(o.container->ToScaleX(sx));
    t.y = static_cast<float>(o.container->ToScaleY(sy));
  }
  return t;
}

// Gives the event to one receiver only, the innermost: a part before the control, and the control
// before the form.
void Deliver(const WindowOwner& o, const ControlRef& part, std::string_view event, rt::Args args) {
  if (part)
    part->Notify(event, args);
  else if (o.control)
    o.control->Notify(event, args);
  else if (o.form)
    o.form->Notify(event, args);
}

}  // namespace

WNDPROC MakeWindowProc(WindowOwner owner) {
  auto tracking = std::make_shared<Tracking>();
  return [owner, tracking](HWND h, uint32_t msg, WPARAM wp, LPARAM lp) -> LRESULT {
    const int32_t cx = static_cast<int16_t>(lp & 0xFFFF);
    const int32_t cy = static_cast<int16_t>((lp >> 16) & 0xFFFF);
    switch (msg) {
      case WM_PAINT: {
        const SurfaceRef s = GetWindowSurface(h);
        if (s) {
          if (owner.control)
            owner.control->PaintWindow(*s);
          else if (owner.form)
            owner.form->PaintWindow(*s);
        }
        return 0;
      }
      case WM_MOUSEMOVE: {
        Target t = Locate(owner, cx, cy, tracking.get());
        std::vector<rt::Variant> a{rt::Variant(HeldButtons(wp)), rt::Variant(ShiftOf(wp)), rt::Variant(t.x),
                                   rt::Variant(t.y)};
        Deliver(owner, t.part, "MouseMove", a);
        return 0;
      }
      case WM_SETCURSOR: {
        const Target t = Locate(owner, cx, cy, nullptr);
        const Control* over = t.part && t.part->PointerShape() != 0 ? t.part.get() : owner.control;
        if (over) SetPointerShape(over->PointerShape(), over->PointerIcon());
        else SetPointerShape(0, nullptr);
        return 1;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        const bool dbl = msg == WM_LBUTTONDBLCLK;
        const int16_t button = dbl ? 1 : ButtonOf(msg);
        const bool first = (HeldButtons(wp) & ~button) == 0 || !tracking->pressed;
        Target t = Locate(owner, cx, cy, tracking.get());
        if (first) {
          tracking->pressed = true;
          tracking->pressedPart = t.part;
          tracking->pressedSelf = !t.part;
          tracking->doubleClick = dbl;
          SetCapture(h);
          SetFocus(h);
        }
        if (dbl) {
          Deliver(owner, t.part, "DblClick", {});
          return 0;
        }
        std::vector<rt::Variant> a{rt::Variant(button), rt::Variant(ShiftOf(wp)), rt::Variant(t.x), rt::Variant(t.y)};
        Deliver(owner, t.part, "MouseDown", a);
        return 0;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
      case WM_MBUTTONUP: {
        const int16_t button = ButtonOf(msg);
        Target t = Locate(owner, cx, cy, tracking.get());
        const bool last = HeldButtons(wp) == 0;
        // A click needs the release over what the press began on.
        bool click = false;
        if (button == 1 && tracking->pressed && !tracking->doubleClick) {
          RECT r{0, 0, 0, 0};
          GetClientRect(h, &r);
          const bool inside = cx >= r.left && cy >= r.top && cx < r.right && cy < r.bottom;
          ControlRef under;
          if (owner.container) {
            const POINT origin = owner.container->ScaleOrigin();
            under = owner.container->WindowlessAt(cx - origin.x, cy - origin.y);
          }
          click = inside && under == tracking->pressedPart.lock() && (under != nullptr || tracking->pressedSelf);
        }
        if (last) {
          tracking->pressed = false;
          if (GetCapture() == h) ReleaseCapture();
        }
        std::vector<rt::Variant> a{rt::Variant(button), rt::Variant(ShiftOf(wp)), rt::Variant(t.x), rt::Variant(t.y)};
        Deliver(owner, t.part, "MouseUp", a);
        if (click) Deliver(owner, t.part, "Click", {});
        if (last) {
          tracking->pressedPart.reset();
          tracking->pressedSelf = false;
          tracking->doubleClick = false;
        }
        return 0;
      }
      case WM_SIZE:
        if (owner.form && !owner.control) owner.form->Notify("Resize", {});
        return 0;
      case WM_CLOSE:
        if (owner.form && !owner.control) owner.form->Close();
        return 0;
      case WM_OLEDROPMODE: {
        const Target t = Locate(owner, cx, cy, nullptr);
        // A part that takes drops, or the control around it.
        return (t.part && t.part->DropMode() == 1) || (owner.control && owner.control->DropMode() == 1) ? 1 : 0;
      }
      case WM_FRAMEWIDTH:
        // A container's inside begins at its scale origin; a picture box has its border.
        if (owner.container) return owner.container->ScaleOrigin().x;
        if (auto* box = dynamic_cast<PictureBox*>(owner.control)) return box->BorderStyle() == 1 ? kBorderWidth : 0;
        return 0;
      case WM_CAPTURECHANGED:
        if (static_cast<HWND>(lp) != h) tracking->pressed = false;
        return 0;
      case WM_KEYDOWN:
      case WM_KEYUP: {
        int16_t shift = 0;
        if (GetAsyncKeyState(VK_SHIFT) & 0x8000) shift |= 1;
        if (GetAsyncKeyState(VK_CONTROL) & 0x8000) shift |= 2;
        if (GetAsyncKeyState(VK_MENU) & 0x8000) shift |= 4;
        std::vector<rt::Variant> a{rt::Variant(static_cast<int16_t>(wp)), rt::Variant(shift)};
        Deliver(owner, nullptr, msg == WM_KEYDOWN ? "KeyDown" : "KeyUp", a);
        return 0;
      }
      case WM_CHAR: {
        std::vector<rt::Variant> a{rt::Variant(static_cast<int16_t>(wp))};
        Deliver(owner, nullptr, "KeyPress", a);
        return 0;
      }
      case WM_OLENOTIFY: {
        auto* n = reinterpret_cast<OleNotification*>(lp);
        if (!n) return 0;
        Target t = Locate(owner, n->x, n->y, nullptr);
        static constexpr const char* kNames[] = {"OLECompleteDrag", "OLEDragDrop",  "OLEDragOver",
                                                 "OLEGiveFeedback", "OLESetData", "OLEStartDrag"};
        if ((n->event == OleEvent::DragDrop || n->event == OleEvent::DragOver) && n->args.size() >= 6) {
          n->args[4] = rt::Variant(t.x);
          n->args[5] = rt::Variant(t.y);
        }
        Deliver(owner, t.part, kNames[static_cast<int>(n->event)], n->args);
        return 1;
      }
    }
    return DefWindowProcA(h, msg, wp, lp);
  };
}

}  // namespace fw

// ---- conversions -------------------------------------------------------------

double PixelsToTwipsX(int32_t pixels) { return static_cast<double>(pixels) * TwipsPerPixelX(); }
double PixelsToTwipsY(int32_t pixels) { return static_cast<double>(pixels) * TwipsPerPixelY(); }
// Rounds to whole pixels, so a position may read back changed: at 15 twips to the pixel, 100 twips
// become 7 pixels, which read as 105.
int32_t TwipsToPixelsX(double twips) { return rt::RoundTo<int32_t>(twips / TwipsPerPixelX()); }
int32_t TwipsToPixelsY(double twips) { return rt::RoundTo<int32_t>(twips / TwipsPerPixelY()); }

// ---- Control -------------------------------------------------------------------

Control::Control(std::string className) : className_(std::move(className)) {}
// Covers a control that was not unsited; Unsite sets hwnd_ to 0, so the window is not destroyed
// twice.
Control::~Control() {
  if (hwnd_) DestroyWindow(hwnd_);
}

Form* Control::GetForm() const noexcept { return container_ ? container_->ContainerForm() : nullptr; }

// Without a container there is no scale to apply and the pixels are returned as they are. The
// other three conversions follow the same rule.
double Control::ToContainerX(int32_t pixels) const { return container_ ? container_->ToScaleX(pixels) : pixels; }
double Control::ToContainerY(int32_t pixels) const { return container_ ? container_->ToScaleY(pixels) : pixels; }
int32_t Control::FromContainerX(double v) const {
  return container_ ? container_->FromScaleX(v) : rt::RoundTo<int32_t>(v);
}
int32_t Control::FromContainerY(double v) const {
  return container_ ? container_->FromScaleY(v) : rt::RoundTo<int32_t>(v);
}

double Control::Left() const { return ToContainerX(bounds_.left); }
double Control::Top() const { return ToContainerY(bounds_.top); }
double Control::Width() const { return ToContainerX(PixelWidth()); }
double Control::Height() const { return ToContainerY(PixelHeight()); }
void Control::SetLeft(double v) { Move(v); }
void Control::SetTop(double v) { Move(Left(), v); }
void Control::SetWidth(double v) { Move(Left(), Top(), v); }
void Control::SetHeight(double v) { Move(Left(), Top(), Width(), v); }

// Left out values keep the stored pixels and so are not rounded again. A negative size raises
// before anything changes, while SetPixelBounds would turn it into 0.
void Control::Move(double left, std::optional<double> top, std::optional<double> width, std::optional<double> height) {
  if ((width && *width < 0) || (height && *height < 0)) rt::Raise(rt::errInvalidPropertyValue);
  const int32_t x = FromContainerX(left);
  const int32_t y = top ? FromContainerY(*top) : bounds_.top;
  const int32_t w = width ? FromContainerX(*width) : PixelWidth();
  const int32_t h = height ? FromContainerY(*height) : PixelHeight();
  SetPixelBounds(x, y, w, h);
}

// All pixel geometry ends here. The checks that can raise run before the first change, so a
// refused move leaves the bounds and the window as they were.
void Control::SetPixelBounds(int32_t x, int32_t y, int32_t width, int32_t height) {
  width = std::max(0, width);
  height = std::max(0, height);
  fw::CheckWindowSize(width, height);
  // Edges and the window's place in its container within 32 bits (an
  // overflow otherwise), found before anything changes.
  const RECT next{x, y, rt::Add(x, width), rt::Add(y, height)};
  POINT at{x, y};
  if (hwnd_ && container_) {
    // Bounds count from the container's scale origin but the window is placed from its client
    // corner: with an origin of 2, x = 10 puts the window at 12. The shifted edges need a check of
    // their own.
    const POINT o = container_->ScaleOrigin();
    at = {rt::Add(o.x, x), rt::Add(o.y, y)};
    fw::CheckWindowEdges(at.x, at.y, width, height);
  }
  const bool moved = x != bounds_.left || y != bounds_.top;
  const bool resized = width != PixelWidth() || height != PixelHeight();
  if (!moved && !resized) return;
  // A windowless part is drawn on its container's surface, so the container has to repaint to
  // clear the old place.
  if (IsWindowless() && container_) container_->InvalidateContainer();
  // Stored before MoveWindow so that messages sent during the move already find the new bounds.
  bounds_ = next;
  if (hwnd_ && container_) MoveWindow(hwnd_, at.x, at.y, width, height, true);
  OnBoundsChanged(moved, resized);
}

void Control::OnBoundsChanged(bool, bool) { Invalidate(); }

void Control::SetVisible(Boolean visible) {
  const bool was = IsTrue(visible_);
  visible_ = ToBoolean(IsTrue(visible));
  if (was == IsTrue(visible_)) return;
  if (hwnd_) ShowWindow(hwnd_, IsTrue(visible_) ? SW_SHOWNA : SW_HIDE);
  if (IsWindowless() && container_) container_->InvalidateContainer();
  OnVisibleChanged();
  CheckAccessible();
}

void Control::SetEnabled(Boolean enabled) {
  enabled_ = ToBoolean(IsTrue(enabled));
  if (hwnd_) EnableWindow(hwnd_, IsTrue(enabled_));
  CheckAccessible();
}

void Control::Invalidate() {
  if (hwnd_)
    InvalidateRect(hwnd_, nullptr, true);
  else if (container_)
    container_->InvalidateContainer();
}

// A handler set on the control takes the event and the form does not see it. Without one, only a
// control placed directly on the form reaches it; an event from a control inside another container
// ends here.
void Control::RaiseEvent(std::string_view event, rt::Args args) {
  if (handler_) {
    EventHandler h = handler_;  // the handler may replace itself
    h(event, args);
    return;
  }
  Form* form = GetForm();
  if (form && container_ == static_cast<Container*>(form)) form->RaiseEvent(this, event, args);
}

// The container and name are set before the window is created, so code that runs during creation
// can already use them.
void Control::Site(Container& container, std::string name) {
  container_ = &container;
  name_ = std::move(name);
  CreateWindowFor(container);
}

// hwnd_ is cleared before DestroyWindow so that messages sent meanwhile do not find a handle that
// is going away. The container is dropped last and stays reachable until then.
void Control::Unsite() {
  if (hwnd_) {
    const HWND h = hwnd_;
    hwnd_ = 0;
    DestroyWindow(h);
  }
  container_ = nullptr;
}

namespace {
constexpr uint16_t kGetPut = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT;
// Members a control has besides its own. Invoke handles them by id, so a new entry here also needs
// a case there.
constexpr rt::MemberInfo kExtender[] = {
    {"Name", Control::kDispIdName, rt::DISPATCH_PROPERTYGET, "String", ""},
    {"Left", Control::kDispIdLeft, kGetPut, "Single", ""},
    {"Top", Control::kDispIdTop, kGetPut, "Single", ""},
    {"Width", Control::kDispIdWidth, kGetPut, "Single", ""},
    {"Height", Control::kDispIdHeight, kGetPut, "Single", ""},
    {"Visible", Control::kDispIdVisible, kGetPut, "Boolean", ""},
    {"Tag", Control::kDispIdTag, kGetPut, "String", ""},
    {"Move", Control::kDispIdMove, rt::DISPATCH_METHOD, "", ""},
    {"Parent", Control::kDispIdParent, rt::DISPATCH_PROPERTYGET, "Object", ""},
    {"Container", Control::kDispIdContainer, rt::DISPATCH_PROPERTYGET, "Object", ""},
    {"Index", Control::kDispIdIndex, rt::DISPATCH_PROPERTYGET, "Integer", ""},
    {"Enabled", Control::kDispIdEnabled, kGetPut, "Boolean", ""},
    {"hWnd", Control::kDispIdHwnd, rt::DISPATCH_PROPERTYGET, "Long", ""},
};
}  // namespace

// Built on the first call and then reused, so the choice about hWnd below is fixed by the
// control's state at that moment.
std::span<const rt::MemberInfo> Control::Members() const {
  if (members_.empty()) {
    const auto own = OwnMembers();
    members_.assign(own.begin(), own.end());
    for (const auto& e : kExtender) {
      // The control's own member of a name wins (xpPicture has its own Enabled and hWnd).
      const bool shadowed =
          std::any_of(own.begin(), own.end(), [&](const rt::MemberInfo& m) { return rt::IEquals(m.name, e.name); });
      // hWnd is left out only for a windowless control with no window; a windowed one lists it
      // even before its window exists.
      if (!shadowed && !(hwnd_ == 0 && e.dispid == kDispIdHwnd && IsWindowless())) members_.push_back(e);
    }
  }
  return members_;
}

bool Control::InvokeOwn(int32_t, uint16_t, rt::Args, rt::Variant&) { return false; }

// The control's own members come first, so InvokeOwn can take over any id. What it declines is
// checked against the member table, where a put to Name fails because that entry allows only a
// get.
rt::Variant Control::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  rt::Variant result;
  if (InvokeOwn(dispid, kind, args, result)) return result;
  const rt::MemberInfo* m = FindMember(dispid);
  if (!m || (m->kinds & kind) == 0) rt::Raise(rt::errNotSupported);
  const bool put = (kind & rt::DISPATCH_PROPERTYPUT) != 0;
  // A put carries exactly one value, which is what args.back() reads in the cases below.
  if (put) rt::CheckArgCount(args, 1, 1);
  switch (dispid) {
    case kDispIdName: return rt::Variant(name_);
    case kDispIdLeft:
      if (put) SetLeft(args.back().ToDouble());
      return put ? rt::Variant() : rt::Variant(static_cast<float>(Left()));
    case kDispIdTop:
      if (put) SetTop(args.back().ToDouble());
      return put ? rt::Variant() : rt::Variant(static_cast<float>(Top()));
    case kDispIdWidth:
      if (put) SetWidth(args.back().ToDouble());
      return put ? rt::Variant() : rt::Variant(static_cast<float>(Width()));
    case kDispIdHeight:
      if (put) SetHeight(args.back().ToDouble());
      return put ? rt::Variant() : rt::Variant(static_cast<float>(Height()));
    case kDispIdVisible:
      if (put) SetVisible(args.back().ToBoolean());
      return put ? rt::Variant() : rt::Variant::FromBoolean(visible_);
    case kDispIdEnabled:
      if (put) SetEnabled(args.back().ToBoolean());
      return put ? rt::Variant() : rt::Variant::FromBoolean(enabled_);
    case kDispIdTag:
      if (put) SetTag(args.back().ToString());
      return put ? rt::Variant() : rt::Variant(tag_);
    case kDispIdMove: {
      rt::CheckArgCount(args, 1, 4);
      Move(args[0].ToDouble(), fw::OptionalDouble(args, 1), fw::OptionalDouble(args, 2), fw::OptionalDouble(args, 3));
      return {};
    }
    case kDispIdParent: {
      Form* f = GetForm();
      return f ? rt::Variant(f->shared_from_this()) : rt::Variant(rt::ObjectRef());
    }
    case kDispIdContainer:
      return container_ ? rt::Variant(container_->ContainerObject()) : rt::Variant(rt::ObjectRef());
    case kDispIdIndex: return rt::Variant(index_);
    case kDispIdHwnd: return rt::Variant(static_cast<int32_t>(hwnd_));
  }
  // Reached by an id that is in the table but that neither InvokeOwn nor the switch handles.
  rt::Raise(rt::errNotSupported);
}

// ---- Container -------------------------------------------------------------------

Container::~Container() = default;

// Changes only the unit in which positions are read and written; the controls keep their pixel
// bounds and do not move.
void Container::SetScaleMode(int16_t mode) {
  if (mode != vbTwips && mode != vbPixels) rt::Raise(rt::errInvalidPropertyValue);
  scaleMode_ = mode;
}

double Container::ToScaleX(int32_t pixels) const { return scaleMode_ == vbTwips ? PixelsToTwipsX(pixels) : pixels; }
double Container::ToScaleY(int32_t pixels) const { return scaleMode_ == vbTwips ? PixelsToTwipsY(pixels) : pixels; }
int32_t Container::FromScaleX(double v) const {
  return scaleMode_ == vbTwips ? TwipsToPixelsX(v) : rt::RoundTo<int32_t>(v);
}
int32_t Container::FromScaleY(double v) const {
  return scaleMode_ == vbTwips ? TwipsToPixelsY(v) : rt::RoundTo<int32_t>(v);
}

// Names match without regard to case. A negative index takes the first control placed under the
// name; any other must match exactly.
ControlRef Container::Find(std::string_view name, int16_t index) const {
  const auto named = byName_.find(rt::Lower(name));
  if (named == byName_.end()) return nullptr;
  for (const auto& c : named->second)
    if (index < 0 || c->Index() == index) return c;
  return nullptr;
}

// A name may be shared by controls with different indexes, such as 0 and 1. A control whose own
// index is negative collides with any control already using the name.
void Container::Place(const ControlRef& control, const std::string& name) {
  if (Find(name, control->Index())) rt::Raise(727, "There is already a control with the name '" + name + "'");
  controls_.push_back(control);
  byName_[rt::Lower(name)].push_back(control);
  control->Site(*this, name);
  if (control->IsWindowless()) InvalidateContainer();
}

ControlRef Container::AddControl(const std::string& className, const std::string& name) {
  ControlRef c = CreateControl(className);
  if (!c) rt::Raise(711, "Invalid class name '" + className + "'");
  // PlaceUserControl takes over from here, so neither Place nor InitProperties is called by this
  // method for a user control.
  if (auto uc = std::dynamic_pointer_cast<UserControl>(c)) return PlaceUserControl(uc, name);
  Place(c, name);
  c->InitProperties();
  return c;
}

void Container::Remove(const ControlRef& control) {
  // from the back: RemoveAll takes the last one each time
  auto it = std::find(controls_.rbegin(), controls_.rend(), control);
  if (it == controls_.rend()) return;
  // The argument may refer to the very element of controls_ being erased, as it does when
  // RemoveAll calls, so a strong copy must be held first.
  const ControlRef keep = *it;
  // A reverse iterator's base() points one element past it, so the step forward is needed to erase
  // the found control and not its neighbour.
  controls_.erase(std::next(it).base());
  if (auto named = byName_.find(rt::Lower(keep->Name())); named != byName_.end()) {
    auto& list = named->second;
    if (auto at = std::find(list.begin(), list.end(), keep); at != list.end()) list.erase(at);
    if (list.empty()) byName_.erase(named);
  }
  // Comes after both lists are updated, so code that runs while the window is destroyed no longer
  // finds the control here.
  keep->Unsite();
  InvalidateContainer();
}

void Container::RemoveAll() {
  while (!controls_.empty()) Remove(controls_.back());
}

void Container::InvalidateContainer() {
  if (HWND h = ContainerWindow()) InvalidateRect(h, nullptr, true);
}

// Walks from the last control to the first, the reverse of the painting order, so the topmost part
// wins. The point counts from the scale origin and the far edges are outside: a part from 10 to 20
// is hit at 19 but not at 20. A disabled part lets the point through to what lies beneath.
ControlRef Container::WindowlessAt(int32_t x, int32_t y) const {
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    const Control& c = **it;
    if (!c.IsWindowless() || !c.IsDrawn() || !IsTrue(c.Visible()) || !IsTrue(c.Enabled())) continue;
    const RECT b = c.PixelBounds();
    if (x >= b.left && x < b.right && y >= b.top && y < b.bottom) return *it;
  }
  return nullptr;
}

// Paints in list order, later parts over earlier ones. Disabled parts are drawn too, though they
// cannot be hit.
void Container::PaintWindowlessParts(Surface& target) const {
  const POINT o = ScaleOrigin();
  for (const auto& c : controls_)
    if (c->IsWindowless() && c->IsDrawn() && IsTrue(c->Visible()))
      c->PaintWindowless(target, o.x + c->PixelBounds().left, o.y + c->PixelBounds().top);
}

// ---- classes by name ------------------------------------------------------------------

namespace {
// A local static is built on first use, so a class can be registered during static initialisation
// whatever order the files start in.
std::map<std::string, ControlFactory, std::less<>>& Classes() {
  static std::map<std::string, ControlFactory, std::less<>> classes = [] {
    std::map<std::string, ControlFactory, std::less<>> m;
    m["Timer"] = [] { return std::make_shared<TimerControl>(); };
    m["PictureBox"] = [] { return std::make_shared<PictureBox>(); };
    m["Image"] = [] { return std::make_shared<ImageControl>(); };
    m["Label"] = [] { return std::make_shared<Label>(); };
    m["ListBox"] = [] { return std::make_shared<ListBox>(); };
    return m;
  }();
  return classes;
}
}  // namespace

// The same spelling replaces the earlier factory. The map is case-sensitive, so another spelling
// adds a second entry, and lookups take whichever sorts first.
void RegisterControlClass(const std::string& className, ControlFactory factory) {
  Classes()[className] = std::move(factory);
}

// The inner factory runs again for every control created, not once at registration.
void RegisterUserControlClass(const std::string& className, std::function<UserControlCodeRef()> factory) {
  Classes()[className] = [className, factory] { return std::make_shared<UserControl>(className, factory()); };
}

bool IsControlClass(std::string_view className) {
  for (const auto& [name, f] : Classes())
    if (rt::IEquals(name, className)) return true;
  return false;
}

// Scans the map instead of using find because the keys are case-sensitive and class names here are
// not. An unknown name gives null, which AddControl turns into error 711.
ControlRef CreateControl(std::string_view className) {
  for (const auto& [name, f] : Classes())
    if (rt::IEquals(name, className)) return f();
  return nullptr;
}

}  // namespace xp::platform
