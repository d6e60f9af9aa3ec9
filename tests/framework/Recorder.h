/*
 * Writes each notification a user control receives into a log as text, so tests can compare whole
 * sequences of events. Notify first deals with the property bags, then adds the entry, then calls
 * the onNotify hook, so an event is already logged if the hook throws. The log belongs to the
 * caller and must outlive the recorder.
 */
#pragma once
// A user control whose code writes down every notification it gets.
#include <memory>
#include <string>
#include <vector>

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/runtime/Variant.h"

namespace desktop_test {

inline std::string ArgText(const xp::rt::Variant& v) {
  if (v.IsObject()) return v.ToObject() ? "obj" : "none";
  return v.ToString();
}

// Arguments "1" and "2" to event "Click" of "uc" give "uc.Click(1,2)"; without arguments the
// brackets are left out.
inline std::string Entry(std::string_view who, std::string_view event, xp::rt::Args args) {
  std::string s = std::string(who) + "." + std::string(event);
  if (!args.empty()) {
    s += "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + ArgText(args[i]);
    s += ")";
  }
  return s;
}

class Recorder : public xp::platform::UserControlCode {
 public:
  explicit Recorder(std::vector<std::string>& log, std::string name = "uc") : log_(log), name_(std::move(name)) {}
  std::string_view ClassName() const override { return "Recorder"; }
  void Notify(std::string_view n, xp::rt::Args args) override {
    if (n == "Initialize") Me()->SetScaleMode(xp::platform::vbPixels);
    if (n == "ReadProperties") {
      auto bag = std::dynamic_pointer_cast<xp::platform::PropertyBag>(args[0].ToObject());
      saved = *bag;
    }
    if (n == "WriteProperties") {
      auto bag = std::dynamic_pointer_cast<xp::platform::PropertyBag>(args[0].ToObject());
      for (const auto& [k, v] : toWrite.Entries()) bag->WriteProperty(k, v);
    }
    if (quiet && (n == "MouseMove")) return;
    // Bag arguments are dropped, as they would only read "obj".
    log_.push_back(Entry(name_, n, (n == "ReadProperties" || n == "WriteProperties") ? xp::rt::Args{} : args));
    if (onNotify) onNotify(n, args);
  }
  xp::platform::PropertyBag toWrite;
  xp::platform::PropertyBag saved;
  bool quiet = false;
  std::function<void(std::string_view, xp::rt::Args)> onNotify;

 private:
  std::vector<std::string>& log_;
  std::string name_;
};

}  // namespace desktop_test
