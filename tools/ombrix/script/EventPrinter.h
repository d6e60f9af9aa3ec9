#pragma once
// The events of a form's controls as the tool writes them: one line
// "event NAME.Event args..." each, flushed at once, so that a reader sees
// every event when it happens.
#include <ostream>

#include "Script.h"
#include "xpPicture/platform/framework/Framework.h"

namespace ombrix {

inline xp::platform::Form::EventSink EventPrinter(std::ostream& out) {
  return [&out](xp::platform::Control* c, std::string_view event, xp::rt::Args args) {
    if (!c) return;  // the form's own input is no control's event
    out << "event " << c->Name() << "." << event;
    for (const xp::rt::Variant& a : args) out << " " << script::FormatValue(a);
    out << std::endl;
  };
}

}  // namespace ombrix
