// Until the drawing library lands: the part of picture objects and of the
// PNG writer that the desktop uses. Removed when the GDI is merged.
#include <png.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "xpPicture/platform/ImageFile.h"
#include "xpPicture/platform/Picture.h"

namespace xp::platform {
namespace {
std::atomic<uint32_t> g_nextHandle{1};
}

// The pixels become const and shared here, so nothing can change them through the picture later.
Picture::Picture(Surface pixels)
    : pixels_(std::make_shared<const Surface>(std::move(pixels))), handle_(g_nextHandle.fetch_add(1)) {}
Picture::~Picture() = default;

// There are 2540 HIMETRIC units and 96 pixels to the inch; adding 48, half the divisor, rounds to
// the nearest unit. One pixel gives 2588 / 96 = 26. The 64-bit product keeps large sizes from
// overflowing.
int32_t PixelsToHimetric(int32_t pixels) noexcept { return static_cast<int32_t>((int64_t{pixels} * 2540 + 48) / 96); }
int32_t Picture::Width() const noexcept { return PixelsToHimetric(pixels_->width); }
int32_t Picture::Height() const noexcept { return PixelsToHimetric(pixels_->height); }

// The array is static because the returned span only points at it.
std::span<const rt::MemberInfo> Picture::Members() const {
  static constexpr std::array<rt::MemberInfo, 5> kMembers{{
      {"Handle", kDispIdHandle, rt::DISPATCH_PROPERTYGET, "OLE_HANDLE", ""},
      {"hPal", kDispIdHPal, rt::DISPATCH_PROPERTYGET, "OLE_HANDLE", ""},
      {"Type", kDispIdType, rt::DISPATCH_PROPERTYGET, "Integer", ""},
      {"Width", kDispIdWidth, rt::DISPATCH_PROPERTYGET, "OLE_XSIZE_HIMETRIC", ""},
      {"Height", kDispIdHeight, rt::DISPATCH_PROPERTYGET, "OLE_YSIZE_HIMETRIC", ""},
  }};
  return kMembers;
}

// The kind is a set of bits, so a call that combines a property get with another kind is accepted.
// These properties take no arguments.
rt::Variant Picture::Invoke(int32_t dispid, uint16_t kind, rt::Args args) {
  if ((kind & rt::DISPATCH_PROPERTYGET) == 0) rt::Raise(rt::errNotSupported);
  rt::CheckArgCount(args, 0, 0);
  switch (dispid) {
    case kDispIdHandle: return rt::Variant(static_cast<int32_t>(handle_));
    case kDispIdHPal: return rt::Variant(int32_t{0});
    case kDispIdType: return rt::Variant(Type());
    case kDispIdWidth: return rt::Variant(Width());
    case kDispIdHeight: return rt::Variant(Height());
    default: rt::Raise(rt::errNotSupported);
  }
}

PictureRef PictureFromSurface(const Surface& pixels) {
  if (pixels.width <= 0 || pixels.height <= 0) return nullptr;
  return std::make_shared<Picture>(pixels);
}

PictureRef AsPicture(const rt::ObjectRef& obj) { return std::dynamic_pointer_cast<Picture>(obj); }
PictureRef AsPicture(const rt::Variant& value) {
  if (!value.IsObject()) return nullptr;
  return AsPicture(value.ToObject());
}

// Writes 8-bit RGB and drops the top byte of each pixel. The output vector is replaced only after
// the whole image is encoded, so a failure leaves it as it was.
bool EncodePng(const Surface& pixels, std::vector<uint8_t>& out) {
  if (pixels.width <= 0 || pixels.height <= 0) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // Both vectors are made before setjmp, so a jump back to it does not skip their destructors.
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> row(static_cast<size_t>(pixels.width) * 3);
  // libpng reports an error in the calls below by jumping back here with a nonzero result, so this
  // branch cleans up after them as well as after a failed info allocation.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_set_write_fn(
      png, &bytes,
      [](png_structp p, png_bytep data, png_size_t n) {
        auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
        v->insert(v->end(), data, data + n);
      },
      nullptr);
  png_set_IHDR(png, info, pixels.width, pixels.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < pixels.height; ++y) {
    const uint32_t* in = pixels.Row(y);
    for (int32_t x = 0; x < pixels.width; ++x) {
      // A pixel of 0x00102030 becomes the bytes 10, 20, 30 in hexadecimal.
      row[x * 3] = static_cast<uint8_t>(in[x] >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(in[x] >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(in[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  out = std::move(bytes);
  return true;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  // The temporary file sits beside the target, so the rename normally stays within one file
  // system. Until it succeeds, the old file at the path is untouched.
  const std::string tmp = path + ".tmp~";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.flush();
    if (!f) {
      // Closed first, since some platforms refuse to delete an open file.
      f.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

bool WritePng(const Surface& pixels, const std::string& path) {
  std::vector<uint8_t> bytes;
  return EncodePng(pixels, bytes) && WriteFileAtomically(path, bytes);
}

}  // namespace xp::platform
