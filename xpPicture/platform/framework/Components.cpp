// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cmath>

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/gdi/Font.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/framework/FrameworkInternal.h"
#include "xpPicture/platform/runtime/Checked.h"

namespace xp::platform {
namespace {
// Implements the timer, picture box, image, label and list box of the framework. Calls by dispatch
// id arrive in InvokeOwn, which converts the arguments and uses the same methods as C++ callers.
// The picture box holds the intricate part: its surface may be unmade (a size and one colour, no
// memory), known to be of one colour (solid_), or shared with a picture handed out by Image. Code
// that draws on the surface first calls MakePixels, then Unshare, and finally Invalidate. The
// windowless image and label paint straight from their properties.
constexpr uint16_t kGet = rt::DISPATCH_PROPERTYGET;
constexpr uint16_t kGetPut = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT;
constexpr uint16_t kPic = rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT | rt::DISPATCH_PROPERTYPUTREF;

using fw::IsPut;
rt::Variant Pic(const PictureRef& p) { return rt::Variant(rt::ObjectRef(p)); }
}  // namespace

// ---- Timer -------------------------------------------------------------------

TimerControl::TimerControl() : Control("Timer") {}
// The timer's callback holds a plain this, so the timer must be gone before the object is.
TimerControl::~TimerControl() {
  if (timerId_) KillTimer(0, timerId_);
}

// Stops the running timer and starts a new one if the control has a container, is enabled and has
// a positive interval. Each call therefore begins the waiting time anew.
void TimerControl::Arm() {
  if (timerId_) {
    KillTimer(0, timerId_);
    timerId_ = 0;
  }
  if (!GetContainer() || !IsTrue(Enabled()) || interval_ <= 0) return;
  timerId_ = SetComponentTimer(static_cast<uint32_t>(interval_), watchesPointer_, [this](HWND, uint32_t, uintptr_t, uint32_t) {
    // Keep the timer alive while its tick runs.
    const auto self = std::static_pointer_cast<TimerControl>(shared_from_this());
    Notify("Timer", {});
  });
}

void TimerControl::SetInterval(int32_t milliseconds) {
  // 0 is allowed and stops the timer, since Arm starts none for it.
  if (milliseconds < 0 || milliseconds > 65535) rt::Raise(rt::errInvalidPropertyValue);
  interval_ = milliseconds;
  Arm();
}

void TimerControl::SetEnabled(Boolean enabled) {
  const bool was = IsTrue(Enabled());
  // The base stores the value first because Arm reads it through Enabled().
  Control::SetEnabled(enabled);
  // Setting True again on a running timer leaves its waiting time alone. With no timer running,
  // Arm is tried even without a change.
  if (was != IsTrue(Enabled()) || !timerId_) Arm();
}

void TimerControl::SetWatchesPointer(bool watches) {
  if (watchesPointer_ == watches) return;
  watchesPointer_ = watches;
  // The flag is handed over when the timer is made, so a running one has to be made again to take
  // it up.
  if (timerId_) Arm();
}

void TimerControl::Unsite() {
  if (timerId_) KillTimer(0, timerId_);
  // Cleared so that neither Arm nor the destructor kills this id a second time.
  timerId_ = 0;
  Control::Unsite();
}

void TimerControl::ReadProperties(const PropertyBag& bag) {
  SetInterval(bag.ReadProperty("Interval", rt::Variant(int32_t{0})).ToLong());
  // Comes after the interval: if the saved value is False, this stops a timer that SetInterval may
  // just have started.
  SetEnabled(bag.ReadProperty("Enabled", rt::Variant::FromBoolean(True)).ToBoolean());
}
void TimerControl::WriteProperties(PropertyBag& bag) {
  bag.WriteProperty("Interval", rt::Variant(interval_), rt::Variant(int32_t{0}));
  bag.WriteProperty("Enabled", rt::Variant::FromBoolean(Enabled()), rt::Variant::FromBoolean(True));
}

std::span<const rt::MemberInfo> TimerControl::OwnMembers() const {
  // Static, so the span returned stays valid after the call.
  static constexpr rt::MemberInfo k[] = {{"Interval", kDispIdInterval, kGetPut, "Long", ""}};
  return k;
}
// Returns false for an id that is not the timer's own. On a put the new value is the last
// argument, which is why args.back() is read.
bool TimerControl::InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) {
  if (dispid != kDispIdInterval) return false;
  if (IsPut(kind))
    SetInterval(args.back().ToLong());
  else
    result = rt::Variant(interval_);
  return true;
}

// ---- PictureBox ----------------------------------------------------------------

namespace {
// The ids count up from 1 in this order, so pbPicture is 6. A name inserted in the middle would
// shift the ids of those after it.
enum : int32_t {
  pbBackColor = 1, pbScaleMode, pbBorderStyle, pbScaleWidth, pbScaleHeight, pbPicture, pbImage, pbHdc, pbCls,
  pbPaintPicture, pbPoint, pbPSet, pbRefresh, pbAutoRedraw
};
}

namespace {
// Boxes of this many pixels or more keep one colour unmade (see MakePixels).
constexpr int64_t kUnmadeFrom = int64_t{1} << 16;
}  // namespace

PictureBox::PictureBox() : Control("PictureBox") {}
PictureBox::~PictureBox() {
  // The context's callbacks hold a plain this, so the context must not outlive the box.
  if (hdc_) DeleteDC(hdc_);
}

// Gives an unmade box its memory, filled with solid_ except for `covered`, which the caller must
// then overwrite completely. On a box that has its pixels it does nothing, so writers can call it
// without asking first.
void PictureBox::MakePixels(const RECT& covered) const {
  if (!unmade_) return;
  unmade_ = false;
  Changing();
  Surface& s = *pixels_;
  const uint32_t pixel = solid_.value_or(0);
  // Cuts the rectangle to the surface: for 300 x 200 pixels, (10, 20) to (400, 50) becomes (10,
  // 20) to (300, 50). The upper limit is clamped from the lower one, so a reversed rectangle ends
  // up empty and the whole surface is filled.
  const int32_t x0 = std::clamp(covered.left, 0, s.width), x1 = std::clamp(covered.right, x0, s.width);
  const int32_t y0 = std::clamp(covered.top, 0, s.height), y1 = std::clamp(covered.bottom, y0, s.height);
  if (x0 == x1 || y0 == y1) {
    s = Surface(s.width, s.height, pixel);
    return;
  }
  // Only what the writer leaves is filled: its pages are touched by the writing.
  s = Surface(s.width, s.height, Surface::kUnfilled);
  // Four strips around the covered part: above, left, right and below. In the example these are
  // 300 x 20, 10 x 30, nothing, and 300 x 150.
  fw::Fill(s, 0, 0, s.width, y0, pixel);
  fw::Fill(s, 0, y0, x0, y1 - y0, pixel);
  fw::Fill(s, x1, y0, s.width - x1, y1 - y0, pixel);
  fw::Fill(s, 0, y1, s.width, s.height - y1, pixel);
}

// Replaces the contents by a size and a colour and gives the memory back. This is the one place
// that sets unmade_. It leaves no picture sharing the surface, and Image makes the pixels before
// it shares them, so an unmade surface is never a shared one.
void PictureBox::KeepUnmade(int32_t width, int32_t height, uint32_t pixel) {
  // Pixels a picture still shares stay its own; a context follows the new ones.
  if (!pixels_ || !shared_.expired()) {
    shared_.reset();
    pixels_ = std::make_shared<Surface>();
    if (hdc_) SetDCSurface(hdc_, pixels_);
  }
  Changing();
  Surface& s = *pixels_;
  // Swapping with an empty vector frees the memory; clear() would keep the capacity.
  PixelVector().swap(s.pixels);
  // Width and height stay valid without pixels, so the scale properties, Point and painting work
  // on an unmade box.
  s.width = std::max(0, width);
  s.height = std::max(0, height);
  solid_ = pixel;
  unmade_ = true;
}

// Hands the surface of an unmade box to a writer that fills `rect` itself, sparing a fill that
// would be overwritten. Null means the writer must go another way: the box has its pixels already,
// has a picture, is no longer in its back colour, or the rectangle is empty or reaches outside.
// `pixel` receives the old colour, which RowsNotWritten needs if the writing does not happen.
SurfaceRef PictureBox::PixelsForRows(const RECT& rect, uint32_t& pixel) {
  if (!pixels_ || !unmade_ || picture_ || !solid_ || *solid_ != PixelFromColorRef(fw::ResolveColor(backColor_)))
    return nullptr;
  const Surface& s = *pixels_;
  if (rect.left < 0 || rect.top < 0 || rect.left >= rect.right || rect.top >= rect.bottom || rect.right > s.width ||
      rect.bottom > s.height)
    return nullptr;
  pixel = *solid_;
  // The rectangle is left unfilled here, so it must be written or given to RowsNotWritten before
  // anyone reads it. No Unshare is needed, as an unmade surface is not shared.
  MakePixels(rect);
  // rows that a watch takes out go back a few at a time
  if (smallPagesForRows_ && !pixels_->pixels.empty())
    SmallPages(pixels_->pixels.data(), pixels_->pixels.data() + pixels_->pixels.size());
  solid_.reset();
  Invalidate();
  return pixels_;
}

void PictureBox::RowsNotWritten(const RECT& rect, uint32_t pixel) {
  if (!pixels_) return;
  Unshare();
  fw::Fill(*pixels_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, pixel);
  // Unshare has cleared solid_, so it is set after the fill. This relies on the caller passing the
  // rectangle and colour from PixelsForRows: the rest of the surface then has that colour already,
  // and the box is of one colour again.
  if (pixel == PixelFromColorRef(fw::ResolveColor(backColor_))) solid_ = pixel;
  Invalidate();
  if (rowsWatch_) rowsWatch_(*pixels_, 0, 0);
}

// Tells the watch which rows from the top of `rect` are finished, as a half-open range, and only
// for a rectangle over the full width. With top 10 and bottom 50, 15 rows give 10 to 25, and 100
// rows give 10 to 50.
void PictureBox::RowsWritten(const RECT& rect, int32_t rows) {
  if (!rowsWatch_ || !pixels_ || rows <= 0 || rect.left != 0 || rect.right != pixels_->width || rect.top < 0 ||
      rect.bottom > pixels_->height)
    return;
  rowsWatch_(*pixels_, rect.top, rect.top + std::min(rows, rect.bottom - rect.top));
}

// Must run before the pixels change or are replaced, so that the watch still gets the old surface.
// The range -1, -1 sets this call apart from a report of finished rows.
void PictureBox::Changing() const {
  ++changes_;
  if (rowsWatch_ && pixels_) rowsWatch_(*pixels_, -1, -1);
}

SurfaceRef PictureBox::BeforeContextUse(const SurfaceUse& use) const {
  // A reader needs every pixel, so it passes an empty rectangle and gets a full fill. A writer's
  // covered part is left out.
  MakePixels(use.write ? use.covered : RECT{0, 0, 0, 0});
  // A surface is returned only when the box moved to a copy and the context has to follow; null
  // means it stays on the one it has.
  return use.write ? UnshareForContext() : nullptr;
}

HDC PictureBox::hDC() {
  // A box without a surface gets one of 0 x 0, so the context has something to stand on.
  if (!pixels_) fw::ResizeKeeping(pixels_, 0, 0, 0);
  if (!hdc_)
    hdc_ = CreateSurfaceDC(
        pixels_, [this](const SurfaceUse& use) { return BeforeContextUse(use); },
        [this](uint32_t& pixel) {
          // Lets the context learn the one colour of an unmade box without making its memory.
          // False means the pixels themselves have to be read.
          if (!unmade_) return false;
          pixel = solid_.value_or(0);
          return true;
        });
  // Whoever asks for the context is about to draw.
  Invalidate();
  return hdc_;
}

void PictureBox::CreateWindowFor(Container& container) {
  const POINT o = container.ScaleOrigin();
  const RECT b = PixelBounds();
  const HWND h = CreateWindowExA(0, "OmbrixWindow", "", WS_CHILD | (IsTrue(Visible()) ? WS_VISIBLE : 0),
                                 o.x + b.left, o.y + b.top, b.right - b.left, b.bottom - b.top,
                                 container.ContainerWindow(), 0, AppInstance(), nullptr);
  SetWindow(h);
  SetWindowProc(h, fw::MakeWindowProc({this, nullptr, nullptr}));
  // A box without any size gets 100 x 100.
  if (PixelWidth() == 0 && PixelHeight() == 0) SetPixelBounds(b.left, b.top, 100, 100);
  // Called as a resize whatever happened above, because a box that already had its size still
  // needs its surface.
  OnBoundsChanged(false, true);
}

void PictureBox::Unsite() {
  if (hdc_) DeleteDC(hdc_);
  // Cleared so that the destructor does not delete it again and a later hDC() makes a new one.
  hdc_ = 0;
  Control::Unsite();
}

// The copying half of copy on write. shared_ refers weakly to the picture from Image; once nobody
// holds that picture, the box may write in place and null is returned. Otherwise the picture keeps
// the old surface and the box goes on with a copy, which the caller must give to the context if
// there is one.
SurfaceRef PictureBox::UnshareForContext() const {
  Changing();
  solid_.reset();  // about to be drawn on
  if (shared_.expired()) return nullptr;
  shared_.reset();
  pixels_ = std::make_shared<Surface>(*pixels_);
  return pixels_;
}

// For the box's own drawing. Without moving the context along, later drawing through it would go
// into the picture's pixels.
void PictureBox::Unshare() const {
  if (UnshareForContext() && hdc_) SetDCSurface(hdc_, pixels_);
}

// Short cut for a shared box that is to become one colour: the old pixels would be overwritten, so
// they are not copied first. 256 x 256 is 65536 pixels and stays unmade, 255 x 256 is 65280 and is
// filled at once. Returns false, with nothing done, when no picture shares the surface.
bool PictureBox::UnshareFilled(uint32_t pixel) {
  if (shared_.expired()) return false;
  Changing();
  if (int64_t{pixels_->width} * pixels_->height >= kUnmadeFrom) {
    KeepUnmade(pixels_->width, pixels_->height, pixel);
    return true;
  }
  shared_.reset();
  pixels_ = std::make_shared<Surface>(pixels_->width, pixels_->height, pixel);
  if (hdc_) SetDCSurface(hdc_, pixels_);
  solid_ = pixel;
  return true;
}

// Takes the cheapest way to one colour: nothing if the box has it already, a fresh surface if a
// picture shares the old one, only a new solid_ if the box is unmade, and a real fill otherwise.
void PictureBox::FillAll(uint32_t pixel) {
  if (!pixels_ || solid_ == pixel || UnshareFilled(pixel)) return;
  Changing();
  if (unmade_) {
    solid_ = pixel;
    return;
  }
  Unshare();
  fw::Fill(*pixels_, 0, 0, pixels_->width, pixels_->height, pixel);
  // Set last, since Unshare clears it.
  solid_ = pixel;
}

void PictureBox::OnBoundsChanged(bool, bool resized) {
  // A mere move leaves the surface alone and only asks for painting.
  if (resized) {
    const uint32_t fill = PixelFromColorRef(fw::ResolveColor(backColor_));
    // Of one colour before and filled with it, or new: of that colour after.
    const bool solid = !pixels_ || (pixels_->pixels.empty() && !unmade_) || solid_ == fill;
    // The border takes its width on both sides, so the surface covers just the area inside it.
    const int32_t border = borderStyle_ ? 2 * fw::kBorderWidth : 0;
    const int32_t w = std::max(0, PixelWidth() - border), h = std::max(0, PixelHeight() - border);
    // A box of one colour that outgrows its memory is made again only when used.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    // A 300 x 300 box (90000 pixels) of one colour stays without memory if it is new, unmade or
    // too large for what it holds. One that shrinks within its memory is resized below instead.
    if (solid && int64_t{w} * h >= kUnmadeFrom && (!pixels_ || unmade_ || n > pixels_->pixels.capacity())) {
      KeepUnmade(w, h, fill);
      Invalidate();
      return;
    }
    // ResizeKeeping works on real pixels, so an unmade box is made first, for example one that
    // shrinks from 300 x 300 to 100 x 100. Unshare follows so that a picture from Image keeps its
    // old size.
    MakePixels();
    Unshare();
    fw::ResizeKeeping(pixels_, w, h, fill);
    // Unshare cleared solid_; as the added area has the same colour, it holds again.
    if (solid) solid_ = fill;
  }
  Invalidate();
}

void PictureBox::SetBackColor(OLE_COLOR color) {
  fw::CheckColor(color);
  backColor_ = color;
  // Fills the whole surface, over earlier drawing and over a picture as well; Cls draws the
  // picture again.
  FillAll(PixelFromColorRef(fw::ResolveColor(color)));
  Invalidate();
}

void PictureBox::SetScaleMode(int16_t mode) {
  if (mode != vbTwips && mode != vbPixels) rt::Raise(rt::errInvalidPropertyValue);
  // Only the conversion of coordinates changes, the pixels stay, so no painting is asked for.
  scaleMode_ = mode;
}

void PictureBox::SetBorderStyle(int16_t style) {
  if (style != 0 && style != 1) rt::Raise(rt::errInvalidPropertyValue);
  borderStyle_ = style;
  // The border changes the room inside, so the surface has to be resized although the box itself
  // keeps its size.
  OnBoundsChanged(false, true);
}

double PictureBox::ScaleWidth() const {
  // Measures the surface, so the border is not included. Before there is a surface the result is
  // 0.
  const int32_t w = pixels_ ? pixels_->width : 0;
  return scaleMode_ == vbTwips ? PixelsToTwipsX(w) : w;
}
double PictureBox::ScaleHeight() const {
  const int32_t h = pixels_ ? pixels_->height : 0;
  return scaleMode_ == vbTwips ? PixelsToTwipsY(h) : h;
}

int32_t PictureBox::ToPixelX(double v) const {
  // Rounds down so that each pixel owns the units from its left edge on: at 15 twips a pixel, 29
  // twips is pixel 1. A value just below 0 becomes -1, outside the box, and not pixel 0.
  return rt::FloorTo<int32_t>(scaleMode_ == vbTwips ? v / TwipsPerPixelX() : v);
}
int32_t PictureBox::ToPixelY(double v) const {
  return rt::FloorTo<int32_t>(scaleMode_ == vbTwips ? v / TwipsPerPixelY() : v);
}

void PictureBox::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  // Draws the new picture at once and wipes what was drawn before; a null picture leaves the plain
  // back colour.
  Cls();
}

PictureRef PictureBox::Image() const {
  if (!pixels_) return nullptr;
  MakePixels();
  // Copy on write: the image is a picture over the box's own pixels, which
  // the box copies before it changes them.
  if (PictureRef shared = shared_.lock()) return shared;
  // Where the box shows exactly its own picture, that picture is the image.
  if (picture_) {
    // The sizes are compared first because std::equal reads as many pixels from the box as the
    // picture has.
    const Surface& own = picture_->Pixels();
    if (own.width == pixels_->width && own.height == pixels_->height && own.pixels.size() == pixels_->pixels.size() &&
        std::equal(own.pixels.begin(), own.pixels.end(), pixels_->pixels.begin()))
      return picture_;
  }
  PictureRef image = PictureSharing(pixels_);
  // A weak reference, so the box does not keep the image alive. When its last holder lets go,
  // shared_ expires and the next change needs no copy.
  shared_ = image;
  return image;
}

bool PictureBox::ShowsOwnPixels(const xp::platform::Picture& picture) const {
  // Compares which surface it is, not what it shows: a picture with equal pixels of its own does
  // not count.
  return picture.SharedPixels() == std::shared_ptr<const Surface>(pixels_);
}

void PictureBox::Cls() {
  if (!pixels_) return;
  // A picture over the box's own pixels covers them all: nothing changes.
  if (picture_ && ShowsOwnPixels(*picture_)) {
    Invalidate();
    return;
  }
  const uint32_t back = PixelFromColorRef(fw::ResolveColor(backColor_));
  if (!picture_) {
    // FillAll may manage without memory, which is why MakePixels comes only after this branch.
    FillAll(back);
    Invalidate();
    return;
  }
  MakePixels();
  Unshare();
  Surface& s = *pixels_;
  // The picture is opaque: only the part it leaves free is filled.
  const int32_t pw = picture_ ? std::min(picture_->PixelWidth(), s.width) : 0;
  const int32_t ph = picture_ ? std::min(picture_->PixelHeight(), s.height) : 0;
  fw::Fill(s, pw, 0, s.width - pw, ph, back);
  fw::Fill(s, 0, ph, s.width, s.height - ph, back);
  if (picture_) fw::DrawPicture(s, *picture_, 0, 0, picture_->PixelWidth(), picture_->PixelHeight());
  Invalidate();
}

void PictureBox::PaintPicture(const PictureRef& picture, double x, double y, std::optional<double> width,
                              std::optional<double> height) {
  if (!picture) rt::Raise(rt::errInvalidCall);
  if (!pixels_) return;
  // Positions round down, sizes round to the nearest: at 15 twips a pixel, 100 twips is position 6
  // but size 7. A size left out is the picture's own in pixels.
  const int32_t px = ToPixelX(x), py = ToPixelY(y);
  const int32_t pw = width ? rt::RoundTo<int32_t>(scaleMode_ == vbTwips ? *width / TwipsPerPixelX() : *width)
                           : picture->PixelWidth();
  const int32_t ph = height ? rt::RoundTo<int32_t>(scaleMode_ == vbTwips ? *height / TwipsPerPixelY() : *height)
                            : picture->PixelHeight();
  // The box's own pixels drawn over themselves at their size change nothing.
  if (ShowsOwnPixels(*picture) && px == 0 && py == 0 && pw == pixels_->width && ph == pixels_->height) {
    Invalidate();
    return;
  }
  MakePixels();
  // If the picture is the box's own image, the box moves to a copy here, and drawing then reads
  // the old surface while writing the new one.
  Unshare();
  fw::DrawPicture(*pixels_, *picture, px, py, pw, ph);
  Invalidate();
}

int32_t PictureBox::Point(double x, double y) const {
  const int32_t px = ToPixelX(x), py = ToPixelY(y);
  // -1 stands for a point outside the box, which no colour can be, because the top byte is masked
  // off below.
  if (!pixels_ || px < 0 || py < 0 || px >= pixels_->width || py >= pixels_->height) return -1;
  // An unmade box answers from its colour, so reading a point does not cost it the memory.
  const uint32_t pixel = unmade_ ? solid_.value_or(0) : pixels_->Row(py)[px];
  return static_cast<int32_t>(ColorRefFromPixel(pixel & 0x00FFFFFFu));
}

void PictureBox::PSet(double x, double y, OLE_COLOR color) {
  const uint32_t pixel = PixelFromColorRef(fw::ResolveColor(color));
  const int32_t px = ToPixelX(x), py = ToPixelY(y);
  // A point outside is ignored without an error and before the surface is made or copied.
  if (!pixels_ || px < 0 || py < 0 || px >= pixels_->width || py >= pixels_->height) return;
  MakePixels();
  Unshare();
  pixels_->Row(py)[px] = pixel;
  Invalidate();
}

void PictureBox::Refresh() {
  Invalidate();
  // Invalidate only marks the window; UpdateWindow paints it now.
  if (hWnd()) UpdateWindow(hWnd());
}

void PictureBox::PaintWindow(Surface& target) {
  const int32_t b = borderStyle_ ? fw::kBorderWidth : 0;
  if (b) fw::DrawBorder(target);
  // An unmade box is painted as a plain fill, so showing it needs no pixels of its own.
  if (pixels_ && unmade_)
    fw::Fill(target, b, b, std::min(pixels_->width, target.width - b), std::min(pixels_->height, target.height - b),
             solid_.value_or(0));
  else if (pixels_)
    fw::CopyInsideBorder(target, *pixels_, b);
}

void PictureBox::ReadProperties(const PropertyBag& bag) {
  // The picture is read last: the back colour fills the whole surface and would cover a picture
  // set before it.
  SetBorderStyle(bag.ReadProperty("BorderStyle", rt::Variant(int16_t{0})).ToInteger());
  SetScaleMode(bag.ReadProperty("ScaleMode", rt::Variant(int16_t{vbTwips})).ToInteger());
  SetBackColor(static_cast<OLE_COLOR>(bag.ReadProperty("BackColor", rt::Variant(int32_t(0x8000000F))).ToLong()));
  SetPicture(AsPicture(bag.ReadProperty("Picture", rt::Variant(rt::ObjectRef()))));
}
void PictureBox::WriteProperties(PropertyBag& bag) {
  // The defaults have to match those in ReadProperties, as a value equal to its default may be
  // left out of the bag.
  bag.WriteProperty("BorderStyle", rt::Variant(borderStyle_), rt::Variant(int16_t{0}));
  bag.WriteProperty("ScaleMode", rt::Variant(scaleMode_), rt::Variant(int16_t{vbTwips}));
  bag.WriteProperty("BackColor", rt::Variant(static_cast<int32_t>(backColor_)), rt::Variant(int32_t(0x8000000F)));
  bag.WriteProperty("Picture", Pic(picture_), rt::Variant(rt::ObjectRef()));
}

std::span<const rt::MemberInfo> PictureBox::OwnMembers() const {
  static constexpr rt::MemberInfo k[] = {
      {"BackColor", pbBackColor, kGetPut, "OLE_COLOR", ""},
      {"ScaleMode", pbScaleMode, kGetPut, "Integer", ""},
      {"BorderStyle", pbBorderStyle, kGetPut, "Integer", ""},
      {"ScaleWidth", pbScaleWidth, kGet, "Single", ""},
      {"ScaleHeight", pbScaleHeight, kGet, "Single", ""},
      {"Picture", pbPicture, kPic, "Picture", ""},
      {"Image", pbImage, kGet, "Picture", ""},
      {"hDC", pbHdc, kGet, "Long", ""},
      {"Cls", pbCls, rt::DISPATCH_METHOD, "", ""},
      {"PaintPicture", pbPaintPicture, rt::DISPATCH_METHOD, "", ""},
      {"Point", pbPoint, rt::DISPATCH_METHOD, "Long", ""},
      {"PSet", pbPSet, rt::DISPATCH_METHOD, "", ""},
      {"Refresh", pbRefresh, rt::DISPATCH_METHOD, "", ""},
      {"AutoRedraw", pbAutoRedraw, kGetPut, "Boolean", ""},
  };
  return k;
}

bool PictureBox::InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) {
  const bool put = IsPut(kind);
  switch (dispid) {
    case pbBackColor:
      if (put) SetBackColor(static_cast<OLE_COLOR>(args.back().ToLong()));
      else result = rt::Variant(static_cast<int32_t>(backColor_));
      return true;
    case pbScaleMode:
      if (put) SetScaleMode(args.back().ToInteger());
      else result = rt::Variant(scaleMode_);
      return true;
    case pbBorderStyle:
      if (put) SetBorderStyle(args.back().ToInteger());
      else result = rt::Variant(borderStyle_);
      return true;
    case pbScaleWidth: result = rt::Variant(static_cast<float>(ScaleWidth())); return true;
    case pbScaleHeight: result = rt::Variant(static_cast<float>(ScaleHeight())); return true;
    case pbPicture:
      if (put) SetPicture(AsPicture(args.back()));
      else result = Pic(picture_);
      return true;
    case pbImage: result = Pic(Image()); return true;
    case pbHdc: result = rt::Variant(static_cast<int32_t>(hDC())); return true;
    case pbCls: Cls(); return true;
    case pbPaintPicture:
      rt::CheckArgCount(args, 3, 5);
      PaintPicture(AsPicture(args[0]), args[1].ToDouble(), args[2].ToDouble(), fw::OptionalDouble(args, 3), fw::OptionalDouble(args, 4));
      return true;
    case pbPoint:
      rt::CheckArgCount(args, 2, 2);
      result = rt::Variant(Point(args[0].ToSingle(), args[1].ToSingle()));
      return true;
    case pbPSet:
      rt::CheckArgCount(args, 3, 3);
      PSet(args[0].ToSingle(), args[1].ToSingle(), static_cast<OLE_COLOR>(args[2].ToLong()));
      return true;
    case pbRefresh: Refresh(); return true;
    // The box always keeps its pixels between paints, so this reads as True, and a put is accepted
    // without effect.
    case pbAutoRedraw:
      if (!put) result = rt::Variant::FromBoolean(True);
      return true;
  }
  return false;
}

// ---- Image -----------------------------------------------------------------------

namespace {
enum : int32_t { imPicture = 1, imStretch, imMousePointer, imMouseIcon };
}

ImageControl::ImageControl() : Control("Image") {}

void ImageControl::SetPicture(PictureRef picture) {
  picture_ = std::move(picture);
  // Without Stretch the control takes the picture's size and keeps its top left corner. Removing
  // the picture leaves the size as it is.
  if (!IsTrue(stretch_) && picture_)
    SetPixelBounds(PixelBounds().left, PixelBounds().top, picture_->PixelWidth(), picture_->PixelHeight());
  Invalidate();
}

void ImageControl::SetStretch(Boolean stretch) {
  stretch_ = ToBoolean(IsTrue(stretch));
  // Turning Stretch off brings the control back to the picture's size, whatever size it was given
  // meanwhile.
  if (!IsTrue(stretch_) && picture_)
    SetPixelBounds(PixelBounds().left, PixelBounds().top, picture_->PixelWidth(), picture_->PixelHeight());
  Invalidate();
}

void ImageControl::PaintWindowless(Surface& target, int32_t x, int32_t y) const {
  if (!picture_) return;
  if (IsTrue(stretch_))
    fw::DrawPicture(target, *picture_, x, y, PixelWidth(), PixelHeight());
  else
    fw::DrawPicture(target, *picture_, x, y, picture_->PixelWidth(), picture_->PixelHeight());
}

void ImageControl::ReadProperties(const PropertyBag& bag) {
  // Read before the picture: with Stretch still False, SetPicture would replace the control's
  // saved size by the picture's.
  SetStretch(bag.ReadProperty("Stretch", rt::Variant::FromBoolean(False)).ToBoolean());
  SetPicture(AsPicture(bag.ReadProperty("Picture", rt::Variant(rt::ObjectRef()))));
}
void ImageControl::WriteProperties(PropertyBag& bag) {
  bag.WriteProperty("Stretch", rt::Variant::FromBoolean(stretch_), rt::Variant::FromBoolean(False));
  bag.WriteProperty("Picture", Pic(picture_), rt::Variant(rt::ObjectRef()));
}

std::span<const rt::MemberInfo> ImageControl::OwnMembers() const {
  static constexpr rt::MemberInfo k[] = {
      {"Picture", imPicture, kPic, "Picture", ""},
      {"Stretch", imStretch, kGetPut, "Boolean", ""},
      {"MousePointer", imMousePointer, kGetPut, "Integer", ""},
      {"MouseIcon", imMouseIcon, kPic, "Picture", ""},
  };
  return k;
}

bool ImageControl::InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) {
  const bool put = IsPut(kind);
  switch (dispid) {
    case imPicture:
      if (put) SetPicture(AsPicture(args.back()));
      else result = Pic(picture_);
      return true;
    case imStretch:
      if (put) SetStretch(args.back().ToBoolean());
      else result = rt::Variant::FromBoolean(stretch_);
      return true;
    case imMousePointer:
      if (put) SetMousePointer(args.back().ToInteger());
      else result = rt::Variant(mousePointer_);
      return true;
    case imMouseIcon:
      if (put) SetMouseIcon(AsPicture(args.back()));
      else result = Pic(mouseIcon_);
      return true;
  }
  return false;
}

// ---- Label -------------------------------------------------------------------------

namespace {
enum : int32_t {
  lbCaption = 1, lbBackStyle, lbBackColor, lbForeColor, lbMousePointer, lbMouseIcon, lbOLEDropMode, lbFontName,
  lbFontSize, lbFontBold, lbAlignment
};
}

Label::Label() : Control("Label") {}

void Label::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  Invalidate();
  // The caption serves as the accessible name while none is given, so a reader has to hear of the
  // change.
  CheckAccessible();
}
void Label::SetBackStyle(int16_t style) {
  // 1 fills the background with the back colour when painting, 0 leaves what lies behind visible.
  if (style != 0 && style != 1) rt::Raise(rt::errInvalidPropertyValue);
  backStyle_ = style;
  Invalidate();
}
void Label::SetBackColor(OLE_COLOR color) {
  fw::CheckColor(color);
  backColor_ = color;
  Invalidate();
}
void Label::SetForeColor(OLE_COLOR color) {
  fw::CheckColor(color);
  foreColor_ = color;
  Invalidate();
}
void Label::SetOLEDropMode(int16_t mode) {
  if (mode != 0 && mode != 1) rt::Raise(rt::errInvalidPropertyValue);
  // Nothing visible depends on it, so no painting is asked for.
  oleDropMode_ = mode;
}

void Label::SetFontName(std::string name) {
  fontName_ = std::move(name);
  Invalidate();
}
void Label::SetFontSize(double points) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused too.
  if (!(points >= 1 && points <= 2160)) rt::Raise(rt::errInvalidPropertyValue);
  fontSize_ = points;
  Invalidate();
}
void Label::SetFontBold(Boolean bold) {
  fontBold_ = ToBoolean(IsTrue(bold));
  Invalidate();
}
void Label::SetAlignment(int16_t alignment) {
  // 0 is left, 1 is right and 2 is centred, as PaintWindowless reads them.
  if (alignment < 0 || alignment > 2) rt::Raise(rt::errInvalidPropertyValue);
  alignment_ = alignment;
  Invalidate();
}

void Label::PaintWindowless(Surface& target, int32_t x, int32_t y) const {
  const int32_t w = PixelWidth(), h = PixelHeight();
  if (backStyle_ == 1) fw::Fill(target, x, y, w, h, PixelFromColorRef(fw::ResolveColor(backColor_)));
  if (caption_.empty()) return;
  FontSpec spec;
  spec.family = fontName_;
  // Points to pixels at 96 pixels an inch: 8 points are 10.67 and become 11.
  spec.pixelSize = std::max(1, static_cast<int32_t>(std::lround(fontSize_ * 96.0 / 72.0)));
  spec.bold = IsTrue(fontBold_);
  const FontRef font = Font::Open(spec);
  if (!font) return;
  const uint32_t color = fw::ResolveColor(foreColor_);
  int32_t top = y;
  for (const std::string& line : font->BreakLines(caption_, w)) {
    const int32_t lw = font->MeasureWidth(line);
    const int32_t left = alignment_ == 1 ? x + w - lw : alignment_ == 2 ? x + (w - lw) / 2 : x;
    font->Draw(target, left, top, line, color, x, y, x + w, y + h);
    top += font->LineHeight();
    // Stops when the next line would start below the label; a line that only partly fits has been
    // drawn.
    if (top >= y + h) break;
  }
}

void Label::ReadProperties(const PropertyBag& bag) {
  SetCaption(bag.ReadProperty("Caption", rt::Variant("")).ToString());
  SetBackStyle(bag.ReadProperty("BackStyle", rt::Variant(int16_t{1})).ToInteger());
  SetBackColor(static_cast<OLE_COLOR>(bag.ReadProperty("BackColor", rt::Variant(int32_t(0x8000000F))).ToLong()));
  SetForeColor(static_cast<OLE_COLOR>(bag.ReadProperty("ForeColor", rt::Variant(int32_t(0x80000012))).ToLong()));
  SetFontName(bag.ReadProperty("FontName", rt::Variant("Tahoma")).ToString());
  SetFontSize(bag.ReadProperty("FontSize", rt::Variant(8.0)).ToDouble());
  SetFontBold(bag.ReadProperty("FontBold", rt::Variant::FromBoolean(False)).ToBoolean());
  SetAlignment(bag.ReadProperty("Alignment", rt::Variant(int16_t{0})).ToInteger());
}
void Label::WriteProperties(PropertyBag& bag) {
  bag.WriteProperty("Caption", rt::Variant(caption_), rt::Variant(""));
  bag.WriteProperty("BackStyle", rt::Variant(backStyle_), rt::Variant(int16_t{1}));
  bag.WriteProperty("BackColor", rt::Variant(static_cast<int32_t>(backColor_)), rt::Variant(int32_t(0x8000000F)));
  bag.WriteProperty("ForeColor", rt::Variant(static_cast<int32_t>(foreColor_)), rt::Variant(int32_t(0x80000012)));
  bag.WriteProperty("FontName", rt::Variant(fontName_), rt::Variant("Tahoma"));
  bag.WriteProperty("FontSize", rt::Variant(fontSize_), rt::Variant(8.0));
  bag.WriteProperty("FontBold", rt::Variant::FromBoolean(fontBold_), rt::Variant::FromBoolean(False));
  bag.WriteProperty("Alignment", rt::Variant(alignment_), rt::Variant(int16_t{0}));
}

std::span<const rt::MemberInfo> Label::OwnMembers() const {
  static constexpr rt::MemberInfo k[] = {
      {"Caption", lbCaption, kGetPut, "String", ""},
      {"BackStyle", lbBackStyle, kGetPut, "Integer", ""},
      {"BackColor", lbBackColor, kGetPut, "OLE_COLOR", ""},
      {"ForeColor", lbForeColor, kGetPut, "OLE_COLOR", ""},
      {"MousePointer", lbMousePointer, kGetPut, "Integer", ""},
      {"MouseIcon", lbMouseIcon, kPic, "Picture", ""},
      {"OLEDropMode", lbOLEDropMode, kGetPut, "Integer", ""},
      {"FontName", lbFontName, kGetPut, "String", ""},
      {"FontSize", lbFontSize, kGetPut, "Single", ""},
      {"FontBold", lbFontBold, kGetPut, "Boolean", ""},
      {"Alignment", lbAlignment, kGetPut, "Integer", ""},
  };
  return k;
}

bool Label::InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) {
  const bool put = IsPut(kind);
  switch (dispid) {
    case lbCaption:
      if (put) SetCaption(args.back().ToString());
      else result = rt::Variant(caption_);
      return true;
    case lbBackStyle:
      if (put) SetBackStyle(args.back().ToInteger());
      else result = rt::Variant(backStyle_);
      return true;
    case lbBackColor:
      if (put) SetBackColor(static_cast<OLE_COLOR>(args.back().ToLong()));
      else result = rt::Variant(static_cast<int32_t>(backColor_));
      return true;
    case lbForeColor:
      if (put) SetForeColor(static_cast<OLE_COLOR>(args.back().ToLong()));
      else result = rt::Variant(static_cast<int32_t>(foreColor_));
      return true;
    case lbMousePointer:
      if (put) SetMousePointer(args.back().ToInteger());
      else result = rt::Variant(mousePointer_);
      return true;
    case lbMouseIcon:
      if (put) SetMouseIcon(AsPicture(args.back()));
      else result = Pic(mouseIcon_);
      return true;
    case lbOLEDropMode:
      if (put) SetOLEDropMode(args.back().ToInteger());
      else result = rt::Variant(oleDropMode_);
      return true;
    case lbFontName:
      if (put) SetFontName(args.back().ToString());
      else result = rt::Variant(fontName_);
      return true;
    case lbFontSize:
      if (put) SetFontSize(args.back().ToDouble());
      else result = rt::Variant(static_cast<float>(fontSize_));
      return true;
    case lbFontBold:
      if (put) SetFontBold(args.back().ToBoolean());
      else result = rt::Variant::FromBoolean(fontBold_);
      return true;
    case lbAlignment:
      if (put) SetAlignment(args.back().ToInteger());
      else result = rt::Variant(alignment_);
      return true;
  }
  return false;
}

// ---- ListBox -----------------------------------------------------------------------

namespace {
enum : int32_t { lsListCount = 1, lsList, lsAddItem, lsRemoveItem, lsClear, lsListIndex };
}

ListBox::ListBox() : Control("ListBox") {}

void ListBox::CreateWindowFor(Container& container) {
  const POINT o = container.ScaleOrigin();
  const RECT b = PixelBounds();
  const HWND h = CreateWindowExA(0, "OmbrixWindow", "", WS_CHILD | (IsTrue(Visible()) ? WS_VISIBLE : 0),
                                 o.x + b.left, o.y + b.top, b.right - b.left, b.bottom - b.top,
                                 container.ContainerWindow(), 0, AppInstance(), nullptr);
  SetWindow(h);
  SetWindowProc(h, fw::MakeWindowProc({this, nullptr, nullptr}));
  // A list without any size gets 120 x 80.
  if (PixelWidth() == 0 && PixelHeight() == 0) SetPixelBounds(b.left, b.top, 120, 80);
}

// The reference points into items_, so it holds only until the list changes.
const std::string& ListBox::List(int32_t index) const {
  if (index < 0 || index >= ListCount()) rt::Raise(rt::errInvalidPropertyIndex);
  return items_[static_cast<size_t>(index)];
}
void ListBox::SetList(int32_t index, std::string text) {
  if (index < 0 || index >= ListCount()) rt::Raise(rt::errInvalidPropertyIndex);
  items_[static_cast<size_t>(index)] = std::move(text);
  Invalidate();
}
void ListBox::AddItem(std::string text, std::optional<int32_t> index) {
  // The index may equal the count, which appends just as leaving it out does.
  if (index && (*index < 0 || *index > ListCount())) rt::Raise(rt::errInvalidCall);
  items_.insert(index ? items_.begin() + *index : items_.end(), std::move(text));
  Invalidate();
}
void ListBox::RemoveItem(int32_t index) {
  if (index < 0 || index >= ListCount()) rt::Raise(rt::errInvalidCall);
  items_.erase(items_.begin() + index);
  // Keeps the selection inside the list: with three items and the last selected, removing it
  // selects item 1. When the list becomes empty the result is -1, no selection.
  if (listIndex_ >= ListCount()) listIndex_ = ListCount() - 1;
  Invalidate();
}
void ListBox::Clear() {
  items_.clear();
  listIndex_ = -1;
  Invalidate();
}
void ListBox::SetListIndex(int32_t index) {
  // -1 is allowed and clears the selection.
  if (index < -1 || index >= ListCount()) rt::Raise(rt::errInvalidPropertyValue);
  listIndex_ = index;
  Invalidate();
}

void ListBox::PaintWindow(Surface& target) {
  fw::Fill(target, 0, 0, target.width, target.height, PixelFromColorRef(fw::ResolveColor(0x80000005)));
  // One line per item inside the 2-pixel border, the selected one highlighted.
  if (const FontRef font = Font::Default()) {
    const int32_t inner = 2, right = target.width - inner, bottom = target.height - inner;
    int32_t top = inner;
    // Painting starts at item 0 and ends with the first row that would begin below the inner area.
    for (int32_t i = 0; i < ListCount() && top < bottom; ++i) {
      const bool selected = i == listIndex_;
      if (selected)
        fw::Fill(target, inner, top, right - inner, std::min(font->LineHeight(), bottom - top),
                 PixelFromColorRef(fw::ResolveColor(0x8000000D)));
      const uint32_t color = fw::ResolveColor(selected ? 0x8000000E : 0x80000008);
      font->Draw(target, inner + 1, top, items_[static_cast<size_t>(i)], color, inner, inner, right, bottom);
      top += font->LineHeight();
    }
  }
  // Drawn last, so it lies on top of the background fill, which covers the whole window.
  fw::DrawBorder(target);
}

void ListBox::ReadProperties(const PropertyBag& bag) {
  items_.clear();
  const int32_t n = bag.ReadProperty("ListCount", rt::Variant(int32_t{0})).ToLong();
  // The texts are stored under List0, List1 and so on, and WriteProperties has to use the same
  // keys.
  for (int32_t i = 0; i < n; ++i) items_.push_back(bag.ReadProperty("List" + std::to_string(i), rt::Variant("")).ToString());
}
void ListBox::WriteProperties(PropertyBag& bag) {
  bag.WriteProperty("ListCount", rt::Variant(ListCount()), rt::Variant(int32_t{0}));
  for (int32_t i = 0; i < ListCount(); ++i) bag.WriteProperty("List" + std::to_string(i), rt::Variant(items_[i]), rt::Variant(""));
}

std::span<const rt::MemberInfo> ListBox::OwnMembers() const {
  static constexpr rt::MemberInfo k[] = {
      {"ListCount", lsListCount, kGet, "Integer", ""},
      {"List", lsList, kGetPut, "String", ""},
      {"AddItem", lsAddItem, rt::DISPATCH_METHOD, "", ""},
      {"RemoveItem", lsRemoveItem, rt::DISPATCH_METHOD, "", ""},
      {"Clear", lsClear, rt::DISPATCH_METHOD, "", ""},
      {"ListIndex", lsListIndex, kGetPut, "Integer", ""},
  };
  return k;
}

bool ListBox::InvokeOwn(int32_t dispid, uint16_t kind, rt::Args args, rt::Variant& result) {
  const bool put = IsPut(kind);
  switch (dispid) {
    case lsListCount: result = rt::Variant(rt::ToInt16(ListCount())); return true;
    case lsList:
      // A put carries the index and the text, a get the index alone.
      if (put) {
        rt::CheckArgCount(args, 2, 2);
        SetList(args[0].ToLong(), args[1].ToString());
      } else {
        rt::CheckArgCount(args, 1, 1);
        result = rt::Variant(List(args[0].ToLong()));
      }
      return true;
    case lsAddItem: {
      rt::CheckArgCount(args, 1, 2);
      // Without the second argument the item goes to the end.
      const rt::Variant* at = rt::OptionalArg(args, 1);
      AddItem(args[0].ToString(), at ? std::optional<int32_t>(at->ToLong()) : std::nullopt);
      return true;
    }
    case lsRemoveItem:
      rt::CheckArgCount(args, 1, 1);
      RemoveItem(args[0].ToLong());
      return true;
    case lsClear: Clear(); return true;
    case lsListIndex:
      if (put) SetListIndex(args.back().ToLong());
      else result = rt::Variant(rt::ToInt16(listIndex_));
      return true;
  }
  return false;
}

}  // namespace xp::platform
