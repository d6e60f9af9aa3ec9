#pragma once
// A small VB-like script language that drives forms on the desktop: one
// statement a line, expressions over the late-bound members of controls and
// of the application objects.
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "xpPicture/platform/runtime/Object.h"

namespace ombrix::script {

// What a script can do to the desktop. The runner knows nothing else of it.
class Host {
 public:
  virtual ~Host() = default;
  virtual void Form(int32_t width, int32_t height) = 0;
  virtual xp::rt::ObjectRef Add(const std::string& className, const std::string& name, int32_t x, int32_t y,
                                int32_t width, int32_t height) = 0;
  // A control of the form or an application object; null when there is none.
  virtual xp::rt::ObjectRef Lookup(const std::string& name) = 0;
  // Form client coordinates, or screen coordinates with `screen`.
  virtual void Move(int32_t x, int32_t y, bool screen) = 0;
  virtual void Button(const std::string& button, bool down) = 0;
  virtual void Click(const std::string& button) = 0;
  virtual void Key(const std::string& key) = 0;
  virtual void Wait(int32_t milliseconds) = 0;
  // The form, or with `screen` the whole screen with every window on it.
  virtual void Shot(const std::string& path, bool screen) = 0;
  virtual void Save(const std::string& path) = 0;
  virtual void Load(const std::string& path) = 0;
  virtual xp::rt::Variant LoadPicture(const std::string& path) = 0;
  // True once the run is to end (a signal asked the desktop to): no further
  // line runs.
  virtual bool Stopped() { return false; }
};

// An error of the script itself or of a statement it ran.
class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int Line() const noexcept { return line_; }

 private:
  int line_;
};

// Writes a value as `print` shows it.
std::string FormatValue(const xp::rt::Variant& v);
// CR LF, CR and LF each as the two characters \n.
std::string EscapeLineEnds(const std::string& s);

// Runs the whole script, or its lines until the host has stopped: `print`
// output, event lines and message boxes go to `out`. Returns 0, or 2 after
// writing the error (with its line) to `err`.
int Run(std::istream& in, Host& host, std::ostream& out, std::ostream& err);

}  // namespace ombrix::script
