/*
 * Carries out the commands of a script on one form at a time, either on the headless desktop or,
 * when a wait function was given, on the real one. Form and Load both replace the current form
 * through Close and then Open, which attach and detach the printer that writes events to the
 * output stream. Pointer, button and key commands go to the headless input functions in both
 * modes. Commands that cannot be done throw std::runtime_error with a text meant for the script's
 * user.
 */
#include "DesktopHost.h"

#include "EventPrinter.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>

#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/platform/runtime/Text.h"
#include "xpPicture/util/SpEv.h"

namespace ombrix::script {
namespace {

namespace pf = xp::platform;
namespace hl = xp::platform::headless;

using xp::rt::Lower;

int32_t ButtonKey(const std::string& button) {
  const std::string b = Lower(button);
  if (b == "left") return hl::kLeft;
  if (b == "right") return hl::kRight;
  if (b == "middle") return hl::kMiddle;
  throw std::runtime_error("unknown button '" + button + "' (left, right or middle)");
}

int32_t VirtualKey(const std::string& key) {
  // A code of 0 is taken to mean that the name is unknown.
  if (const int32_t code = hl::KeyCodeFromName(key)) return code;
  throw std::runtime_error("unknown key '" + key + "'");
}

void MakeParentFolder(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  // Failure is ignored on purpose here: the write that follows fails by itself and reports the
  // cause. A bare file name has no parent, so nothing is created.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

}  // namespace

using xp::rt::ObjectRef;
using xp::rt::Variant;

DesktopHost::DesktopHost(std::ostream& out, std::function<void(uint32_t)> realWait, std::function<bool()> stopped)
    : out_(out), realWait_(std::move(realWait)), stopped_(std::move(stopped)) {
  // The test reads the member, since the parameter has been moved from. Without a wait function
  // the host is headless and starts from a reset desktop.
  if (!realWait_) hl::ResetDesktop();
}
DesktopHost::~DesktopHost() { Close(); }

void DesktopHost::Form(int32_t width, int32_t height) {
  // Checked before Close, so a bad size leaves the current form open.
  if (width <= 0 || height <= 0) throw std::runtime_error("a form needs a size of at least 1 x 1");
  Close();
  auto form = std::make_shared<pf::Form>("Form1");
  form->SetClientPixels(width, height);
  Open(form);
}

ObjectRef DesktopHost::Add(const std::string& className, const std::string& name, int32_t x, int32_t y,
                           int32_t width, int32_t height) {
  if (!form_) throw std::runtime_error("no form: start with 'form WIDTH HEIGHT'");
  if (!pf::IsControlClass(className)) throw std::runtime_error("unknown control class '" + className + "'");
  pf::ControlRef c = form_->AddControl(className, name);
  c->SetPixelBounds(x, y, width, height);
  pf::DoEvents();
  return c;
}

ObjectRef DesktopHost::Lookup(const std::string& name) {
  const std::string n = Lower(name);
  // These two names work without a form and win over controls, so a control called "error" cannot
  // be reached by name.
  if (n == "spev") return xp::SpEv::App();
  if (n == "error") return xp::Error::App();
  if (!form_) return nullptr;
  if (n == "form" || n == "me" || n == Lower(form_->Name())) return form_;
  return form_->Find(name);
}

void DesktopHost::Move(int32_t x, int32_t y, bool screen) {
  pf::POINT pt{x, y};
  // Coordinates count from the form's client area unless screen is set or there is no form. With
  // the client area at (100, 50), a move to (10, 20) goes to (110, 70).
  if (form_ && !screen) pf::ClientToScreen(form_->hWnd(), &pt);
  hl::MovePointer(pt.x, pt.y);
}

void DesktopHost::Button(const std::string& button, bool down) {
  const int32_t b = ButtonKey(button);
  if (down) hl::PressButton(b);
  else hl::ReleaseButton(b);
}

void DesktopHost::Click(const std::string& button) { hl::ClickButton(ButtonKey(button)); }

void DesktopHost::Key(const std::string& key) { hl::PressKey(VirtualKey(key)); }

void DesktopHost::Wait(int32_t milliseconds) {
  if (!realWait_) hl::Advance(static_cast<uint32_t>(milliseconds));
  else if (milliseconds > 0) realWait_(static_cast<uint32_t>(milliseconds));
  else pf::DoEvents();
}

void DesktopHost::Shot(const std::string& path, bool screen) {
  if (!form_ && !screen) throw std::runtime_error("no form to take a picture of");
  MakeParentFolder(path);
  pf::FileFault fault = pf::FileFault::kNone;
  // The form is used just when screen is false, and the check above has then made sure that there
  // is one.
  if (!pf::SaveScreenshot(screen ? 0 : form_->hWnd(), path, &fault))
    throw std::runtime_error("cannot write '" + path + "': " + pf::FileFaultText(fault));
}

void DesktopHost::Save(const std::string& path) {
  if (!form_) throw std::runtime_error("no form to save");
  MakeParentFolder(path);
  pf::FileFault fault = pf::FileFault::kNone;
  if (!pf::SaveForm(*form_, path, &fault))
    throw std::runtime_error("cannot write '" + path + "': " + pf::FileFaultText(fault));
}

void DesktopHost::Load(const std::string& path) {
  pf::FormRef form;
  try {
    // The new form is loaded before the old one is closed, so a file that cannot be read leaves
    // the current form as it was.
    form = pf::LoadForm(path);
  } catch (const pf::FormFileError& e) {
    throw std::runtime_error("form file '" + path + "', " + e.what());
  }
  Close();
  Open(form);
}

Variant DesktopHost::LoadPicture(const std::string& path) { return Variant(ObjectRef(pf::LoadPicture(path))); }

void DesktopHost::Open(const pf::FormRef& form) {
  form_ = form;
  // The sink is set before Show so that events raised while the form appears are printed too.
  // Callers must Close first, as form_ is simply overwritten.
  form_->SetEventSink(EventPrinter(out_));
  form_->Show();
  pf::DoEvents();
}

void DesktopHost::Close() {
  // Closing twice is harmless, which the destructor relies on.
  if (!form_) return;
  // The sink goes first, so hiding the form prints no events.
  form_->SetEventSink(nullptr);
  form_->Hide();
  form_.reset();
  pf::DoEvents();
}

}  // namespace ombrix::script
