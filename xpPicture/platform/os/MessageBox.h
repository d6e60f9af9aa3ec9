#pragma once
// The modal message box. Where it goes is the backend's business: the
// headless desktop writes it to standard error and answers OK at once.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace xp::platform {

using HWND = uint32_t;

inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_ICONSTOP = 0x10;
inline constexpr int32_t IDOK = 1;

struct MessageBoxRecord {
  std::string text;
  std::string caption;
  uint32_t style;
};

int32_t MessageBoxA(HWND owner, const std::string& text, const std::string& caption, uint32_t style);

using MessageBoxHandler = std::function<int32_t(const MessageBoxRecord&)>;
// The default handler: the box on standard error, answered OK.
int32_t WriteMessageBoxToStderr(const MessageBoxRecord& box);
// Installs the handler that shows boxes; returns the previous one. An empty
// handler restores the default (standard error, answered OK).
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Records every box shown while it lives, instead of writing it out.
class MessageBoxCapture {
 public:
  MessageBoxCapture();
  ~MessageBoxCapture();
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;
  const std::vector<MessageBoxRecord>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  std::vector<MessageBoxRecord> boxes_;
  MessageBoxHandler previous_;
};

}  // namespace xp::platform
