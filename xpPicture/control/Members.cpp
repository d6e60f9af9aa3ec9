// The automation face of xpPicture: _xpPicture in the order of the
// interface, the events of __xpPicture, and the dispatch to the members.
#include "xpPicture/control/xpPicture.h"

namespace xp {

using platform::PictureRef;
using rt::Args;
using rt::Variant;

namespace {

constexpr uint16_t kGetSet = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT;
constexpr uint16_t kGetSetRef = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUTREF;
constexpr uint16_t kGet = rt::DISPATCH_PROPERTYGET;
constexpr uint16_t kMethod = rt::DISPATCH_METHOD;

const rt::MemberInfo kMembers[] = {
    {"Enabled", xpPicture::kDispIdEnabled, kGetSet, "Boolean", "bestimmt, ob ein Objekt aktiv ist"},
    {"PlixToolTip", xpPicture::kDispIdPlixToolTip, kGetSet, "String", "bestimmt den (mehrzeiligen ToolTipText)"},
    {"MouseIcon", xpPicture::kDispIdMouseIcon, kGetSetRef, "Picture", "bestimmt das Symbol der Maus"},
    {"MousePointer", xpPicture::kDispIdMousePointer, kGetSet, "MousePointerConstants",
     "bestimmt das Verhalten des Maussymbols"},
    {"AutoSize", xpPicture::kDispIdAutoSize, kGetSet, "Boolean", ""},
    {"PictureDown", xpPicture::kDispIdPictureDown, kGetSetRef, "Picture",
     "bestimmt das Bild, wenn das Objekt gedrückt ist"},
    {"PictureDis", xpPicture::kDispIdPictureDis, kGetSetRef, "Picture",
     "bestimmt das Bild, wenn das Objekt deaktiviert ist"},
    {"PictureOver", xpPicture::kDispIdPictureOver, kGetSetRef, "Picture",
     "bestimmt das Bild, wenn sich die Maus über dem Objekt befindet"},
    {"Picture", xpPicture::kDispIdPicture, kGetSetRef, "Picture", ""},
    {"SpecialEvents", xpPicture::kDispIdSpecialEvents, kGetSet, "SpEv", "gibt eine Klase zurück"},
    {"About", xpPicture::kDispIdAbout, kMethod, "", "öffnet das Info-Fenster der Ombrix-Komponenten"},
    {"OLEDropMode", xpPicture::kDispIdOLEDropMode, kGetSet, "Integer",
     "gibt zurück oder legt fest, ob auf diesem Objekt ein OLE-Objekt abgelegt werden kann und ob dies "
     "automatisch erfolgt oder aus dem Programm heraus gesteuert wird"},
    {"hWnd", xpPicture::kDispIdhWnd, kGet, "Long", ""},
    {"BackColor", xpPicture::kDispIdBackColor, kGetSet, "OLE_COLOR", "bestimmt die Hintergrundfarbe"},
    {"MaskColor", xpPicture::kDispIdMaskColor, kGetSet, "OLE_COLOR", ""},
    {"BorderStyle", xpPicture::kDispIdBorderStyle, kGetSet, "cBorderStyle", ""},
    {"BackStyle", xpPicture::kDispIdBackStyle, kGetSet, "cBackStyle", "bestimmt das Hintergrundverhalten eines Objekts"},
    {"Stretch", xpPicture::kDispIdStretch, kGetSet, "Boolean", "bestimmt, ob sich das Bild den Objektmaßen anpasst"},
    {"AllPicturesSame", xpPicture::kDispIdAllPicturesSame, kGetSet, "Boolean",
     "bestimmt, ob alle Bildereigenschaften den selben Wert wie die Picture-Eigenschaft enthalten (speicherschonend)"},
    {"MaskColorMode", xpPicture::kDispIdMaskColorMode, kGetSet, "cMaskColorMode", ""},
    {"LoadPNG", xpPicture::kDispIdLoadPNG, kMethod, "Boolean", ""},
    {"ColorReplace", xpPicture::kDispIdColorReplace, kMethod, "", ""},
    {"Point", xpPicture::kDispIdPoint, kMethod, "Long", ""},
    {"PlixToolTipDelay", xpPicture::kDispIdPlixToolTipDelay, kGetSet, "Integer", ""},
    {"MultiMedia", xpPicture::kDispIdMultiMedia, kGet, "MultiMedia", ""},
    {"hdc", xpPicture::kDispIdhdc, kGet, "Long", ""},
};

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

// A picture argument of a put or put-ref: an object reference or Nothing.
PictureRef PictureArg(const Variant& v) {
  if (!v.IsObject()) rt::Raise(rt::errTypeMismatch);
  const rt::ObjectRef o = v.ToObject();
  if (!o) return nullptr;
  PictureRef p = platform::AsPicture(o);
  if (!p) rt::Raise(rt::errTypeMismatch);
  return p;
}

Variant PictureResult(const PictureRef& p) { return Variant(rt::ObjectRef(p)); }

const Variant& NewValue(Args a) {
  if (a.empty()) rt::Raise(rt::errWrongArgCount);
  return a.back();
}

}  // namespace

std::span<const rt::MemberInfo> xpPicture::MemberTable() { return kMembers; }

std::span<const EventInfo> xpPicture::EventTable() { return kEvents; }

Variant xpPicture::Invoke(int32_t dispid, uint16_t kind, Args a) {
  const rt::MemberInfo* info = FindMember(dispid);
  if (!info || (info->kinds & kind) == 0) rt::Raise(rt::errNotSupported);
  const bool get = kind == rt::DISPATCH_PROPERTYGET || kind == rt::DISPATCH_METHOD;
  switch (dispid) {
    case kDispIdEnabled:
      if (get) return Variant::FromBoolean(GetEnabled());
      SetEnabled(NewValue(a).ToBoolean());
      return {};
    case kDispIdPlixToolTip:
      if (get) return Variant(GetPlixToolTip());
      SetPlixToolTip(NewValue(a).ToString());
      return {};
    case kDispIdMouseIcon:
      if (get) return PictureResult(GetMouseIcon());
      SetMouseIcon(PictureArg(NewValue(a)));
      return {};
    case kDispIdMousePointer:
      if (get) return Variant(GetMousePointer());
      SetMousePointer(NewValue(a).ToLong());
      return {};
    case kDispIdAutoSize:
      if (get) return Variant::FromBoolean(GetAutoSize());
      SetAutoSize(NewValue(a).ToBoolean());
      return {};
    case kDispIdPictureDown:
      if (get) return PictureResult(GetPictureDown());
      SetPictureDown(PictureArg(NewValue(a)));
      return {};
    case kDispIdPictureDis:
      if (get) return PictureResult(GetPictureDis());
      SetPictureDis(PictureArg(NewValue(a)));
      return {};
    case kDispIdPictureOver:
      if (get) return PictureResult(GetPictureOver());
      SetPictureOver(PictureArg(NewValue(a)));
      return {};
    case kDispIdPicture:
      if (get) return PictureResult(GetPicture());
      SetPicture(PictureArg(NewValue(a)));
      return {};
    case kDispIdSpecialEvents:
      if (get) return Variant(GetSpecialEvents());
      SetSpecialEvents(NewValue(a));
      return {};
    case kDispIdAbout:
      rt::CheckArgCount(a, 0, 0);
      About();
      return {};
    case kDispIdOLEDropMode:
      if (get) return Variant(GetOLEDropMode());
      SetOLEDropMode(NewValue(a).ToInteger());
      return {};
    case kDispIdhWnd:
      return Variant(GethWnd());
    case kDispIdBackColor:
      if (get) return Variant(GetBackColor());
      SetBackColor(NewValue(a).ToLong());
      return {};
    case kDispIdMaskColor:
      if (get) return Variant(GetMaskColor());
      SetMaskColor(NewValue(a).ToLong());
      return {};
    case kDispIdBorderStyle:
      if (get) return Variant(GetBorderStyle());
      SetBorderStyle(NewValue(a).ToLong());
      return {};
    case kDispIdBackStyle:
      if (get) return Variant(GetBackStyle());
      SetBackStyle(NewValue(a).ToLong());
      return {};
    case kDispIdStretch:
      if (get) return Variant::FromBoolean(GetStretch());
      SetStretch(NewValue(a).ToBoolean());
      return {};
    case kDispIdAllPicturesSame:
      if (get) return Variant::FromBoolean(GetAllPicturesSame());
      SetAllPicturesSame(NewValue(a).ToBoolean());
      return {};
    case kDispIdMaskColorMode:
      if (get) return Variant(GetMaskColorMode());
      SetMaskColorMode(NewValue(a).ToLong());
      return {};
    case kDispIdLoadPNG: {
      rt::CheckArgCount(a, 1, 3);
      std::string file = a[0].ToString();
      Boolean alpha = rt::OptionalArg(a, 1) ? a[1].ToBoolean() : True;
      Boolean trans = rt::OptionalArg(a, 2) ? a[2].ToBoolean() : True;
      const Boolean result = LoadPNG(file, alpha, trans);
      // by reference: what the method left in its parameters goes back
      if (a[0].IsString()) a[0] = Variant(file);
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
      return Variant(Point(a[0], a[1]));
    case kDispIdPlixToolTipDelay:
      if (get) return Variant(GetPlixToolTipDelay());
      SetPlixToolTipDelay(NewValue(a).ToInteger());
      return {};
    case kDispIdMultiMedia:
      return Variant(rt::ObjectRef(GetMultiMedia()));
    case kDispIdhdc:
      return Variant(Gethdc());
  }
  rt::Raise(rt::errNotSupported);
}

// ---- notifications -------------------------------------------------------------

void xpPicture::Notify(std::string_view n, Args a) {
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
    if (a.empty()) return;
    auto bag = std::dynamic_pointer_cast<platform::PropertyBag>(a[0].ToObject());
    if (!bag) return;
    if (n == "ReadProperties") UserControl_ReadProperties(*bag);
    else UserControl_WriteProperties(*bag);
  } else if (n == "Terminate") UserControl_Terminate();
}

}  // namespace xp
