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

namespace xp::platform::images {

// One frame of a GIF as the file has it.
struct GifFrame {
  int32_t left = 0, top = 0, width = 0, height = 0;
  int32_t disposal = 0;     // 0/1 keep, 2 clear to transparent, 3 restore previous
  int32_t transparent = -1; // palette index, -1 for none
  int32_t delay = 0;        // hundredths of a second
  std::vector<uint32_t> palette;  // 256 entries, 0xFFRRGGBB
  std::vector<uint8_t> indices;   // width * height, rows top-down (interlace undone)
};

// Limits that keep a hostile header from asking for absurd memory: the
// canvas (the logical screen) and each frame at most 8192 x 8192 pixels,
// all frames together 2^30 pixels. Past them the status is 3.
inline constexpr int64_t kMaxGifCanvasPixels = int64_t{1} << 26;
inline constexpr int64_t kMaxGifIndexBytes = int64_t{1} << 30;

// What the GIF reader gives back: the logical screen as the file states it
// (0 when it states none), the frames and the loop count.
struct GifFile {
  int64_t width = 0, height = 0;
  std::vector<GifFrame> frames;
  std::optional<uint16_t> loopCount;
};

// Raised when the layout below changes: a module of another layout is refused.
inline constexpr uint32_t kModuleVersion = 1;

struct ModuleTable {
  uint32_t version;
  // The frames of a GIF in memory, within the limits above: a status of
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
