// SPDX-License-Identifier: MIT
// The automation face of xpPicture: _xpPicture in the order of the
// interface, the events of __xpPicture, and the dispatch to the members.
#include "xpPicture/control/xpPicture.h"

#include <array>

#include "xpPicture/control/PropertyRows.h"
#include "xpPicture/platform/runtime/Text.h"

namespace xp {

using platform::PictureRef;
using rt::Args;
using rt::Variant;

namespace {

// Invoke tests the requested kind against these masks with a bitwise and, so one row can answer
// both the read and the write of a property.
constexpr uint16_t kGetSet = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT;
// Used for picture rows, which are assigned by reference: a plain put shares no bit with this mask
// and is refused by Invoke as not supported.
constexpr uint16_t kGetSetRef = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUTREF;
constexpr uint16_t kGet = rt::DISPATCH_PROPERTYGET;
constexpr uint16_t kMethod = rt::DISPATCH_METHOD;
using K = PropertyKind;

// A picture argument of a put or put-ref: an object reference or Nothing.
PictureRef PictureArg(const Variant& v) {
  // A value that is no object at all raises a type mismatch, and so does an object that is not a
  // picture. Only Nothing passes as a null picture, so a wrong argument cannot silently clear the
  // property.
  if (!v.IsObject()) rt::Raise(rt::errTypeMismatch);
  const rt::ObjectRef o = v.ToObject();
  if (!o) return nullptr;
  PictureRef p = platform::AsPicture(o);
  if (!p) rt::Raise(rt::errTypeMismatch);
  return p;
}

// A bag value as a picture: as a put takes it, and Empty (a key written
// without a value) is none.
PictureRef BagPicture(const Variant& v) { return v.IsEmpty() ? nullptr : PictureArg(v); }

// The conversions of each kind: to the caller (Out), from a put (In) and from
// a property bag value (Bag).
template <K> struct Conv;
// In and Bag are the same conversion here and for the number and text kinds; they are separate
// functions because pictures need them to differ.
template <> struct Conv<K::Boolean> {
  static Variant Out(Boolean b) { return Variant::FromBoolean(b); }
  static Boolean In(const Variant& v) { return v.ToBoolean(); }
  static Boolean Bag(const Variant& v) { return v.ToBoolean(); }
};
template <> struct Conv<K::Integer> {
  static Variant Out(int16_t n) { return Variant(n); }
  static int16_t In(const Variant& v) { return v.ToInteger(); }
  static int16_t Bag(const Variant& v) { return v.ToInteger(); }
};
template <> struct Conv<K::Long> {
  static Variant Out(int32_t n) { return Variant(n); }
  static int32_t In(const Variant& v) { return v.ToLong(); }
  static int32_t Bag(const Variant& v) { return v.ToLong(); }
};
template <> struct Conv<K::String> {
  static Variant Out(std::string s) { return Variant(std::move(s)); }
  static std::string In(const Variant& v) { return v.ToString(); }
  static std::string Bag(const Variant& v) { return v.ToString(); }
};
// In and Bag differ for Empty: a put of Empty raises a type mismatch, while an Empty bag value
// loads as no picture.
template <> struct Conv<K::Picture> {
  static Variant Out(const PictureRef& p) { return Variant(rt::ObjectRef(p)); }
  static PictureRef In(const Variant& v) { return PictureArg(v); }
  static PictureRef Bag(const Variant& v) { return BagPicture(v); }
};
// There is no Bag conversion, since objects are not loaded from a property bag; Prop has to leave
// out the reader for this kind. In hands the Variant on unconverted, which leaves checking its
// content to the setter.
template <> struct Conv<K::Object> {
  template <class T>
  static Variant Out(const std::shared_ptr<T>& o) { return Variant(rt::ObjectRef(o)); }
  static const Variant& In(const Variant& v) { return v; }
};

// The member pointer is a template argument, so each property gets its own ordinary function with
// a uniform signature. That is what lets getters of different types share one column of a
// constexpr table.
template <K Kind, auto Get>
Variant GetOf(xpPicture& c) { return Conv<Kind>::Out((c.*Get)()); }
template <K Kind, auto Set>
void PutOf(xpPicture& c, const Variant& v) { (c.*Set)(Conv<Kind>::In(v)); }
// A loaded value passes through the same setter as a put, so whatever the setter does on
// assignment also happens while the properties are being read.
template <K Kind, auto Set>
void ReadOf(xpPicture& c, const Variant& v) { (c.*Set)(Conv<Kind>::Bag(v)); }

// A property that can be read and written; persisted when it has a default.
template <K Kind, auto Get, auto Set>
constexpr PropertyRow Prop(std::string_view name, int32_t id, std::string_view type, std::string_view help,
                           Variant (*persistDefault)() = nullptr) {
  const uint16_t kinds = Kind == K::Picture ? kGetSetRef : kGetSet;
  void (*read)(xpPicture&, const Variant&) = nullptr;
  // The test must be made at compile time: naming ReadOf for the Object kind would instantiate a
  // call to Conv<K::Object>::Bag, which does not exist. Such rows keep a null reader.
  if constexpr (Kind != K::Object) read = &ReadOf<Kind, Set>;
  return {{name, id, kinds, type, help}, Kind, &GetOf<Kind, Get>, &PutOf<Kind, Set>, read, persistDefault};
}
template <K Kind, auto Get>
constexpr PropertyRow ReadOnly(std::string_view name, int32_t id, std::string_view type) {
  // The put pointer is null. The row offers only kGet, so Invoke turns a plain put away before it
  // would reach that pointer.
  return {{name, id, kGet, type, ""}, Kind, &GetOf<Kind, Get>, nullptr, nullptr, nullptr};
}
constexpr PropertyRow Method(std::string_view name, int32_t id, std::string_view type, std::string_view help) {
  // All function pointers are null because Invoke recognises K::Method and goes to its switch
  // instead. A new method therefore needs a row here and a case there; with the row alone, calling
  // it raises "not supported".
  return {{name, id, kMethod, type, help}, K::Method, nullptr, nullptr, nullptr, nullptr};
}

// The settings' defaults, as the property bag reads and writes them.
Variant NoPicture() { return Variant(rt::ObjectRef()); }
// The rows store pointers to these functions, not values, so the table can be constexpr while a
// new Variant is built on each call.
Variant NoText() { return Variant(std::string()); }
// Builds the default value True; it takes no argument and is not the test of a Boolean that has
// the same name elsewhere in the namespace.
Variant IsTrue() { return Variant::FromBoolean(True); }
Variant IsFalse() { return Variant::FromBoolean(False); }
Variant Zero16() { return Variant(int16_t{0}); }
Variant Zero32() { return Variant(int32_t{0}); }
// The literal is above the largest int32_t, so it is written unsigned and cast. The bits stay the
// same and the Long reads as -2147483633.
Variant DefBackColor() { return Variant(static_cast<int32_t>(0x8000000Fu)); }
// The first and last colour bytes are equal, so the value names the same colour whether red or
// blue is stored lowest.
Variant DefMaskColor() { return Variant(int32_t{0xFF00FF}); }
// Also the default of rows whose kind is Long, such as BorderStyle. The widths need not match,
// because reading such a row converts the bag value with ToLong.
Variant One16() { return Variant(int16_t{1}); }
Variant DefPlixToolTipDelay() { return Variant(int16_t{5000}); }

using X = xpPicture;

// The single source for dispatch, lookup and the member list: a property added here needs no
// further code in Invoke. For example, a put to MousePointer finds its row by dispatch id, PutOf
// converts the value with ToLong, and SetMousePointer receives it. Names and ids must be unique,
// since both lookups stop at the first match. SpecialEvents gives no default and so is not
// persisted.
constexpr PropertyRow kRows[] = {
    Prop<K::Boolean, &X::GetEnabled, &X::SetEnabled>("Enabled", X::kDispIdEnabled, "Boolean",
                                                     "bestimmt, ob ein Objekt aktiv ist", IsTrue),
    Prop<K::String, &X::GetPlixToolTip, &X::SetPlixToolTip>("PlixToolTip", X::kDispIdPlixToolTip, "String",
                                                            "bestimmt den (mehrzeiligen ToolTipText)", NoText),
    Prop<K::Picture, &X::GetMouseIcon, &X::SetMouseIcon>("MouseIcon", X::kDispIdMouseIcon, "Picture",
                                                         "bestimmt das Symbol der Maus", NoPicture),
    Prop<K::Long, &X::GetMousePointer, &X::SetMousePointer>("MousePointer", X::kDispIdMousePointer,
                                                            "MousePointerConstants",
                                                            "bestimmt das Verhalten des Maussymbols", Zero32),
    Prop<K::Boolean, &X::GetAutoSize, &X::SetAutoSize>("AutoSize", X::kDispIdAutoSize, "Boolean", "", IsFalse),
    Prop<K::Picture, &X::GetPictureDown, &X::SetPictureDown>("PictureDown", X::kDispIdPictureDown, "Picture",
                                                             "bestimmt das Bild, wenn das Objekt gedrückt ist",
                                                             NoPicture),
    Prop<K::Picture, &X::GetPictureDis, &X::SetPictureDis>("PictureDis", X::kDispIdPictureDis, "Picture",
                                                           "bestimmt das Bild, wenn das Objekt deaktiviert ist",
                                                           NoPicture),
    Prop<K::Picture, &X::GetPictureOver, &X::SetPictureOver>(
        "PictureOver", X::kDispIdPictureOver, "Picture",
        "bestimmt das Bild, wenn sich die Maus über dem Objekt befindet", NoPicture),
    Prop<K::Picture, &X::GetPicture, &X::SetPicture>("Picture", X::kDispIdPicture, "Picture", "", NoPicture),
    Prop<K::Object, &X::GetSpecialEvents, &X::SetSpecialEvents>("SpecialEvents", X::kDispIdSpecialEvents, "SpEv",
                                                                "gibt eine Klase zurück"),
    Method("About", X::kDispIdAbout, "", "öffnet das Info-Fenster der Ombrix-Komponenten"),
    Prop<K::Integer, &X::GetOLEDropMode, &X::SetOLEDropMode>(
        "OLEDropMode", X::kDispIdOLEDropMode, "Integer",
        "gibt zurück oder legt fest, ob auf diesem Objekt ein OLE-Objekt abgelegt werden kann und ob dies "
        "automatisch erfolgt oder aus dem Programm heraus gesteuert wird",
        Zero16),
    ReadOnly<K::Long, &X::GethWnd>("hWnd", X::kDispIdhWnd, "Long"),
    Prop<K::Long, &X::GetBackColor, &X::SetBackColor>("BackColor", X::kDispIdBackColor, "OLE_COLOR",
                                                      "bestimmt die Hintergrundfarbe", DefBackColor),
    Prop<K::Long, &X::GetMaskColor, &X::SetMaskColor>("MaskColor", X::kDispIdMaskColor, "OLE_COLOR", "",
                                                      DefMaskColor),
    Prop<K::Long, &X::GetBorderStyle, &X::SetBorderStyle>("BorderStyle", X::kDispIdBorderStyle, "cBorderStyle", "",
                                                          One16),
    Prop<K::Long, &X::GetBackStyle, &X::SetBackStyle>("BackStyle", X::kDispIdBackStyle, "cBackStyle",
                                                      "bestimmt das Hintergrundverhalten eines Objekts", One16),
    Prop<K::Boolean, &X::GetStretch, &X::SetStretch>("Stretch", X::kDispIdStretch, "Boolean",
                                                     "bestimmt, ob sich das Bild den Objektmaßen anpasst", IsFalse),
    Prop<K::Boolean, &X::GetAllPicturesSame, &X::SetAllPicturesSame>(
        "AllPicturesSame", X::kDispIdAllPicturesSame, "Boolean",
        "bestimmt, ob alle Bildereigenschaften den selben Wert wie die Picture-Eigenschaft enthalten "
        "(speicherschonend)",
        IsFalse),
    Prop<K::Long, &X::GetMaskColorMode, &X::SetMaskColorMode>("MaskColorMode", X::kDispIdMaskColorMode,
                                                              "cMaskColorMode", "", One16),
    Method("LoadPNG", X::kDispIdLoadPNG, "Boolean", ""),
    Method("ColorReplace", X::kDispIdColorReplace, "", ""),
    Method("Point", X::kDispIdPoint, "Long", ""),
    Prop<K::Integer, &X::GetPlixToolTipDelay, &X::SetPlixToolTipDelay>(
        "PlixToolTipDelay", X::kDispIdPlixToolTipDelay, "Integer", "", DefPlixToolTipDelay),
    ReadOnly<K::Object, &X::GetMultiMedia>("MultiMedia", X::kDispIdMultiMedia, "MultiMedia"),
    ReadOnly<K::Long, &X::Gethdc>("hdc", X::kDispIdhdc, "Long"),
};

// Copies the member part of each row at compile time into an array of its own, because MemberTable
// has to return contiguous MemberInfo entries and in kRows they are embedded in larger rows. Order
// and length follow kRows, so entry i describes the same member in both.
constexpr auto kMembers = [] {
  std::array<rt::MemberInfo, std::size(kRows)> members{};
  for (size_t i = 0; i < members.size(); ++i) members[i] = kRows[i].member;
  return members;
}();

// Each entry holds name, event id, parameter list as declaration text, and help text. The
// parameter text is empty for the events without arguments: Click, MouseLeave and MouseEnter.
const EventInfo kEvents[] = {
    {"Click", xpPicture::kEventClick, "", "wird ausgelöst, wenn auf das Objekt geklickt wird"},
    {"MouseUp", xpPicture::kEventMouseUp, "Button As Integer, Shift As Integer, X As Single, Y As Single",
     "wird ausgelöst, wenn die Maustaste losgelasen wird"},
    {"MouseMove", xpPicture::kEventMouseMove, "Button As Integer, Shift As Integer, X As Single, Y As Single",
     "wird ausgelöst, wenn sich die Maus über dem Objekt bewegt"},
    {"MouseDown", xpPicture::kEventMouseDown, "Button As Integer, Shift As Integer, X As Single, Y As Single",
     "wird ausgelöst, wenn die Maustaste gedrückt wird"},
    {"MouseLeave", xpPicture::kEventMouseLeave, "", "wird ausgelöst, wenn die Maus das Objekt verlässt"},
    {"MouseEnter", xpPicture::kEventMouseEnter, "", "wird ausgelöst, wenn die Maus das Objekt betritt"},
    {"OLECompleteDrag", xpPicture::kEventOLECompleteDrag, "Effect As Long",
     "wird ausgelöst, nachdem eine manuelle oder automatische Drag/Drop-Operation abgeschlossen oder abgebrochen "
     "wurde."},
    {"OLEDragDrop", xpPicture::kEventOLEDragDrop,
     "Data As DataObject, Effect As Long, Button As Integer, Shift As Integer, X As Single, Y As Single",
     "wird ausgelöst, wenn Daten mit Hilfe einer Drag/Drop-Operation auf dem Steuerelement abgelegt werden, sofern "
     "die OLEDropMode-Eigenschaft auf 'Manuell' festgelegt ist."},
    {"OLEDragOver", xpPicture::kEventOLEDragOver,
     "Data As DataObject, Effect As Long, Button As Integer, Shift As Integer, X As Single, Y As Single, State As "
     "Integer",
     "wird ausgelöst, wenn die Maus während einer Drag/Drop-Operation über das Steuerelement bewegt wird, sofern die "
     "zugehörige OLEDropMode-Eigenschaft auf 'Manuell' festgelegt ist."},
    {"OLEGiveFeedback", xpPicture::kEventOLEGiveFeedback, "Effect As Long, DefaultCursors As Boolean",
     "wird ausgelöst, wenn der Maus-Cursor geändert werden muß."},
    {"OLESetData", xpPicture::kEventOLESetData, "Data As DataObject, DataFormat As Integer",
     "wird ausgelöst, wenn das Ablageziel Daten anfordert, die dem Datenobjekt während des OLEDragStart-Ereignisses "
     "nicht zur Verfügung standen."},
    {"OLEStartDrag", xpPicture::kEventOLEStartDrag, "Data As DataObject, AllowedEffects As Long",
     "wird ausgelöst, wenn eine OLE-Drag/Drop-Operation entweder manuell oder automatisch eingeleitet wird."},
};

// In a property put the new value is the last argument, so it is taken from the back; a put
// without arguments raises an error. The result refers to the argument itself, so it is only good
// while the arguments exist.
const Variant& NewValue(Args a) {
  if (a.empty()) rt::Raise(rt::errWrongArgCount);
  return a.back();
}

}  // namespace

// The rows have static storage, so this span and the row pointers returned by the lookups below
// stay valid while the program runs.
std::span<const PropertyRow> xpPictureRows() { return kRows; }

// Ignores case, so "backcolor" finds BackColor. Callers must handle the null returned for an
// unknown name.
const PropertyRow* FindxpPictureRow(std::string_view name) {
  for (const PropertyRow& r : kRows)
    if (rt::IEquals(r.member.name, name)) return &r;
  return nullptr;
}

const PropertyRow* FindxpPictureRow(int32_t dispid) {
  for (const PropertyRow& r : kRows)
    if (r.member.dispid == dispid) return &r;
  return nullptr;
}

std::span<const rt::MemberInfo> xpPicture::MemberTable() { return kMembers; }

std::span<const EventInfo> xpPicture::EventTable() { return kEvents; }

Variant xpPicture::Invoke(int32_t dispid, uint16_t kind, Args a) {
  const PropertyRow* row = FindxpPictureRow(dispid);
  // An unknown id and a known id used the wrong way give the same error. A put to hWnd ends here,
  // for instance, since its row only allows a get.
  if (!row || (row->member.kinds & kind) == 0) rt::Raise(rt::errNotSupported);
  if (row->kind != PropertyKind::Method) {
    // Arguments passed along with a get are ignored, as no property here is indexed.
    if (kind == rt::DISPATCH_PROPERTYGET) return row->get(*this);
    row->put(*this, NewValue(a));
    return {};
  }
  // Methods check their own argument counts, because the rows carry no parameter information.
  switch (dispid) {
    case kDispIdAbout:
      rt::CheckArgCount(a, 0, 0);
      About();
      return {};
    case kDispIdLoadPNG: {
      rt::CheckArgCount(a, 1, 3);
      // LoadPNG gets local variables because it may change its parameters; the results are copied
      // back to the caller's arguments afterwards.
      std::string file = a[0].ToString();
      // Only the file is required. An omitted alpha or trans counts as True, so a call with just a
      // file name passes True for both.
      Boolean alpha = rt::OptionalArg(a, 1) ? a[1].ToBoolean() : True;
      Boolean trans = rt::OptionalArg(a, 2) ? a[2].ToBoolean() : True;
      const Boolean result = LoadPNG(file, alpha, trans);
      // by reference: what the method left in its parameters goes back
      if (a[0].IsString()) a[0] = Variant(file);
      // Written back only when the caller supplied the argument, so an omitted one stays omitted.
      // The file follows a similar rule: it goes back only if it came in as a string, which keeps
      // an argument of another type from being replaced by its text.
      if (a.size() > 1 && rt::OptionalArg(a, 1)) a[1] = Variant::FromBoolean(alpha);
      if (a.size() > 2 && rt::OptionalArg(a, 2)) a[2] = Variant::FromBoolean(trans);
      return Variant::FromBoolean(result);
    }
    case kDispIdColorReplace:
      rt::CheckArgCount(a, 2, 2);
      ColorReplace(a[0].ToLong(), a[1].ToLong());
      return {};
    case kDispIdPoint:
      rt::CheckArgCount(a, 2, 2);
      // The arguments go on as Variants, unlike those of ColorReplace, which are converted to Long
      // first; any conversion is left to Point.
      return Variant(Point(a[0], a[1]));
  }
  // Reached only by a row of kind Method that has no case above.
  rt::Raise(rt::errNotSupported);
}

// ---- notifications -------------------------------------------------------------

void xpPicture::Notify(std::string_view n, Args a) {
  // Names are compared exactly, including case, and a name that matches no branch is ignored,
  // whereas Invoke raises an error for an unknown id. Handlers that take arguments receive the
  // list unchanged and have to interpret it themselves.
  if (n == "MouseMove") UserControl_MouseMove(a);
  else if (n == "MouseDown") UserControl_MouseDown(a);
  else if (n == "MouseUp") UserControl_MouseUp(a);
  else if (n == "Click") UserControl_Click();
  else if (n == "Resize") UserControl_Resize();
  else if (n == "OLECompleteDrag") UserControl_OLECompleteDrag(a);
  else if (n == "OLEDragDrop") UserControl_OLEDragDrop(a);
  else if (n == "OLEDragOver") UserControl_OLEDragOver(a);
  else if (n == "OLEGiveFeedback") UserControl_OLEGiveFeedback(a);
  else if (n == "OLESetData") UserControl_OLESetData(a);
  else if (n == "OLEStartDrag") UserControl_OLEStartDrag(a);
  else if (n == "Initialize") UserControl_Initialize();
  else if (n == "InitProperties") UserControl_InitProperties();
  else if (n == "ReadProperties" || n == "WriteProperties") {
    // This must come before a[0] is read. With no argument, or an object that is not a property
    // bag, the settings are neither read nor written and no error is raised.
    if (a.empty()) return;
    // The shared pointer keeps the bag alive during the handler, which receives only a reference.
    auto bag = std::dynamic_pointer_cast<platform::PropertyBag>(a[0].ToObject());
    if (!bag) return;
    if (n == "ReadProperties") UserControl_ReadProperties(*bag);
    else UserControl_WriteProperties(*bag);
  } else if (n == "Terminate") UserControl_Terminate();
}

}  // namespace xp
