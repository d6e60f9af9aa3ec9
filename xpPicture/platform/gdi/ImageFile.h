// SPDX-License-Identifier: MIT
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
// The same file written as the picture's rows become final, in any order:
// Open with the picture's size, Rows for rows [top, bottom) of `pixels`
// (each packed and written at its place; the file holds the bottom row
// first), Commit once every row was given. Nothing is in place before the
// Commit: a fault, or no Commit, leaves no file.
class Bmp24Writer {
 public:
  FileFault Open(const std::string& path, int32_t width, int32_t height);
  FileFault Rows(const Surface& pixels, int32_t top, int32_t bottom);
  FileFault Commit() { return file_.Commit(); }

 private:
  ReplacementFile file_;
  int32_t width_ = 0, height_ = 0, perBand_ = 1;
  size_t stride_ = 0;
  std::vector<uint8_t> band_;
};
// Writes beside the target and renames, so a failure leaves no half file;
// only a regular file is replaced (see Files.h).
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush,
                         FileFault* fault = nullptr);
bool WritePng(const Surface& pixels, const std::string& path, FileFault* fault = nullptr);

}  // namespace xp::platform
