// BMP on any bytes: ReadBmp, LoadPicture of the same file, and a picture
// that was read writes as a 24-bit BMP that reads back with the same pixels.
#include <vector>

#include "FuzzCommon.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/runtime/Errors.h"

namespace pf = xp::platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  // The one known pixel is copied before the read, so a refusal that still changed the width or
  // the pixels shows up in the comparison.
  pf::Surface read(1, 1, 0xABCDEF);
  const pf::Surface before = read;
  const bool ok = pf::ReadBmp({data, size}, read);
  if (!ok) {
    fuzz::Check(read.width == before.width && read.pixels == before.pixels, "a refused file leaves the pixels");
  } else {
    // Both factors are widened before they are multiplied, so where size_t has 64 bits a 65536 x
    // 65536 picture cannot wrap to 0.
    fuzz::Check(read.width > 0 && read.height > 0 &&
                    read.pixels.size() == static_cast<size_t>(read.width) * static_cast<size_t>(read.height),
                "a read picture has its pixels");
    const std::vector<uint8_t> again = pf::EncodeBmp24(read);
    pf::Surface back;
    fuzz::Check(pf::ReadBmp(again, back), "a written BMP reads");
    fuzz::Check(back.width == read.width && back.height == read.height, "the same size");
    // Only the low 24 bits are compared, as a 24-bit file has no room for a fourth byte:
    // 0xFF3366CC and 0x003366CC count as equal.
    for (size_t i = 0; i < read.pixels.size(); ++i)
      fuzz::Check((back.pixels[i] & 0xFFFFFF) == (read.pixels[i] & 0xFFFFFF), "the same pixels");
  }
  const std::string path = fuzz::WriteScratch("in.bmp", data, size);
  if (path.empty()) return 0;
  try {
    pf::PictureRef p = pf::LoadPicture(path);
    if (ok) fuzz::Check(p && p->Pixels().pixels == read.pixels, "LoadPicture reads a BMP as ReadBmp does");
  } catch (const xp::rt::RuntimeError&) {
    // The size test comes before data[0] and data[1], so input shorter than two bytes is never
    // indexed.
    fuzz::Check(!ok || size < 2 || data[0] != 'B' || data[1] != 'M', "LoadPicture refuses only what ReadBmp refuses");
  }
  return 0;
}
