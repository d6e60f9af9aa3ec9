// Form files on any bytes: the text parser (what it reads writes back as a
// text that reads the same), and LoadForm with every control made, shown and
// described again: a form that loads saves as a file that loads the same.
#include <string>

#include "FuzzCommon.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

namespace pf = xp::platform;

namespace {

// The file of a form as SaveForm writes it, "" when it cannot be kept.
std::string Saved(pf::Form& form) {
  try {
    return pf::FormText(pf::DescribeForm(form));
  } catch (const pf::FormFileError&) {
    return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  xp::platform::headless::ResetDesktop();
  const std::string text(reinterpret_cast<const char*>(data), size);
  pf::FormFileData parsed;
  try {
    parsed = pf::ParseFormText(text);
  } catch (const pf::FormFileError&) {
    return 0;
  }
  std::string written;
  try {
    written = pf::FormText(parsed);
  } catch (const pf::FormFileError&) {
    return 0;  // a value the text cannot keep
  }
  pf::FormFileData reread;
  try {
    reread = pf::ParseFormText(written);
  } catch (const pf::FormFileError& e) {
    fuzz::Check(false, "what the parser read writes as a text it reads");
  }
  fuzz::Check(pf::FormText(reread) == written, "the written text reads back the same");

  const std::string path = fuzz::WriteScratch("in.frm", data, size);
  if (path.empty()) return 0;
  pf::FormRef form;
  try {
    form = pf::LoadForm(path);
  } catch (const pf::FormFileError&) {
    return 0;  // a control may refuse its settings
  }
  form->Show();
  pf::DoEvents();
  const std::string first = Saved(*form);
  form->Hide();
  form.reset();
  pf::DoEvents();
  if (first.empty()) return 0;
  // What a loaded form saves loads as a form that saves the same file.
  pf::FormRef again;
  try {
    again = pf::BuildForm(pf::ParseFormText(first));
  } catch (const pf::FormFileError&) {
    fuzz::Check(false, "a saved form loads");
  }
  fuzz::Check(Saved(*again) == first, "a saved form loads as the same form");
  return 0;
}
