// SPDX-License-Identifier: MIT
// Switches the library's messages off, reads the switch back through late
// binding, and shows the message a failure would produce.
#include <cstdio>

#include "xpPicture/errors/Error.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/runtime/CreateObject.h"
#include "xpPicture/platform/runtime/Library.h"

int main() {
  xp::Error::App()->SetSilentError(xp::True);  // no message boxes
  auto err = xp::rt::CreateObject("OmbrixPicture.Error");
  const bool silent = xp::rt::GetProperty(err, "SilentError").ToBoolean() == xp::True;
  const auto v = xp::rt::LibraryVersionInfo();
  std::printf("%s %d.%d.%d silent=%d\n", xp::rt::LibraryFileName().c_str(), v.major, v.minor, v.revision, silent);
  std::printf("%s\n", xp::basError::BuildErrorMessage(53, "File not found", "LoadPNG", 0, "Benutzersteuerelement",
                                                      "xpPicture").c_str());
  return silent ? 0 : 1;
}
