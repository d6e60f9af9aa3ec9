// SPDX-License-Identifier: MIT
// The images module: giflib's reading functions and PNG files written with
// libpng, for the library that loads this module when it first needs them.
#include <gif_lib.h>
#include <png.h>

#include <csetjmp>
#include <vector>

#include "xpPicture/platform/modules/images/ImagesModule.h"

namespace xp::platform::images {
namespace {

// Packs rows of 0x00RRGGBB pixels into PNG bytes for a caller's sink, while the table's GIF
// entries point straight at giflib. libpng carries one opaque pointer, so sink and context travel
// together in an Output on the encoder's stack, which the write callback unpacks. A sink that
// returns false becomes a libpng error, which jumps back into the encoder and makes it return
// false. The exported entry function hands out the constant table that binds these functions.
struct Output {
  ByteSink sink;
  void* context;
};

bool EncodePng(const uint32_t* pixels, int32_t w, int32_t h, ByteSink sink, void* context) noexcept {
  if (w <= 0 || h <= 0 || !sink) return false;
  try {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    Output output{sink, context};
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    // libpng reports errors by jumping back here, from the sink callback too. The row buffer is
    // built before this point, so the jump skips no constructor and the return still frees it.
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, info ? &info : nullptr);
      return false;
    }
    png_set_write_fn(
        png, &output,
        [](png_structp p, png_bytep d, png_size_t n) {
          const auto* o = static_cast<const Output*>(png_get_io_ptr(p));
          if (!o->sink(o->context, d, n)) png_error(p, "not written");
        },
        [](png_structp) {});
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t r = 0; r < h; ++r) {
      const uint32_t* px = pixels + static_cast<size_t>(r) * static_cast<size_t>(w);
      for (int32_t x = 0; x < w; ++x) {
        // PNG wants the bytes in R, G, B order: 0x00112233 becomes 11 22 33.
        row[3 * x] = static_cast<uint8_t>(px[x] >> 16);
        row[3 * x + 1] = static_cast<uint8_t>(px[x] >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(px[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
  } catch (...) {
    return false;
  }
}

constexpr ModuleTable kTable{kModuleVersion,    DGifOpen,         DGifCloseFile,        DGifGetRecordType, DGifGetImageDesc,
                             DGifGetLine,       DGifGetExtension, DGifGetExtensionNext, EncodePng,
                             GifFreeSavedImages};

}  // namespace
}  // namespace xp::platform::images

extern "C" __attribute__((visibility("default"))) const void* OmbrixPictureImagesModule() {
  return &xp::platform::images::kTable;
}
