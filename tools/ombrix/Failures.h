#pragma once
// What the library reported while a command of the tool ran: failures of
// its procedures (reported to the error handler) and message boxes of
// their own (the inflate's tree error). The boxes still show as before.
#include <cstdint>
#include <utility>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/MessageBox.h"

namespace ombrix {

class FailureWatch {
 public:
  FailureWatch() : start_(xp::FailureCount()) {
    previous_ = xp::platform::SetMessageBoxHandler([this](const xp::platform::MessageBoxRecord& box) {
      ++boxes_;
      return previous_ ? previous_(box) : xp::platform::WriteMessageBoxToStderr(box);
    });
  }
  ~FailureWatch() { xp::platform::SetMessageBoxHandler(std::move(previous_)); }
  FailureWatch(const FailureWatch&) = delete;
  FailureWatch& operator=(const FailureWatch&) = delete;

  // True when anything failed since the watch began.
  bool Failed() const { return boxes_ > 0 || xp::FailureCount() != start_; }

 private:
  uint32_t start_;
  uint32_t boxes_ = 0;
  xp::platform::MessageBoxHandler previous_;
};

}  // namespace ombrix
