// SPDX-License-Identifier: MIT
#pragma once
// The input file of a command that decodes one.
#include <cstdint>
#include <string>

namespace ombrix {

// Why the decoder made no picture of `path`, in words, found by reading the
// file again: "no such file", "empty file", "not a PNG file", "cut short at
// byte N ...", "damaged chunk NAME ...", "no image data ...", or what the
// file system said (a folder, a device, too large). `errorNumber` is the
// decoder's ErrorNumber, `failure` the first failure the library reported
// on the way ("" when none). Asked only after a failure, so that a good
// file is read once.
std::string WhyNotDecoded(const std::string& path, int32_t errorNumber, const std::string& failure);

// "ombrix COMMAND: PATH: WHY" on standard error.
void SayWhy(const char* command, const std::string& path, const std::string& why);

}  // namespace ombrix
