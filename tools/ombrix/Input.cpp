// SPDX-License-Identifier: MIT
// The tool's account of a file the decoder failed on. The decoder itself
// reads no CRC and keeps only a reason number; the tool walks the chunks
// once more, as the PNG format defines them, to name the first fault.
#include "Input.h"

#include <array>
#include <cstdio>
#include <vector>

#include "xpPicture/platform/os/Files.h"

namespace ombrix {
namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// Table-driven CRC-32, low bit first, with the register starting at all ones and inverted at the
// end, as PNG defines it. The table is built on the first call: each entry is what eight shifts
// make of one byte value.
uint32_t Crc32(const uint8_t* p, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Be32(const uint8_t* p) {
  // Each byte is widened before its shift, since a plain uint8_t becomes a signed int and 137 <<
  // 24 would not fit. Bytes 0, 0, 1, 0 give 256.
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool IsChunkType(const uint8_t* p) {
  for (int i = 0; i < 4; ++i)
    if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= 'a' && p[i] <= 'z'))) return false;
  return true;
}

// The colour types and bit depths an IHDR may combine.
bool HeaderValid(const uint8_t* d) {
  // Reads d[0] to d[12], so the caller must have made sure of 13 data bytes.
  const uint32_t w = Be32(d), h = Be32(d + 4);
  const int depth = d[8], type = d[9];
  auto depthIn = [&](std::initializer_list<int> ok) {
    for (int x : ok)
      if (x == depth) return true;
    return false;
  };
  bool pair = false;
  switch (type) {
    case 0: pair = depthIn({1, 2, 4, 8, 16}); break;
    case 3: pair = depthIn({1, 2, 4, 8}); break;
    case 2:
    case 4:
    case 6: pair = depthIn({8, 16}); break;
    default: break;
  }
  return w >= 1 && h >= 1 && w <= 0x7FFFFFFFu && h <= 0x7FFFFFFFu && pair && d[10] == 0 && d[11] == 0 && d[12] <= 1;
}

std::string At(size_t pos) { return " at byte " + std::to_string(pos); }

}  // namespace

// Checks run from the outside in: reading the file, signature, chunk walk, then what the walk
// noted. The decoder's own number and text are used only when none of these finds a fault.
std::string WhyNotDecoded(const std::string& path, int32_t errorNumber, const std::string& failure) {
  std::vector<uint8_t> f;
  const xp::platform::FileFault fault = xp::platform::ReadRegularFile(path, f);
  if (fault != xp::platform::FileFault::kNone) return xp::platform::FileFaultText(fault);
  if (f.empty()) return "empty file";
  // The size is tested before the byte, so a file holding just 137, 80, 78 is cut short at byte 3,
  // while one with a wrong first byte is not a PNG.
  for (size_t i = 0; i < 8; ++i) {
    if (i == f.size()) return "cut short at byte " + std::to_string(f.size()) + ", inside the PNG signature";
    if (f[i] != kSignature[i]) return "not a PNG file (no PNG signature)";
  }
  // The chunks: the first one damaged or cut short is the cause.
  std::string damaged;  // the first chunk whose CRC does not match
  bool header = false, headerValid = true, palette = false, iend = false;
  int colourType = -1;
  size_t pos = 8;
  while (!iend) {
    // pos never passes the end, because a chunk must fit whole before pos moves on, so this
    // unsigned subtraction cannot wrap.
    if (f.size() - pos < 8)
      return "cut short at byte " + std::to_string(f.size()) + (pos == f.size() ? ", where a chunk (or IEND) should begin"
                                                                              : ", inside a chunk's length and type");
    const uint32_t length = Be32(&f[pos]);
    const uint8_t* type = &f[pos + 4];
    const std::string name(reinterpret_cast<const char*>(type), 4);
    if (!IsChunkType(type)) return "damaged chunk" + At(pos) + " (its type is not four letters)";
    if (length > 0x7FFFFFFFu)
      return "damaged chunk " + name + At(pos) + " (length " + std::to_string(length) + " is over 2^31 - 1)";
    // The 4 is the CRC after the data. This must come before the CRC is read, which would
    // otherwise run past the buffer.
    if (f.size() - pos - 8 < uint64_t{length} + 4)
      return "cut short at byte " + std::to_string(f.size()) + ", inside chunk " + name + At(pos) + " of " +
             std::to_string(length) + " data bytes";
    // The CRC covers type and data but not the length. A mismatch is only remembered, so a cut or
    // a bad type found further on is returned instead.
    if (damaged.empty() && Crc32(type, length + 4) != Be32(type + 4 + length))
      damaged = "damaged chunk " + name + At(pos) + " (its CRC does not match)";
    if (name == "IHDR" && !header) {
      header = true;
      headerValid = length >= 13 && HeaderValid(type + 4);
      if (length >= 13) colourType = type[4 + 9];
    }
    palette |= name == "PLTE";
    iend = name == "IEND";
    // Length, type and CRC take 12 bytes: an IHDR at 8 with 13 data bytes puts the next chunk at
    // 33.
    pos += 12 + size_t{length};
  }
  if (!damaged.empty()) return damaged;
  if (!header) return "damaged chunk IHDR (the file has none)";
  if (!headerValid) return "damaged chunk IHDR (no valid size, colour type, bit depth or method)";
  if (colourType == 3 && !palette) return "damaged chunk PLTE (a palette picture has none)";
  if (errorNumber == 4) return "no image data (no IDAT chunk before IEND)";
  if (!failure.empty()) return "damaged chunk IDAT (the image data does not decode: " + failure + ")";
  return "the decoder did not open it (ErrorNumber " + std::to_string(errorNumber) + ")";
}

void SayWhy(const char* command, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "ombrix %s: %s: %s\n", command, path.c_str(), why.c_str());
}

}  // namespace ombrix
