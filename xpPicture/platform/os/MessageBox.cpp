/*
 * Sends message boxes to one process-wide handler, or to standard error while that is empty; a
 * capture installs itself as the handler and puts the previous one back when destroyed.
 */
#include "xpPicture/platform/os/MessageBox.h"

#include <cstdio>
#include <utility>

namespace xp::platform {
namespace {

// Built on first use, so a box shown during static initialisation finds it ready.
MessageBoxHandler& Handler() {
  static MessageBoxHandler h;
  return h;
}

}  // namespace

int32_t WriteMessageBoxToStderr(const MessageBoxRecord& box) {
  std::fprintf(stderr, "[%s] %s (style %u)\n", box.caption.c_str(), box.text.c_str(), box.style);
  return IDOK;
}

int32_t MessageBoxA(HWND, const std::string& text, const std::string& caption, uint32_t style) {
  const MessageBoxRecord box{text, caption, style};
  // A copy, so that a handler may replace itself while it runs.
  MessageBoxHandler h = Handler();
  return h ? h(box) : WriteMessageBoxToStderr(box);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return std::exchange(Handler(), std::move(handler));
}

MessageBoxCapture::MessageBoxCapture() {
  // The handler keeps this object's address, so nested captures must end in reverse order.
  previous_ = SetMessageBoxHandler([this](const MessageBoxRecord& box) {
    boxes_.push_back(box);
    return IDOK;
  });
}

MessageBoxCapture::~MessageBoxCapture() { SetMessageBoxHandler(std::move(previous_)); }

}  // namespace xp::platform
