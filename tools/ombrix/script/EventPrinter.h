#pragma once
// The events of a form's controls as the tool writes them: one line
// "event NAME.Event args..." each, flushed at once, so that a reader sees
// every event when it happens. What a drop brings follows its event as one
// line "data 15 PATH" per file and "data 1 TEXT" for its text.
#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "Script.h"
#include "xpPicture/platform/desktop/DataObject.h"
#include "xpPicture/platform/framework/Framework.h"

namespace ombrix {

inline void PrintData(std::ostream& out, const xp::platform::DataObject& data) {
  using xp::platform::vbCFFiles, xp::platform::vbCFText;
  if (data.GetFormat(vbCFFiles)) {
    const std::string files = data.GetData(vbCFFiles).ToString();
    for (size_t from = 0; from <= files.size();) {
      const size_t nl = std::min(files.find('\n', from), files.size());
      if (nl > from) out << "data " << vbCFFiles << " " << files.substr(from, nl - from) << "\n";
      from = nl + 1;
    }
  }
  if (data.GetFormat(vbCFText))
    out << "data " << vbCFText << " " << script::EscapeLineEnds(data.GetData(vbCFText).ToString()) << "\n";
}

inline xp::platform::Form::EventSink EventPrinter(std::ostream& out) {
  return [&out](xp::platform::Control* c, std::string_view event, xp::rt::Args args) {
    if (!c) return;  // the form's own input is no control's event
    out << "event " << c->Name() << "." << event;
    for (const xp::rt::Variant& a : args) out << " " << script::FormatValue(a);
    out << "\n";
    if (event == "OLEDragDrop" && !args.empty() && args[0].IsObject())
      if (auto data = std::dynamic_pointer_cast<xp::platform::DataObject>(args[0].ToObject())) PrintData(out, *data);
    out.flush();
  };
}

}  // namespace ombrix
