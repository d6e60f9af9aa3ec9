#include <algorithm>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/framework/FrameworkInternal.h"

namespace xp::platform {
namespace {
constexpr const char* kFormClass = "OmbrixForm";

enum : int32_t {
  kName = 1, kCaption, kHwnd, kLeft, kTop, kWidth, kHeight, kVisible, kShow, kHide, kBackColor, kPicture,
  kScaleMode, kMove, kScaleWidth, kScaleHeight
};
constexpr uint16_t kGetPut = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT;
// The kinds column is the gate in Invoke: a request must share a bit with it, so assigning
// ScaleWidth, listed as get alone, raises errNotSupported. A new row also needs a case in Invoke's
// switch.
constexpr rt::MemberInfo kMembers[] = {
    {"Name", kName, rt::DISPATCH_PROPERTYGET, "String", ""},
    {"Caption", kCaption, kGetPut, "String", ""},
    {"hWnd", kHwnd, rt::DISPATCH_PROPERTYGET, "Long", ""},
    {"Left", kLeft, kGetPut, "Single", ""},
    {"Top", kTop, kGetPut, "Single", ""},
    {"Width", kWidth, kGetPut, "Single", ""},
    {"Height", kHeight, kGetPut, "Single", ""},
    {"Visible", kVisible, kGetPut, "Boolean", ""},
    {"Show", kShow, rt::DISPATCH_METHOD, "", ""},
    {"Hide", kHide, rt::DISPATCH_METHOD, "", ""},
    {"BackColor", kBackColor, kGetPut, "OLE_COLOR", ""},
    {"Picture", kPicture, rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUTREF | rt::DISPATCH_PROPERTYPUT,
     "Picture", ""},
    {"ScaleMode", kScaleMode, kGetPut, "Integer", ""},
    {"Move", kMove, rt::DISPATCH_METHOD, "", ""},
    {"ScaleWidth", kScaleWidth, rt::DISPATCH_PROPERTYGET, "Single", ""},
    {"ScaleHeight", kScaleHeight, rt::DISPATCH_PROPERTYGET, "Single", ""},
};

// Walks down through nested user controls, parent before child. A hidden one ends the descent, so
// controls inside it get no notice even if their own Visible is true.
void NotifyShown(Container& c, std::string_view what) {
  for (const auto& ctl : c.Controls())
    if (auto uc = std::dynamic_pointer_cast<UserControl>(ctl)) {
      if (IsTrue(uc->Visible())) {
        uc->Notify(what, {});
        NotifyShown(*uc, what);
      }
    }
}
}  // namespace

Form::Form(std::string name) : name_(std::move(name)), caption_(name_) {
  if (!IsWindowClass(kFormClass)) RegisterWindowClass(kFormClass, DefWindowProcA);
  hwnd_ = CreateWindowExA(0, kFormClass, caption_.c_str(), WS_POPUP, 0, 0, 320, 240, 0, 0, AppInstance(), nullptr);
  SetWindowProc(hwnd_, fw::MakeWindowProc({nullptr, this, this}));
  fw::RegisterFormWindow(hwnd_, this);
}

Form::~Form() {
  if (modal_) Hide();
  RemoveAll();
  fw::RegisterFormWindow(hwnd_, nullptr);
  if (hwnd_) DestroyWindow(hwnd_);
}

void Form::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  SetWindowTextA(hwnd_, caption_);
}

double Form::Left() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return PixelsToTwipsX(r.left);
}
double Form::Top() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  return PixelsToTwipsY(r.top);
}
// The client size can stand for the whole width because a plain WS_POPUP window has no frame; Move
// sets the outer size.
double Form::Width() const { return PixelsToTwipsX(ClientPixelWidth()); }
double Form::Height() const { return PixelsToTwipsY(ClientPixelHeight()); }

int32_t Form::ClientPixelWidth() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return r.right;
}
int32_t Form::ClientPixelHeight() const {
  RECT r{};
  GetClientRect(hwnd_, &r);
  return r.bottom;
}

// Takes twips; an omitted value keeps the window's present pixels without a trip through twips. At
// 96 dpi, 15 twips make a pixel, so a left of 1500 gives x = 100. The checks precede MoveWindow,
// so a refused value leaves the window as it was.
void Form::Move(double left, std::optional<double> top, std::optional<double> width, std::optional<double> height) {
  if ((width && *width < 0) || (height && *height < 0)) rt::Raise(rt::errInvalidPropertyValue);
  RECT r{};
  GetWindowRect(hwnd_, &r);
  const int32_t x = TwipsToPixelsX(left);
  const int32_t y = top ? TwipsToPixelsY(*top) : r.top;
  const int32_t w = width ? TwipsToPixelsX(*width) : r.right - r.left;
  const int32_t h = height ? TwipsToPixelsY(*height) : r.bottom - r.top;
  fw::CheckWindowSize(w, h);
  fw::CheckWindowEdges(x, y, w, h);
  MoveWindow(hwnd_, x, y, w, h, true);
  Invalidate();
}

void Form::SetClientPixels(int32_t width, int32_t height) {
  fw::CheckWindowSize(width, height);
  RECT r{};
  GetWindowRect(hwnd_, &r);
  fw::CheckWindowEdges(r.left, r.top, width, height);
  MoveWindow(hwnd_, r.left, r.top, width, height, true);
  Invalidate();
}

void Form::SetBackColor(OLE_COLOR color) {
  fw::CheckColor(color);
  backColor_ = color;
  Invalidate();
}

void Form::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  Invalidate();
}

Boolean Form::Visible() const { return ToBoolean(IsWindowVisible(hwnd_)); }

void Form::Show() {
  // Read before ShowWindow, so that showing a visible form again raises and focuses it without a
  // second Show notice.
  const bool was = IsWindowVisible(hwnd_);
  ShowWindow(hwnd_, SW_SHOW);
  SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetFocus(hwnd_);
  if (!was) NotifyShown(*this, "Show");
}

void Form::Hide() {
  const bool was = IsWindowVisible(hwnd_);
  ShowWindow(hwnd_, SW_HIDE);
  if (modal_) {
    modal_ = false;
    for (HWND h : disabledByModal_) EnableWindow(h, true);
    for (HWND h : disabledByModal_) fw::CheckFormControls(h);
    disabledByModal_.clear();
  }
  if (was) NotifyShown(*this, "Hide");
}

void Form::ShowModal() {
  if (modal_) return;
  // Input to every other form is refused while this one is open.
  for (HWND h : GetTopLevelWindows())
    if (h != hwnd_ && GetClassNameA(h) == kFormClass && IsWindowEnabled(h)) {
      EnableWindow(h, false);
      disabledByModal_.push_back(h);
      fw::CheckFormControls(h);
    }
  modal_ = true;
  Show();
  const HWND self = hwnd_;
  RunModalLoop(self, [self] { return !IsWindowVisible(self); });
}

// Asks twice, and a nonzero first argument written back by either handler keeps the form open.
// True means hidden, not destroyed: the window lives until the destructor.
bool Form::Close() {
  std::vector<rt::Variant> query{rt::Variant(int16_t{0}), rt::Variant(int16_t{0})};
  Notify("QueryUnload", query);
  if (query[0].ToInteger() != 0) return false;
  std::vector<rt::Variant> unload{rt::Variant(int16_t{0})};
  Notify("Unload", unload);
  if (unload[0].ToInteger() != 0) return false;
  Hide();
  return true;
}

void Form::RaiseEvent(Control* control, std::string_view event, rt::Args args) {
  if (sink_) {
    // The copy keeps the handler alive if it replaces or clears sink_ while it runs.
    EventSink sink = sink_;
    sink(control, event, args);
  }
}

void Form::Invalidate() { InvalidateRect(hwnd_, nullptr, true); }

void Form::PaintWindow(Surface& target) {
  fw::Fill(target, 0, 0, target.width, target.height, PixelFromColorRef(fw::ResolveColor(backColor_)));
  if (picture_) fw::DrawPicture(target, *picture_, 0, 0, picture_->PixelWidth(), picture_->PixelHeight());
  PaintWindowlessParts(target);
}

std::span<const rt::MemberInfo> Form::Members() const { return kMembers; }

rt::Variant Form::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  const rt::MemberInfo* m = FindMember(dispid);
  if (!m || (m->kinds & kind) == 0) rt::Raise(rt::errNotSupported);
  const bool put = fw::IsPut(kind);
  if (put) rt::CheckArgCount(args, 1, 1);
  auto num = [](double v) { return rt::Variant(static_cast<float>(v)); };
  switch (dispid) {
    case kName: return rt::Variant(name_);
    case kCaption:
      if (put) SetCaption(args.back().ToString());
      return put ? rt::Variant() : rt::Variant(caption_);
    case kHwnd: return rt::Variant(static_cast<int32_t>(hwnd_));
    case kLeft:
      if (put) Move(args.back().ToDouble());
      return put ? rt::Variant() : num(Left());
    case kTop:
      if (put) Move(Left(), args.back().ToDouble());
      return put ? rt::Variant() : num(Top());
    case kWidth:
      // Move takes its values by position, so the ones before the width are passed back as they
      // are.
      if (put) Move(Left(), Top(), args.back().ToDouble());
      return put ? rt::Variant() : num(Width());
    case kHeight:
      if (put) Move(Left(), Top(), Width(), args.back().ToDouble());
      return put ? rt::Variant() : num(Height());
    case kVisible:
      if (put) IsTrue(args.back().ToBoolean()) ? Show() : Hide();
      return put ? rt::Variant() : rt::Variant::FromBoolean(Visible());
    case kShow: {
      rt::CheckArgCount(args, 0, 2);
      const rt::Variant* modal = rt::OptionalArg(args, 0);
      // Only 1 opens the form modally; an omitted or different value shows it modeless. A second
      // argument is accepted but not read.
      if (modal && modal->ToInteger() == 1)
        ShowModal();
      else
        Show();
      return {};
    }
    case kHide: Hide(); return {};
    case kBackColor:
      if (put) SetBackColor(static_cast<OLE_COLOR>(args.back().ToLong()));
      return put ? rt::Variant() : rt::Variant(static_cast<int32_t>(backColor_));
    case kPicture:
      if (put) SetPicture(AsPicture(args.back()));
      return put ? rt::Variant() : rt::Variant(rt::ObjectRef(picture_));
    case kScaleMode:
      if (put) SetScaleMode(args.back().ToInteger());
      return put ? rt::Variant() : rt::Variant(ScaleMode());
    case kMove: {
      rt::CheckArgCount(args, 1, 4);
      Move(args[0].ToDouble(), fw::OptionalDouble(args, 1), fw::OptionalDouble(args, 2), fw::OptionalDouble(args, 3));
      return {};
    }
    case kScaleWidth: return num(ToScaleX(ClientPixelWidth()));
    case kScaleHeight: return num(ToScaleY(ClientPixelHeight()));
  }
  rt::Raise(rt::errNotSupported);
}

// By class, as a late-bound host tells its forms.
bool IsForm(const rt::ObjectRef& obj) {
  return obj && (obj->ClassName() == "Form" || obj->ClassName() == "MDIForm");
}

}  // namespace xp::platform
