// SPDX-License-Identifier: MIT
#pragma once
// The images module: GIF reading (giflib) and PNG writing (libpng) in a
// library of their own, libOmbrixPictureImages.so in libOmbrixPicture's private folder,
// loaded the first time a GIF is read or a PNG file written, so that a
// program that does neither never loads those libraries. (The PNG decoder
// is the library's own and needs neither.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gif_lib.h>

namespace xp::platform::images {

// Raised when the layout below changes: a module of another layout is refused.
inline constexpr uint32_t kModuleVersion = 3;

// Where an encoder's bytes go, in order; false stops the encoding.
using ByteSink = bool (*)(void* context, const uint8_t* bytes, size_t n) noexcept;

struct ModuleTable {
  uint32_t version;
  // giflib's reading functions, as gif_lib.h declares them.
  GifFileType* (*dGifOpen)(void* userData, InputFunc read, int* error);
  int (*dGifCloseFile)(GifFileType* gif, int* error);
  int (*dGifGetRecordType)(GifFileType* gif, GifRecordType* type);
  int (*dGifGetImageDesc)(GifFileType* gif);
  int (*dGifGetLine)(GifFileType* gif, GifPixelType* line, int length);
  int (*dGifGetExtension)(GifFileType* gif, int* code, GifByteType** extension);
  int (*dGifGetExtensionNext)(GifFileType* gif, GifByteType** extension);
  // A picture of w x h pixels 0x00RRGGBB (rows of w, top first) as an 8-bit
  // RGB PNG, its bytes given to `sink` as they are made; false when the
  // sink stopped it or libpng failed.
  bool (*encodePng)(const uint32_t* pixels, int32_t w, int32_t h, ByteSink sink, void* context) noexcept;
  void (*gifFreeSavedImages)(GifFileType* gif);
};

inline constexpr const char* kModuleFile = "libOmbrixPictureImages.so";
inline constexpr const char* kModuleEntry = "OmbrixPictureImagesModule";

// The module's table, loaded on the first call; null when the module is
// missing or unusable, after one line on standard error that says why.
const ModuleTable* Module() noexcept;

}  // namespace xp::platform::images
