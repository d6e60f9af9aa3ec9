// The MCI interpreter on any text: one command a line, each answered into a
// return buffer of a size the line's first byte chooses; the clock moves on
// between commands, so clips play on their timers into a window. '@' stands
// for the path of a small clip (four frames of 16 x 12).
#include <cstring>
#include <string>

#include "FuzzCommon.h"
#include "tests/common/FakeMciHost.h"
#include "xpPicture/platform/mci/Mci.h"

namespace pf = xp::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string clip = pf::MciQuote(OMBRIX_SOURCE_DIR "/fuzz/clip.avi");
  fuzz::Scratch();
  mediatest::FakeMciHost host;
  host.AddWindow(5, 20, 10, 0x101010);
  host.AddWindow(6, 4, 4, 0x202020);
  std::string text(reinterpret_cast<const char*>(data), size);
  int lines = 0;
  for (size_t at = 0; at < text.size() && lines < 64; ++lines) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string command;
    for (size_t i = at; i < end; ++i) command += text[i] == '@' ? clip : std::string(1, text[i]);
    at = end + 1;
    const uint32_t length = command.empty() ? 0 : static_cast<uint8_t>(command[0]) % 40;
    char buffer[64];
    std::memset(buffer, 0x55, sizeof buffer);
    const pf::MCIERROR rc = pf::mciSendStringA(command, length ? buffer : nullptr, length, 0);
    fuzz::Check(length == 0 || buffer[length] == 0x55, "the answer stays inside its buffer");
    if (rc == 0 && length > 0)
      fuzz::Check(std::memchr(buffer, 0, length) != nullptr, "an answer ends inside its buffer");
    char message[256];
    if (rc != 0) fuzz::Check(pf::mciGetErrorStringA(rc, message, sizeof message), "every error has a text");
    host.Advance(37);
  }
  pf::mciSendStringA("close all", nullptr, 0, 0);
  fuzz::Check(pf::MciOpenDeviceCount() == 0, "close all closes every device");
  host.Advance(1000);
  return 0;
}
