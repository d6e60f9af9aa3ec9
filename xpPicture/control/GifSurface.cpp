/*
 * Connects the GIF player to a framework user control in both directions. Framework notifications
 * enter through Notify and become calls on the player; the player reaches its window, size,
 * visibility and timers through the ctlGifSite overrides, most of which forward to the control
 * returned by Surface. The player exists only from "Initialize" on, so that notification has to
 * come first. A static initializer registers the class and its factory with the framework.
 */
#include "xpPicture/control/GifSurface.h"

#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/desktop/Timer.h"
#include "xpPicture/platform/runtime/Checked.h"

namespace xp {

namespace {

// The framework's bag as the player reads and writes it.
class Bag final : public ctlGifBag {
 public:
  explicit Bag(platform::PropertyBag& bag) : bag_(bag) {}
  rt::Variant ReadProperty(const std::string& key, const rt::Variant& defaultValue) override {
    return bag_.ReadProperty(key, defaultValue);
  }
  void WriteProperty(const std::string& key, const rt::Variant& value, const rt::Variant& defaultValue) override {
    bag_.WriteProperty(key, value, defaultValue);
  }

 private:
  // Held by reference, so an adapter must not outlive the bag it wraps; Notify makes one on the
  // stack per call.
  platform::PropertyBag& bag_;
};

// The comma expression runs the registration for its effect during static initialization and then
// yields true; the constant exists only to trigger it.
const bool kRegistered = (platform::RegisterUserControlClass(ctlGifControl::kClassName,
                                                              [] { return std::make_shared<ctlGifControl>(); }),
                          true);

}  // namespace

// Raises "object not set" when no control is attached, so the forwarding overrides below need no
// null test of their own.
platform::UserControl& ctlGifControl::Surface() const {
  if (!Me()) rt::Raise(rt::errObjectNotSet);
  return *Me();
}

void ctlGifControl::Notify(std::string_view n, rt::Args a) {
  if (n == "Initialize") {
    gif_ = std::make_unique<ctlGif>(*this);
    return;
  }
  // Whatever arrives before "Initialize" is dropped here, which lets the branches below use the
  // player unchecked.
  if (!gif_) return;
  if (n == "InitProperties") {
    gif_->UserControl_InitProperties();
  } else if (n == "ReadProperties" || n == "WriteProperties") {
    auto bag = a.empty() ? nullptr : std::dynamic_pointer_cast<platform::PropertyBag>(a[0].ToObject());
    if (!bag) return;
    Bag b(*bag);
    if (n == "ReadProperties") gif_->UserControl_ReadProperties(b);
    else gif_->UserControl_WriteProperties(b);
  } else if (n == "Show") {
    gif_->UserControl_Show();
  } else if (n == "Resize") {
    gif_->UserControl_Resize();
  } else if (n == "MouseDown" && a.size() >= 4) {
    gif_->UserControl_MouseDown(a[0].ToInteger(), a[1].ToInteger(), a[2].ToSingle(), a[3].ToSingle());
  } else if (n == "Terminate") {
    gif_->UserControl_Terminate();
  }
}

platform::HWND ctlGifControl::hWnd() { return Surface().hWnd(); }
platform::HDC ctlGifControl::hDC() { return Surface().hDC(); }
platform::OLE_COLOR ctlGifControl::BackColor() { return Surface().BackColor(); }
int32_t ctlGifControl::Width() { return rt::RoundTo<int32_t>(Surface().SurfaceWidth()); }
int32_t ctlGifControl::Height() { return rt::RoundTo<int32_t>(Surface().SurfaceHeight()); }
void ctlGifControl::SetWidth(int32_t twips) { Surface().SetSurfaceWidth(twips); }
void ctlGifControl::SetHeight(int32_t twips) { Surface().SetSurfaceHeight(twips); }
// The surface measures in pixels and the player works in twips: at 15 twips per pixel, 100 pixels
// give 1500.
int32_t ctlGifControl::ScaleWidth() {
  return rt::Mul<int32_t>(Surface().ScalePixelWidth(), platform::TwipsPerPixelX());
}
int32_t ctlGifControl::ScaleHeight() {
  return rt::Mul<int32_t>(Surface().ScalePixelHeight(), platform::TwipsPerPixelY());
}
int32_t ctlGifControl::TwipsPerPixelX() { return platform::TwipsPerPixelX(); }
int32_t ctlGifControl::TwipsPerPixelY() { return platform::TwipsPerPixelY(); }
bool ctlGifControl::UserMode() { return IsTrue(Surface().AmbientUserMode()); }
Boolean ctlGifControl::ExtenderVisible() { return Surface().Visible(); }
void ctlGifControl::SetExtenderVisible(Boolean visible) { Surface().SetVisible(visible); }
void ctlGifControl::PropertyChanged(const std::string& name) { Surface().PropertyChanged(name); }
void ctlGifControl::KeepDrawing() { Surface().KeepDrawing(); }

uintptr_t ctlGifControl::SetTimer(platform::HWND hwnd, uintptr_t idEvent, uint32_t elapse, TIMERPROC proc) {
  platform::TIMERPROC callback;
  // Without a proc the callback stays empty instead of wrapping a null pointer that would be
  // called on the first tick.
  if (proc) callback = [proc](platform::HWND h, uint32_t m, uintptr_t id, uint32_t t) { proc(h, m, id, t); };
  return platform::SetTimer(hwnd, idEvent, elapse, callback);
}

bool ctlGifControl::KillTimer(platform::HWND hwnd, uintptr_t idEvent) { return platform::KillTimer(hwnd, idEvent); }

}  // namespace xp
