#pragma once
// The images module: GIF reading (giflib) and PNG writing (libpng) in a
// library of their own, libOmbrixPictureImages.so beside libOmbrixPicture,
// loaded the first time a GIF is read or a PNG file written, so that a
// program that does neither never loads those libraries. (The PNG decoder
// is the library's own and needs neither.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "xpPicture/platform/gdiplus/GifImage.h"

namespace xp::platform::images {

// What the GIF reader gives back: the logical screen as the file states it
// (0 when it states none), the frames and the loop count.
struct GifFile {
  int64_t width = 0, height = 0;
  std::vector<gif::Frame> frames;
  std::optional<uint16_t> loopCount;
};

// Raised when the layout below changes: a module of another layout is refused.
inline constexpr uint32_t kModuleVersion = 1;

struct ModuleTable {
  uint32_t version;
  // The frames of a GIF in memory, bounded as gif::Image states: a status of
  // GDI+ (0, 3 too large, 13 not a GIF).
  int32_t (*readGif)(const uint8_t* data, size_t size, bool firstFrameOnly, GifFile& out) noexcept;
  // A picture of w x h pixels 0x00RRGGBB (rows of w, top first) as an 8-bit RGB PNG.
  bool (*encodePng)(const uint32_t* pixels, int32_t w, int32_t h, std::vector<uint8_t>& out) noexcept;
};

inline constexpr const char* kModuleFile = "libOmbrixPictureImages.so";
inline constexpr const char* kModuleEntry = "OmbrixPictureImagesModule";

// The module's table, loaded on the first call; null when the module is
// missing or unusable, after one line on standard error that says why.
const ModuleTable* Module() noexcept;

}  // namespace xp::platform::images
