// SPDX-License-Identifier: MIT
#pragma once
// What the library reported while a command of the tool ran: failures of
// its procedures (reported to the error handler) and message boxes of
// their own (the inflate's tree error). The boxes go to standard error only
// when the user asked for them (--verbose); the tool says the cause itself.
#include <cstdint>
#include <string>
#include <utility>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/MessageBox.h"

namespace ombrix {

class FailureWatch {
 public:
  explicit FailureWatch(bool showBoxes) : start_(xp::FailureCount()) {
    previous_ = xp::platform::SetMessageBoxHandler([this, showBoxes](const xp::platform::MessageBoxRecord& box) {
      if (boxes_++ == 0) first_ = Summary(box.text);
      if (!showBoxes) return int32_t{1};  // IDOK, as the box would have been answered
      return previous_ ? previous_(box) : xp::platform::WriteMessageBoxToStderr(box);
    });
  }
  ~FailureWatch() { xp::platform::SetMessageBoxHandler(std::move(previous_)); }
  FailureWatch(const FailureWatch&) = delete;
  FailureWatch& operator=(const FailureWatch&) = delete;

  // True when anything failed since the watch began.
  bool Failed() const { return boxes_ > 0 || xp::FailureCount() != start_; }
  // The first box in one line: "PROCEDURE: DESCRIPTION" for an error
  // report, else the box's first line; "" when no box was shown.
  const std::string& First() const { return first_; }

 private:
  static std::string Line(const std::string& text, const std::string& label) {
    const size_t at = text.find(label);
    if (at == std::string::npos) return "";
    const size_t from = at + label.size();
    return text.substr(from, text.find_first_of("\r\n", from) - from);
  }
  static std::string Summary(const std::string& text) {
    const std::string description = Line(text, "Error description: ");
    std::string procedure = Line(text, "Line/Procedure: ");
    procedure = procedure.substr(procedure.find('/') + 1);
    if (!description.empty()) return procedure.empty() ? description : procedure + ": " + description;
    return text.substr(0, text.find_first_of("\r\n"));
  }

  uint32_t start_;
  uint32_t boxes_ = 0;
  std::string first_;
  xp::platform::MessageBoxHandler previous_;
};

}  // namespace ombrix
