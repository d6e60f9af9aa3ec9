#pragma once
// Form files: a text format that keeps a form and, per control, its class,
// name, place and property bag in the order the control writes it. Pictures
// are kept inside the file. A file reads back exactly; a damaged file is
// refused with the number of its faulty line, and nothing is changed.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/framework/PropertyBag.h"
#include "xpPicture/platform/os/Files.h"

namespace xp::platform {

class FormFileError : public std::runtime_error {
 public:
  FormFileError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int Line() const noexcept { return line_; }

 private:
  int line_;
};

// What a form file holds, before anything is made from it.
struct FormFileControl {
  std::string className;
  std::string name;
  int16_t index = -1;
  int32_t left = 0, top = 0, width = 0, height = 0;  // pixels in the form
  bool visible = true;
  PropertyBag bag;
  int line = 0;  // where the control begins in the file
};
struct FormFileData {
  std::string name;
  std::string caption;
  int32_t left = 0, top = 0, width = 0, height = 0;  // pixels
  PropertyBag bag;  // the form's own settings (BackColor, Picture, ScaleMode)
  std::vector<FormFileControl> controls;
  int line = 0;  // where the form begins in the file
};

// Text <-> description. ParseFormText raises FormFileError.
std::string FormText(const FormFileData& data);
FormFileData ParseFormText(const std::string& text);

// A form's description (every control's WriteProperties runs) and a new form
// from one (each control is made by its class and gets ReadProperties). An
// unknown class raises FormFileError with the line of its control.
FormFileData DescribeForm(Form& form);
FormRef BuildForm(const FormFileData& data);

// Files: SaveForm writes beside the target and renames, so a failure leaves
// what was there; false when it cannot be written (what went wrong in
// `fault` when it is not null). LoadForm raises FormFileError (line 0 when
// the file cannot be read).
bool SaveForm(Form& form, const std::string& path, FileFault* fault = nullptr);
FormRef LoadForm(const std::string& path);

}  // namespace xp::platform
