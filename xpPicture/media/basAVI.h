// SPDX-License-Identifier: MIT
#pragma once
// basAVI: an AVI clip in a window through MCI text commands, under the one
// alias "myAVI" of the process.
#include <cstdint>
#include <string>

#include "xpPicture/platform/runtime/Boolean.h"

namespace xp::basAVI {

inline constexpr const char* kAlias = "myAVI";

// Opens the clip and shows it in the window. True when the clip was opened;
// MCI failures are not errors and show no message.
Boolean AVI_Open(const std::string& sFile, uint32_t hWnd);
void AVI_Play();
void AVI_Stop();
void AVI_Close();

}  // namespace xp::basAVI
