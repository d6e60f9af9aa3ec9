#pragma once
// Image files of the platform: BMP read and write, PNG write (screenshots).
// Reading PNG is the decoder's own business and never done here.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/gdi/Surface.h"

namespace xp::platform {

// A BMP file (BITMAPINFOHEADER or a later header, BI_RGB, 1/4/8/24/32 bits).
// False, with `out` untouched, for anything else or a damaged file.
bool ReadBmp(std::span<const uint8_t> bytes, Surface& out);
// A 24-bit bottom-up BMP file of the pixels.
std::vector<uint8_t> EncodeBmp24(const Surface& pixels);
// An 8-bit RGB PNG through libpng.
bool EncodePng(const Surface& pixels, std::vector<uint8_t>& out);
// The writers below give what went wrong in `fault` when it is not null
// (kOther when the picture itself could not be encoded).
// The same file written straight from the pixel rows, without the whole file in memory.
bool WriteBmp24(const Surface& pixels, const std::string& path, FileFault* fault = nullptr);
// Writes beside the target and renames, so a failure leaves no half file;
// only a regular file is replaced (see Files.h).
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush,
                         FileFault* fault = nullptr);
bool WritePng(const Surface& pixels, const std::string& path, FileFault* fault = nullptr);

}  // namespace xp::platform
