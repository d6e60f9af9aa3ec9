// SPDX-License-Identifier: MIT
#include "xpPicture/control/xpPicture.h"

#include "xpPicture/Server.h"
#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/clsPNG.h"

namespace xp {

using platform::PictureRef;
using platform::PropertyBag;
using rt::Variant;

namespace {

constexpr const char* kM = xpPicture::kModule;

// The settings in the order ReadProperties reads them and WriteProperties
// writes them (a bag keeps its keys in the order they were written).
constexpr std::string_view kReadOrder[] = {
    "PlixToolTip", "BackColor",  "MaskColor",   "Enabled",     "MouseIcon",       "MousePointer",
    "AutoSize",    "Picture",    "OLEDropMode", "BorderStyle", "BackStyle",       "Stretch",
    "PictureDis",  "PictureDown", "PictureOver", "AllPicturesSame", "MaskColorMode", "PlixToolTipDelay"};
// Holds the same 18 names as kReadOrder, but Stretch is 15th here and 12th there. A new setting
// has to be added to both lists, or it is saved without being loaded or the reverse.
constexpr std::string_view kWriteOrder[] = {
    "PlixToolTip", "BackColor",  "MaskColor",   "Enabled",     "MouseIcon",   "MousePointer",
    "AutoSize",    "Picture",    "OLEDropMode", "BorderStyle", "BackStyle",   "PictureDis",
    "PictureDown", "PictureOver", "Stretch",    "AllPicturesSame", "MaskColorMode", "PlixToolTipDelay"};

// The result of the lookup is dereferenced unchecked, so each name in the two lists must have a
// row in the member table.
const PropertyRow& Row(std::string_view name) { return *FindxpPictureRow(name); }

}  // namespace

xpPicture::xpPicture() = default;

xpPicture::~xpPicture() = default;

// With no surface attached this raises an object-not-set error instead of returning null, so
// callers can use the reference at once. Inside a step the error is then handled by the running
// Procedure.
platform::UserControl& xpPicture::Surface() const {
  platform::UserControl* me = Me();
  if (!me) rt::Raise(rt::errObjectNotSet);
  return *me;
}

void xpPicture::Changed(const char* name) { Surface().PropertyChanged(name); }

void xpPicture::RaiseEvent(std::string_view name, rt::Args args) { Surface().RaiseEvent(name, args); }

rt::Variant xpPicture::SurfaceParent() { return Variant(Surface().Parent()); }

// Hands out shared ownership of the surface, so a holder of this Variant can keep it alive.
rt::Variant xpPicture::SurfaceObject() { return Variant(Surface().shared_from_this()); }

// ---- properties ------------------------------------------------------------

Boolean xpPicture::GetEnabled() { return m_Enabled; }

void xpPicture::SetEnabled(Boolean New_Enabled) {
  Procedure p("Enabled", kKindControl, kM);
  // As in the other setters, the member is stored before Redraw, which reads the members and not
  // the argument. With False, Redraw chooses m_PictureDis unless AllPicturesSame is set.
  XP_STEP(p, m_Enabled = New_Enabled);
  XP_STEP(p, Surface().SetEnabled(New_Enabled));
  XP_STEP(p, Changed("Enabled"));
  XP_STEP(p, Redraw());
}

std::string xpPicture::GetPlixToolTip() { return m_PlixToolTip; }

void xpPicture::SetPlixToolTip(const std::string& New_PlixToolTip) {
  Procedure p("PlixToolTip", kKindControl, kM);
  XP_STEP(p, m_PlixToolTip = New_PlixToolTip);
  XP_STEP(p, Changed("PlixToolTip"));
  // The check is given the whole control rather than the text, so the new text has to be stored by
  // now.
  XP_STEP(p, CheckForPlixToolTip(*this));
}

int16_t xpPicture::GetPlixToolTipDelay() { return m_PlixToolTipDelay; }

void xpPicture::SetPlixToolTipDelay(int16_t New_PlixToolTipDelay) {
  Procedure p("PlixToolTipDelay", kKindControl, kM);
  XP_STEP(p, m_PlixToolTipDelay = New_PlixToolTipDelay);
  XP_STEP(p, Changed("PlixToolTipDelay"));
  XP_STEP(p, CheckForPlixToolTip(*this));
}

PictureRef xpPicture::GetMouseIcon() { return m_MouseIcon; }

void xpPicture::SetMouseIcon(PictureRef New_MouseIcon) {
  Procedure p("MouseIcon", kKindControl, kM);
  XP_STEP(p, m_MouseIcon = New_MouseIcon);
  XP_STEP(p, Surface().SetMouseIcon(m_MouseIcon));
  XP_STEP(p, Changed("MouseIcon"));
}

int32_t xpPicture::GetMousePointer() { return m_MousePointer; }

void xpPicture::SetMousePointer(int32_t New_MousePointer) {
  Procedure p("MousePointer", kKindControl, kM);
  XP_STEP(p, m_MousePointer = New_MousePointer);
  // The property is 32 bits wide but the surface takes 16. The member is stored first, so it holds
  // the new value even if this conversion fails.
  XP_STEP(p, Surface().SetMousePointer(rt::ToInt16(int64_t{New_MousePointer})));
  XP_STEP(p, Changed("MousePointer"));
}

Boolean xpPicture::GetAutoSize() { return m_AutoSize; }

void xpPicture::SetAutoSize(Boolean New_AutoSize) {
  Procedure p("AutoSize", kKindControl, kM);
  XP_STEP(p, m_AutoSize = New_AutoSize);
  XP_STEP(p, Changed("AutoSize"));
  // Switching AutoSize on fits the control at once. Switching it off leaves the present size,
  // since Redraw then no longer sets one.
  XP_STEP(p, Redraw());
}

PictureRef xpPicture::GetPicture() { return m_Picture; }

// LoadPNG also ends here, so a loaded file is announced and drawn like an assigned picture.
// ColorReplace sets m_Picture directly and skips the change notice.
void xpPicture::SetPicture(PictureRef New_Picture) {
  Procedure p("Picture", kKindControl, kM);
  XP_STEP(p, m_Picture = New_Picture);
  XP_STEP(p, Changed("Picture"));
  XP_STEP(p, Redraw());
}

PictureRef xpPicture::GetPictureDis() { return m_PictureDis; }

void xpPicture::SetPictureDis(PictureRef New_PictureDis) {
  Procedure p("PictureDis", kKindControl, kM);
  XP_STEP(p, m_PictureDis = New_PictureDis);
  XP_STEP(p, Changed("PictureDis"));
  XP_STEP(p, Redraw());
}

PictureRef xpPicture::GetPictureDown() { return m_PictureDown; }

// Does not redraw: the new picture appears with the next Redraw that finds the control pressed,
// such as the one in UserControl_MouseDown. SetPictureOver likewise waits for the next Redraw in
// the hover state.
void xpPicture::SetPictureDown(PictureRef New_PictureDown) {
  Procedure p("PictureDown", kKindControl, kM);
  XP_STEP(p, m_PictureDown = New_PictureDown);
  XP_STEP(p, Changed("PictureDown"));
}

PictureRef xpPicture::GetPictureOver() { return m_PictureOver; }

void xpPicture::SetPictureOver(PictureRef New_PictureOver) {
  Procedure p("PictureOver", kKindControl, kM);
  XP_STEP(p, m_PictureOver = New_PictureOver);
  XP_STEP(p, Changed("PictureOver"));
}

int16_t xpPicture::GetOLEDropMode() { return m_OLEDropMode; }

void xpPicture::SetOLEDropMode(int16_t New_OLEDropMode) {
  Procedure p("OLEDropMode", kKindControl, kM);
  XP_STEP(p, m_OLEDropMode = New_OLEDropMode);
  XP_STEP(p, Surface().SetOLEDropMode(New_OLEDropMode));
  XP_STEP(p, Changed("OLEDropMode"));
}

int32_t xpPicture::GetBackColor() { return m_BackColor; }

void xpPicture::SetBackColor(int32_t New_BackColor) {
  Procedure p("BackColor", kKindControl, kM);
  XP_STEP(p, m_BackColor = New_BackColor);
  // The surface gets its background colour inside Redraw, so this call is what makes the new value
  // visible.
  XP_STEP(p, Redraw());
  XP_STEP(p, Changed("BackColor"));
}

int32_t xpPicture::GetMaskColor() { return m_MaskColor; }

void xpPicture::SetMaskColor(int32_t New_MaskColor) {
  Procedure p("MaskColor", kKindControl, kM);
  // Redraw uses this colour in the cMaskColor mode and when there is no picture; the other modes
  // take their own. LoadPNG also lays it as the ground when transparency is asked for.
  XP_STEP(p, m_MaskColor = New_MaskColor);
  XP_STEP(p, Redraw());
  XP_STEP(p, Changed("MaskColor"));
}

int32_t xpPicture::GetBorderStyle() { return m_BorderStyle; }

void xpPicture::SetBorderStyle(int32_t New_BorderStyle) {
  Procedure p("BorderStyle", kKindControl, kM);
  XP_STEP(p, m_BorderStyle = New_BorderStyle);
  XP_STEP(p, Surface().SetBorderStyle(rt::ToInt16(int64_t{New_BorderStyle})));
  XP_STEP(p, Changed("BorderStyle"));
  // Under AutoSize a border adds 4 pixels to each side length, so the control must be fitted
  // again: a 32 x 32 picture gives 36 x 36 pixels, or 540 x 540 twips at 15 twips per pixel.
  XP_STEP(p, Redraw());
}

int32_t xpPicture::GetBackStyle() { return m_BackStyle; }

void xpPicture::SetBackStyle(int32_t New_BackStyle) {
  Procedure p("BackStyle", kKindControl, kM);
  // The hover test in tmrMouseIn_Timer reads this member as well: cTransparent needs just the
  // pointer inside the rectangle, while cUndurchsichtig also wants this window under the pointer.
  XP_STEP(p, m_BackStyle = New_BackStyle);
  XP_STEP(p, Surface().SetBackStyle(rt::ToInt16(int64_t{New_BackStyle})));
  XP_STEP(p, Changed("BackStyle"));
  // Not of the value as a truth value: visible for 0 and 1, hidden only for -1.
  XP_STEP(p, lblTrans->SetVisible(ToBoolean(~New_BackStyle != 0)));
  XP_STEP(p, Redraw());
}

Boolean xpPicture::GetStretch() { return m_Stretch; }

void xpPicture::SetStretch(Boolean New_Stretch) {
  Procedure p("Stretch", kKindControl, kM);
  // Decides how Redraw sizes pPrev: to the surface when True, to the picture's own size when
  // False.
  XP_STEP(p, m_Stretch = New_Stretch);
  XP_STEP(p, Changed("Stretch"));
  XP_STEP(p, Redraw());
}

Boolean xpPicture::GetAllPicturesSame() { return m_AllPicturesSame; }

void xpPicture::SetAllPicturesSame(Boolean New_AllPicturesSame) {
  Procedure p("AllPicturesSame", kKindControl, kM);
  // Redraw tests this before anything else, so when it is True even a disabled or pressed control
  // shows m_Picture.
  XP_STEP(p, m_AllPicturesSame = New_AllPicturesSame);
  XP_STEP(p, Changed("AllPicturesSame"));
  XP_STEP(p, Redraw());
}

int32_t xpPicture::GetMaskColorMode() { return m_MaskColorMode; }

void xpPicture::SetMaskColorMode(int32_t New_MaskColorMode) {
  Procedure p("MaskColorMode", kKindControl, kM);
  // The value is not checked here. For one that Redraw does not know, the surface keeps its
  // previous mask colour and the picture is still set.
  XP_STEP(p, m_MaskColorMode = New_MaskColorMode);
  XP_STEP(p, Changed("MaskColorMode"));
  XP_STEP(p, Redraw());
}

int32_t xpPicture::GethWnd() {
  int32_t result = 0;
  Procedure p("hwnd", kKindControl, kM);
  // The handle is cut to 32 bits because the property is a Long. A failure returns 0.
  XP_STEP_R(p, result, result = static_cast<int32_t>(Surface().hWnd()));
  return result;
}

int32_t xpPicture::Gethdc() {
  int32_t result = 0;
  Procedure p("hDC", kKindControl, kM);
  XP_STEP_R(p, result, result = static_cast<int32_t>(Surface().hDC()));
  return result;
}

// ---- persistence -------------------------------------------------------------

void xpPicture::UserControl_InitProperties() {
  Procedure p("UserControl_InitProperties", kKindControl, kM);
  XP_STEP(p, tmrMouseIn->SetEnabled(False));
  // An empty bag yields the default for each setting, so a new control is set up along the same
  // path as a loaded one. That path also switches the timer on again, undoing the step above.
  XP_STEP(p, {
    auto bag = std::make_shared<PropertyBag>();
    UserControl_ReadProperties(*bag);
  });
}

void xpPicture::UserControl_ReadProperties(const PropertyBag& PropBag) {
  Procedure p("UserControl_ReadProperties", kKindControl, kM);
  for (std::string_view name : kReadOrder) {
    const PropertyRow& row = Row(name);
    // The default is called through a pointer that is null for members that are not persisted, so
    // such a member must not be put in the lists.
    XP_STEP(p, row.read(*this, PropBag.ReadProperty(name, row.persistDefault())));
  }
  // Started after the settings are in place. The first tick switches it off again in design mode
  // or when the pointer is not over the control.
  XP_STEP(p, tmrMouseIn->SetEnabled(True));
  XP_STEP(p, CheckForPlixToolTip(*this));
  // One drawing at the end, when the pictures, colours and modes have all been read.
  XP_STEP(p, Redraw());
}

void xpPicture::UserControl_WriteProperties(PropertyBag& PropBag) {
  Procedure p("UserControl_WriteProperties", kKindControl, kM);
  for (std::string_view name : kWriteOrder) {
    const PropertyRow& row = Row(name);
    // Must use the same default as the reading side: a setting left out of the bag comes back as
    // that default, so changing one alters how controls saved earlier load.
    XP_STEP(p, PropBag.WriteProperty(name, row.get(*this), row.persistDefault()));
  }
}

void xpPicture::UserControl_Resize() {
  Procedure p("UserControl_Resize", kKindControl, kM);
  XP_STEP(p, {
    platform::UserControl& s = Surface();
    if (cGif) cGif->Move(s.ScaleLeft(), s.ScaleTop(), s.ScaleWidth(), s.ScaleHeight());
  });
  // The label receives the mouse and drag events for the surface, so it has to cover the new area
  // or the uncovered part would bypass it.
  XP_STEP(p, lblTrans->Move(0, 0.0, Surface().ScaleWidth(), Surface().ScaleHeight()));
  // With Stretch the picture is composed at the surface's size and has to be drawn anew whenever
  // that changes.
  XP_STEP(p, Redraw());
}

// ---- registration ------------------------------------------------------------

void RegisterxpPicture() {
  // make_shared matters here: GetMultiMedia calls shared_from_this on the control.
  platform::RegisterUserControlClass(xpPicture::kClassName, [] { return std::make_shared<xpPicture>(); });
}

namespace {
// The comma expression runs the registration while statics are initialised and then yields true.
// Within one source file statics are set up in order, so the class is registered before
// kPictureClass, whose factory creates the control by that class name.
const bool kRegistered = (RegisterxpPicture(), true);
const ServerClass kPictureClass(kProgIdPicture, [] { return platform::CreateControl(xpPicture::kClassName); });
}  // namespace

}  // namespace xp
