#include <algorithm>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/framework/FrameworkInternal.h"

namespace xp::platform {

std::shared_ptr<UserControl> Container::AddUserControl(UserControlCodeRef code, const std::string& name,
                                                       bool initProperties) {
  if (!code) rt::Raise(rt::errObjectRequired);
  auto uc = std::make_shared<UserControl>(std::string(code->ClassName()), code);
  return PlaceUserControl(uc, name, initProperties);
}

std::shared_ptr<UserControl> Container::PlaceUserControl(std::shared_ptr<UserControl> uc, const std::string& name,
                                                         bool initProperties) {
  if (!uc || !uc->Code()) rt::Raise(rt::errObjectRequired);
  Place(uc, name);
  // The link is made only after Place, so size and visibility changes during placing send no
  // Resize, Show or Hide. Initialize needs it in place, because the code may use its control
  // there.
  uc->code_->me_ = uc.get();
  uc->Notify("Initialize", {});
  if (initProperties) uc->InitProperties();
  Form* form = uc->GetForm();
  // OnVisibleChanged kept quiet before the link existed, so a control placed on a form already
  // showing gets its Show here.
  if (form && IsTrue(form->Visible()) && IsWindowVisible(uc->hWnd())) uc->Notify("Show", {});
  return uc;
}

UserControl::UserControl(std::string className, UserControlCodeRef code)
    : Control(std::move(className)), code_(std::move(code)) {
  SetScaleMode(vbTwips);
}

UserControl::~UserControl() {
  if (hdc_) DeleteDC(hdc_);
  // The code may be linked to another control by now; only a link to this one is cleared.
  if (code_ && code_->me_ == this) code_->me_ = nullptr;
}

HDC UserControl::hDC() {
  // The context is made over the layer's pixels, so the layer has to exist first. The context is
  // then kept and handed out again until Unsite or the destructor deletes it.
  ResizeLayer();
  if (!hdc_) hdc_ = CreateSurfaceDC(layer_);
  // Whoever asks for the context is about to draw.
  Invalidate();
  return hdc_;
}

void UserControl::CreateWindowFor(Container& container) {
  const POINT o = container.ScaleOrigin();
  const HWND h = CreateWindowExA(0, "OmbrixWindow", "", WS_CHILD | (IsTrue(Visible()) ? WS_VISIBLE : 0), o.x, o.y, 32,
                                 32, container.ContainerWindow(), 0, AppInstance(), nullptr);
  SetWindow(h);
  // The control is passed twice: as the owner of the window and as the container of the windowless
  // parts painted in it.
  SetWindowProc(h, fw::MakeWindowProc({this, nullptr, this}));
  SetPixelBounds(PixelBounds().left, PixelBounds().top, 32, 32);
  ResizeLayer();
}

void UserControl::Unsite() {
  // The flag is set before the event goes out, so an Unsite reached from inside the Terminate
  // handler does not send it again. Notify lets Terminate through despite the flag.
  if (!terminated_) {
    terminated_ = true;
    Notify("Terminate", {});
  }
  // Parts are removed after Terminate, so the code can still reach them while handling it.
  RemoveAll();
  if (hdc_) DeleteDC(hdc_);
  hdc_ = 0;
  if (code_ && code_->me_ == this) code_->me_ = nullptr;
  Control::Unsite();
}

void UserControl::Notify(std::string_view event, rt::Args args) {
  // Hold the code: a notification may drop the last other reference.
  const UserControlCodeRef code = code_;
  // After Terminate the code hears nothing more.
  if (code && (!terminated_ || event == "Terminate")) code->Notify(event, args);
}

void UserControl::InitProperties() { Notify("InitProperties", {}); }

void UserControl::ReadProperties(const PropertyBag& bag) {
  // The code receives a counted reference it may keep, so it gets its own copy and not the
  // caller's bag, which may be gone later.
  auto b = std::make_shared<PropertyBag>(bag);
  std::vector<rt::Variant> a{rt::Variant(rt::ObjectRef(b))};
  Notify("ReadProperties", a);
}

void UserControl::WriteProperties(PropertyBag& bag) {
  // The code writes into a fresh bag, so its lookups and erasures touch only this control's
  // entries. They are appended to the caller's bag afterwards in the order written.
  auto b = std::make_shared<PropertyBag>();
  std::vector<rt::Variant> a{rt::Variant(rt::ObjectRef(b))};
  Notify("WriteProperties", a);
  for (const auto& [k, v] : b->Entries()) bag.Append(k, v);
}

// ---- surface properties ------------------------------------------------------

void UserControl::SetBackColor(OLE_COLOR color) {
  // Raises before anything is stored, so a bad colour leaves the old one in force.
  fw::CheckColor(color);
  backColor_ = color;
  Cls();
}

void UserControl::SetBackStyle(int16_t style) {
  if (style != 0 && style != 1) rt::Raise(rt::errInvalidPropertyValue);
  backStyle_ = style;
  UpdateRegion();
  Invalidate();
}

void UserControl::SetBorderStyle(int16_t style) {
  if (style != 0 && style != 1) rt::Raise(rt::errInvalidPropertyValue);
  // The border takes its width from the inside on each side, so a real change needs a new layer
  // size and a new region; an unchanged style skips that work.
  if (style == borderStyle_) return;
  borderStyle_ = style;
  ResizeLayer();
  UpdateRegion();
  Invalidate();
}

void UserControl::SetEnabled(Boolean enabled) { Control::SetEnabled(enabled); }

void UserControl::SetMousePointer(int16_t pointer) {
  if ((pointer < 0 || pointer > 15) && pointer != 99) rt::Raise(rt::errInvalidPropertyValue);
  mousePointer_ = pointer;
}

void UserControl::SetMouseIcon(PictureRef icon) { mouseIcon_ = std::move(icon); }

void UserControl::SetOLEDropMode(int16_t mode) {
  if (mode != 0 && mode != 1) rt::Raise(rt::errInvalidPropertyValue);
  oleDropMode_ = mode;
}

void UserControl::SetMaskColor(OLE_COLOR color) {
  fw::CheckColor(color);
  maskColor_ = color;
  UpdateRegion();
  Invalidate();
}

void UserControl::SetMaskPicture(PictureRef picture) {
  maskPicture_ = std::move(picture);
  UpdateRegion();
  Invalidate();
}

const PictureRef& UserControl::Picture() const {
  // After KeepDrawing the picture is a snapshot of the layer, taken at the first request and then
  // kept. With no layer yet Image returns null, and the next request tries again.
  if (drawingKept_ && !picture_) picture_ = Image();
  return picture_;
}

void UserControl::SetPicture(PictureRef picture) {
  drawingKept_ = false;
  picture_ = std::move(picture);
  Cls();
  CheckAccessible(kAccessiblePicture);
}

void UserControl::KeepDrawing() {
  drawingKept_ = true;
  picture_.reset();
  Invalidate();
  CheckAccessible(kAccessiblePicture);
}

void UserControl::SetScaleMode(int16_t mode) { Container::SetScaleMode(mode); }

int32_t UserControl::ScalePixelWidth() const {
  // With a border 2 pixels wide, a control 100 pixels wide has 96 inside; one 3 pixels wide would
  // give -1 and is held at 0.
  return std::max(0, PixelWidth() - (borderStyle_ ? 2 * fw::kBorderWidth : 0));
}
int32_t UserControl::ScalePixelHeight() const {
  return std::max(0, PixelHeight() - (borderStyle_ ? 2 * fw::kBorderWidth : 0));
}
double UserControl::ScaleWidth() const { return ToScaleX(ScalePixelWidth()); }
double UserControl::ScaleHeight() const { return ToScaleY(ScalePixelHeight()); }
double UserControl::SurfaceWidth() const { return PixelsToTwipsX(PixelWidth()); }
double UserControl::SurfaceHeight() const { return PixelsToTwipsY(PixelHeight()); }

void UserControl::SetSurfaceWidth(double twips) {
  if (twips < 0) rt::Raise(rt::errInvalidPropertyValue);
  SetPixelBounds(PixelBounds().left, PixelBounds().top, TwipsToPixelsX(twips), PixelHeight());
}

void UserControl::SetSurfaceHeight(double twips) {
  if (twips < 0) rt::Raise(rt::errInvalidPropertyValue);
  SetPixelBounds(PixelBounds().left, PixelBounds().top, PixelWidth(), TwipsToPixelsY(twips));
}

POINT UserControl::ScaleOrigin() const {
  const int32_t b = borderStyle_ ? fw::kBorderWidth : 0;
  return {b, b};
}

rt::ObjectRef UserControl::ContainerObject() { return shared_from_this(); }

rt::ObjectRef UserControl::Parent() const {
  Form* f = GetForm();
  return f ? f->shared_from_this() : nullptr;
}

Boolean UserControl::AmbientUserMode() const {
  const Form* f = GetForm();
  // A control without a form counts as being in user mode.
  return f ? f->UserMode() : True;
}

void UserControl::PropertyChanged(std::string_view name) {
  if (changed_.size() >= kChangedKept) changed_.erase(changed_.begin());
  changed_.emplace_back(name);
  CheckAccessible();
  if (propertyObserver_) propertyObserver_(name);
}

// ---- drawing -------------------------------------------------------------------

void UserControl::ResizeLayer() {
  fw::ResizeKeeping(layer_, ScalePixelWidth(), ScalePixelHeight(), PixelFromColorRef(fw::ResolveColor(backColor_)));
}

void UserControl::Cls() {
  // Makes sure layer_ exists at the current inside size before it is filled below.
  ResizeLayer();
  if (drawingKept_) {
    // the persistent picture is the drawing itself, already in place
    Invalidate();
    return;
  }
  fw::Fill(*layer_, 0, 0, layer_->width, layer_->height, PixelFromColorRef(fw::ResolveColor(backColor_)));
  // Drawn at its own size from the top left corner, not stretched to the control.
  if (picture_) fw::DrawPicture(*layer_, *picture_, 0, 0, picture_->PixelWidth(), picture_->PixelHeight());
  Invalidate();
}

PictureRef UserControl::Image() const { return layer_ ? PictureFromSurface(*layer_) : nullptr; }

void UserControl::Refresh() {
  Invalidate();
  if (hWnd()) UpdateWindow(hWnd());
}

void UserControl::UpdateRegion() {
  if (!hWnd()) return;
  if (backStyle_ == 1) {
    // A null region gives the whole rectangular window back.
    SetWindowRgn(hWnd(), nullptr, true);
    return;
  }
  // See-through: only the border and the parts of the mask picture that
  // differ from the mask colour stay.
  auto region = std::make_shared<WindowRegion>();
  region->width = PixelWidth();
  region->height = PixelHeight();
  // One byte per window pixel, row after row: 0 is cut out, 1 stays. Everything starts cut out, so
  // inside pixels beyond the mask picture are see-through.
  region->solid.assign(static_cast<size_t>(region->width) * static_cast<size_t>(region->height), 0);
  const int32_t b = borderStyle_ ? fw::kBorderWidth : 0;
  if (b)
    for (int32_t y = 0; y < region->height; ++y)
      for (int32_t x = 0; x < region->width; ++x)
        if (x < b || y < b || x >= region->width - b || y >= region->height - b)
          region->solid[static_cast<size_t>(y) * region->width + x] = 1;
  if (maskPicture_) {
    const Surface& m = maskPicture_->Pixels();
    // The loop below compares only the low 24 bits of each mask pixel with this key, so a set top
    // byte cannot spoil a match.
    const uint32_t key = PixelFromColorRef(fw::ResolveColor(maskColor_));
    const int32_t w = std::min(m.width, ScalePixelWidth()), h = std::min(m.height, ScalePixelHeight());
    // A control no wider than its border has no inside to mask.
    for (int32_t y = 0; w > 0 && y < h; ++y) {
      const uint32_t* row = m.Row(y);
      // The mask starts inside the border: in a window 100 pixels wide with a border of 2, mask
      // row 0 begins at byte 2 * 100 + 2 = 202.
      uint8_t* out = region->solid.data() + static_cast<size_t>(y + b) * region->width + b;
      for (int32_t x = 0; x < w; ++x) out[x] = (row[x] & 0x00FFFFFFu) != key ? 1 : 0;
    }
  }
  SetWindowRgn(hWnd(), std::move(region), true);
}

void UserControl::PaintWindow(Surface& target) {
  ResizeLayer();
  const int32_t b = borderStyle_ ? fw::kBorderWidth : 0;
  if (b) fw::DrawBorder(target);
  fw::CopyInsideBorder(target, *layer_, b);
  // Painted last, so the parts lie over the control's own drawing.
  PaintWindowlessParts(target);
}

void UserControl::OnBoundsChanged(bool moved, bool resized) {
  if (resized) {
    ResizeLayer();
    UpdateRegion();
    Invalidate();
    // Resize goes out only while the code is linked to this control, so not during placing nor
    // after Unsite has cleared the link.
    if (code_ && code_->me_ == this) Notify("Resize", {});
  } else if (moved) {
    Invalidate();
  }
}

void UserControl::OnVisibleChanged() {
  if (!code_ || code_->me_ != this) return;
  Form* form = GetForm();
  if (IsTrue(Visible())) {
    // Show needs the form and the window to be really visible, while Hide below is sent whatever
    // the form's state.
    if (form && IsTrue(form->Visible()) && IsWindowVisible(hWnd())) Notify("Show", {});
  } else {
    Notify("Hide", {});
  }
}

// ---- by name: the code's members -------------------------------------------------

std::span<const rt::MemberInfo> UserControl::OwnMembers() const {
  return code_ ? code_->Members() : std::span<const rt::MemberInfo>{};
}

bool UserControl::InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) {
  // False leaves the result untouched and tells the caller that the code has no such member.
  if (!code_ || !code_->HasMember(dispid)) return false;
  result = code_->Invoke(dispid, kind, args);
  return true;
}

}  // namespace xp::platform
