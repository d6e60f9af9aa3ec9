// SPDX-License-Identifier: MIT
#include "xpPicture/media/basAVI.h"

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/mci/Mci.h"

namespace xp::basAVI {

namespace {
constexpr const char* kModule = "basAVI";

platform::MCIERROR Send(const std::string& command) { return platform::mciSendStringA(command, nullptr, 0, 0); }
}  // namespace

Boolean AVI_Open(const std::string& sFile, uint32_t hWnd) {
  Boolean result = False;
  Procedure p("AVI_Open", kKindModule, kModule);
  // There are no short paths here: the path goes in double quotes, so that
  // blanks, quotes or command words inside it stay part of the file name.
  std::string path;
  XP_STEP_R(p, result, path = platform::MciQuote(sFile));
  XP_STEP_R(p, result, result = ToBoolean(Send("open " + path + " type avivideo" + " alias " + kAlias) == 0));
  XP_STEP_R(p, result, Send(std::string("window ") + kAlias + " handle " + std::to_string(hWnd)));
  return result;
}

void AVI_Play() {
  Procedure p("AVI_Play", kKindModule, kModule);
  XP_STEP(p, Send(std::string("play ") + kAlias + " from 0"));
}

void AVI_Stop() {
  Procedure p("AVI_Stop", kKindModule, kModule);
  XP_STEP(p, Send(std::string("close ") + kAlias));
}

void AVI_Close() {
  Procedure p("AVI_Close", kKindModule, kModule);
  XP_STEP(p, Send(std::string("close ") + kAlias));
}

}  // namespace xp::basAVI
