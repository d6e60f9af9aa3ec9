// ombrix script [--show] FILE|-: runs a script on the headless desktop, or
// with --show on the real one (its `wait` runs the real event loop). Every
// event a control raises is one line "event NAME.Event args..."; message
// boxes and print lines go to standard output as the script runner writes them.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <map>
#include <stdexcept>

#include "Command.h"
#include "EventPrinter.h"
#include "RealDesktop.h"
#include "Script.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/Desktop.h"
#include "xpPicture/platform/Files.h"
#include "xpPicture/platform/FormFile.h"
#include "xpPicture/platform/Framework.h"
#include "xpPicture/platform/Picture.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/util/SpEv.h"

namespace {

namespace pf = xp::platform;
namespace hl = xp::platform::headless;
using xp::rt::ObjectRef;
using xp::rt::Variant;

std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int32_t ButtonKey(const std::string& button) {
  const std::string b = Lower(button);
  if (b == "left") return hl::kLeft;
  if (b == "right") return hl::kRight;
  if (b == "middle") return hl::kMiddle;
  throw std::runtime_error("unknown button '" + button + "' (left, right or middle)");
}

int32_t VirtualKey(const std::string& key) {
  if (const int32_t code = hl::KeyCodeFromName(key)) return code;
  throw std::runtime_error("unknown key '" + key + "'");
}

void MakeParentFolder(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
}

// The script's desktop: one form at a time, the pointer and the clock of the
// headless desktop, or on the real desktop its event loop as the clock. The
// pointer and the keys are the script's on both.
class DesktopHost : public ombrix::script::Host {
 public:
  DesktopHost(std::ostream& out, bool real) : out_(out), real_(real) {
    if (!real_) hl::ResetDesktop();
  }
  ~DesktopHost() override { Close(); }

  void Form(int32_t width, int32_t height) override {
    if (width <= 0 || height <= 0) throw std::runtime_error("a form needs a size of at least 1 x 1");
    Close();
    auto form = std::make_shared<pf::Form>("Form1");
    form->SetClientPixels(width, height);
    Open(form);
  }

  ObjectRef Add(const std::string& className, const std::string& name, int32_t x, int32_t y, int32_t width,
                int32_t height) override {
    if (!form_) throw std::runtime_error("no form: start with 'form WIDTH HEIGHT'");
    if (!pf::IsControlClass(className)) throw std::runtime_error("unknown control class '" + className + "'");
    pf::ControlRef c = form_->AddControl(className, name);
    c->SetPixelBounds(x, y, width, height);
    pf::DoEvents();
    return c;
  }

  ObjectRef Lookup(const std::string& name) override {
    const std::string n = Lower(name);
    if (n == "spev") return xp::SpEv::App();
    if (n == "error") return xp::Error::App();
    if (!form_) return nullptr;
    if (n == "form" || n == "me" || n == Lower(form_->Name())) return form_;
    return form_->Find(name);
  }

  void Move(int32_t x, int32_t y, bool screen) override {
    pf::POINT pt{x, y};
    if (form_ && !screen) pf::ClientToScreen(form_->hWnd(), &pt);
    hl::MovePointer(pt.x, pt.y);
  }

  void Button(const std::string& button, bool down) override {
    const int32_t b = ButtonKey(button);
    if (down) hl::PressButton(b);
    else hl::ReleaseButton(b);
  }

  void Click(const std::string& button) override { hl::ClickButton(ButtonKey(button)); }

  void Key(const std::string& key) override { hl::PressKey(VirtualKey(key)); }

  void Wait(int32_t milliseconds) override {
    if (!real_) hl::Advance(static_cast<uint32_t>(milliseconds));
    else if (milliseconds > 0) ombrix::RunRealDesktop(nullptr, static_cast<uint32_t>(milliseconds));
    else pf::DoEvents();
  }

  void Shot(const std::string& path, bool screen) override {
    if (!form_ && !screen) throw std::runtime_error("no form to take a picture of");
    MakeParentFolder(path);
    if (!pf::SaveScreenshot(screen ? 0 : form_->hWnd(), path)) throw std::runtime_error("cannot write '" + path + "'");
  }

  void Save(const std::string& path) override {
    if (!form_) throw std::runtime_error("no form to save");
    MakeParentFolder(path);
    if (!pf::SaveForm(*form_, path)) throw std::runtime_error("cannot write '" + path + "'");
  }

  void Load(const std::string& path) override {
    pf::FormRef form;
    try {
      form = pf::LoadForm(path);
    } catch (const pf::FormFileError& e) {
      throw std::runtime_error("form file '" + path + "', " + e.what());
    }
    Close();
    Open(form);
  }

  Variant LoadPicture(const std::string& path) override { return Variant(ObjectRef(pf::LoadPicture(path))); }

 private:
  void Open(const pf::FormRef& form) {
    form_ = form;
    form_->SetEventSink(ombrix::EventPrinter(out_));
    form_->Show();
    pf::DoEvents();
  }

  void Close() {
    if (!form_) return;
    form_->SetEventSink(nullptr);
    form_->Hide();
    form_.reset();
    pf::DoEvents();
  }

  std::ostream& out_;
  bool real_;
  pf::FormRef form_;
};

int RunScript(const std::vector<std::string>& all) {
  const ombrix::Arguments args = ombrix::ParseArguments(all, {"--show"}, {});
  const std::vector<std::string>& a = args.operands;
  if (!args.error.empty() || a.size() != 1) return ombrix::UsageError("script", args.error);
  const bool show = !args.options.empty();
  const std::string& path = a[0];
  std::istringstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    std::string text;
    if (const pf::FileFault f = pf::ReadRegularFile(path, text); f != pf::FileFault::kNone) {
      std::fprintf(stderr, "ombrix script: cannot read %s: %s\n", path.c_str(), pf::FileFaultText(f));
      return ombrix::kExitUsage;
    }
    file.str(std::move(text));
    in = &file;
  }
  std::string why;
  if (show && !ombrix::StartRealDesktop(&why)) {
    std::fprintf(stderr, "ombrix script: %s\n", why.c_str());
    return ombrix::kExitUsage;
  }
  // On the real desktop a reader watches the lines as they come: a print
  // before a modal window must not wait in the buffer until it closes.
  if (show) std::cout.setf(std::ios::unitbuf);
  int status = 0;
  {
    DesktopHost host(std::cout, show);
    status = ombrix::script::Run(*in, host, std::cout, std::cerr);
  }
  if (show) ombrix::StopRealDesktop();
  std::cout.flush();
  return status;
}

const ombrix::Command kScript(
    "script",
    "script [--show] [--] FILE|-\n"
    "\n"
    "Runs a script (FILE, or - for standard input) on the headless desktop and\n"
    "prints every event a control raises, every message box and print line.\n"
    "  --show   run its forms in windows on the real desktop; wait runs the event loop\n"
    "Exit status: 0 done; 2 a script error (its line is named), a file that\n"
    "cannot be read, or no display for --show.",
    RunScript);

}  // namespace
