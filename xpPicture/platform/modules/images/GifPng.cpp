// The images module: GIF files read with giflib, PNG files written with
// libpng, for the library that loads this module when it first needs them.
#include <gif_lib.h>
#include <png.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "xpPicture/platform/modules/images/ImagesModule.h"

namespace xp::platform::images {
namespace {

using Frame = GifFrame;
constexpr int32_t kOk = 0, kOutOfMemory = 3, kUnknownFormat = 13;
constexpr int64_t kMaxCanvasPixels = kMaxGifCanvasPixels;
constexpr int64_t kMaxIndexBytes = kMaxGifIndexBytes;

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int ReadMemory(GifFileType* g, GifByteType* buf, int len) {
  auto* r = static_cast<Reader*>(g->UserData);
  if (len <= 0) return 0;
  size_t n = std::min(static_cast<size_t>(len), r->size - r->pos);
  if (n == 0) return 0;
  std::memcpy(buf, r->data + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const noexcept {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

struct PendingControl {
  int32_t disposal = 0, transparent = -1, delay = 0;
};

// Reads one frame's pixel rows; false when the data ends or is damaged.
bool ReadRows(GifFileType* g, Frame& f, bool interlaced) {
  uint8_t* base = f.indices.data();
  const int w = f.width, h = f.height;
  if (interlaced) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < h; y += kStep[pass])
        if (DGifGetLine(g, base + static_cast<size_t>(y) * static_cast<size_t>(w), w) == GIF_ERROR) return false;
  } else {
    for (int y = 0; y < h; ++y)
      if (DGifGetLine(g, base + static_cast<size_t>(y) * static_cast<size_t>(w), w) == GIF_ERROR) return false;
  }
  return true;
}

void ReadExtension(GifFileType* g, int code, GifByteType* ext, PendingControl& gce, std::optional<uint16_t>& loop,
                   bool& damaged) {
  if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
    gce.disposal = (ext[1] >> 2) & 7;
    gce.delay = ext[2] | (ext[3] << 8);
    gce.transparent = (ext[1] & 1) ? ext[4] : -1;
  }
  bool looping = code == APPLICATION_EXT_FUNC_CODE && ext != nullptr && ext[0] == 11 &&
                 (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0);
  while (ext != nullptr) {
    if (DGifGetExtensionNext(g, &ext) == GIF_ERROR) {
      damaged = true;
      return;
    }
    if (looping && ext != nullptr && ext[0] >= 3 && ext[1] == 1) {
      loop = static_cast<uint16_t>(ext[2] | (ext[3] << 8));
      looping = false;
    }
  }
}

int32_t ReadGif(const uint8_t* data, size_t size, bool firstFrameOnly, GifFile& out) noexcept {
  out = GifFile{};
  try {
    Reader reader{data, size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> g(DGifOpen(&reader, ReadMemory, &err));
    if (!g) return err == D_GIF_ERR_NOT_ENOUGH_MEM ? kOutOfMemory : kUnknownFormat;

    out.width = g->SWidth;
    out.height = g->SHeight;
    // The logical screen is bounded before any frame is read.
    if (out.width * out.height > kMaxCanvasPixels) return kOutOfMemory;
    int64_t indexBytes = 0;
    PendingControl gce;
    bool damaged = false, done = false;
    while (!done && !damaged) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(g.get(), &type) == GIF_ERROR) break;
      switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
          if (DGifGetImageDesc(g.get()) == GIF_ERROR) {
            damaged = true;
            break;
          }
          const GifImageDesc& d = g->Image;
          const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
          int64_t pixels = int64_t{d.Width} * d.Height;
          if (d.Width <= 0 || d.Height <= 0 || map == nullptr || map->Colors == nullptr) {
            damaged = true;
            break;
          }
          if (pixels > kMaxCanvasPixels || indexBytes + pixels > kMaxIndexBytes) return kOutOfMemory;
          Frame f;
          f.left = d.Left;
          f.top = d.Top;
          f.width = d.Width;
          f.height = d.Height;
          f.disposal = gce.disposal;
          f.transparent = gce.transparent;
          f.delay = gce.delay;
          gce = PendingControl{};
          f.palette.assign(256, 0xFF000000u);
          for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            const GifColorType& c = map->Colors[i];
            f.palette[static_cast<size_t>(i)] =
                0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | uint32_t{c.Blue};
          }
          f.indices.assign(static_cast<size_t>(pixels), 0);
          if (!ReadRows(g.get(), f, d.Interlace)) {
            damaged = true;
            break;
          }
          indexBytes += pixels;
          out.frames.push_back(std::move(f));
          if (firstFrameOnly) done = true;
          break;
        }
        case EXTENSION_RECORD_TYPE: {
          int code = 0;
          GifByteType* ext = nullptr;
          if (DGifGetExtension(g.get(), &code, &ext) == GIF_ERROR) {
            damaged = true;
            break;
          }
          ReadExtension(g.get(), code, ext, gce, out.loopCount, damaged);
          break;
        }
        case TERMINATE_RECORD_TYPE:
          done = true;
          break;
        default:
          damaged = true;
          break;
      }
    }
    // A damaged tail keeps the whole frames before it, as viewers show them.
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

bool EncodePng(const uint32_t* pixels, int32_t w, int32_t h, std::vector<uint8_t>& out) noexcept {
  if (w <= 0 || h <= 0) return false;
  try {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    if (!info || setjmp(png_jmpbuf(png))) {
      png_destroy_write_struct(&png, info ? &info : nullptr);
      return false;
    }
    png_set_write_fn(
        png, &bytes,
        [](png_structp p, png_bytep d, png_size_t n) {
          auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t r = 0; r < h; ++r) {
      const uint32_t* px = pixels + static_cast<size_t>(r) * static_cast<size_t>(w);
      for (int32_t x = 0; x < w; ++x) {
        row[3 * x] = static_cast<uint8_t>(px[x] >> 16);
        row[3 * x + 1] = static_cast<uint8_t>(px[x] >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(px[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    out = std::move(bytes);
    return true;
  } catch (...) {
    return false;
  }
}

constexpr ModuleTable kTable{kModuleVersion, ReadGif, EncodePng};

}  // namespace
}  // namespace xp::platform::images

extern "C" __attribute__((visibility("default"))) const void* OmbrixPictureImagesModule() {
  return &xp::platform::images::kTable;
}
