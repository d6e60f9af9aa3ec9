/*
 * Keeps the handle-based half of a small GDI+ layer: library tokens, images and their properties,
 * with the GIF work left to gif::Image. Handles are keys into maps in one State object, which the
 * drawing unit shares. The image functions first ask for at least one live startup token, then
 * turn the handle into a pointer, check the arguments and pass the question on. A caller starts
 * up, loads an image, selects frames and reads pixels or properties, then disposes of the image
 * before shutting down.
 */
#include "xpPicture/platform/gdiplus/GdiPlus.h"

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include "xpPicture/platform/gdiplus/GdiPlusState.h"

namespace xp::platform {

// Must stay equal to kFrameDimensionTimeText, since a caller may parse that text with
// CLSIDFromString and the frame functions below compare the result with this value.
const GUID FrameDimensionTime = {0x6AEDBD6D, 0x3FB5, 0x418A, {0x83, 0xA6, 0x7F, 0x45, 0x22, 0x9D, 0xC8, 0x72}};
const GUID FrameDimensionPage = {0x7462DC86, 0x6180, 0x4C7E, {0x8E, 0x3F, 0xEE, 0x73, 0x33, 0xA7, 0xA4, 0x83}};

namespace gdiplus {

// The state is built on the first call, so code that runs during static initialisation in another
// unit can use it too.
State& TheState() {
  static State state;
  return state;
}

// The map keeps ownership: the pointer is good only until GdipDisposeImage erases the handle. An
// unknown handle, 0 included, gives null.
gif::Image* FindImage(GpImage image) {
  auto& s = TheState();
  auto it = s.images.find(image);
  return it == s.images.end() ? nullptr : it->second.get();
}

// Steps over 0 when the counter wraps, because 0 means no object: after 0xFFFFFFFF the next handle
// is 1.
uint32_t NextHandle(uint32_t& counter) {
  if (++counter == 0) ++counter;
  return counter;
}

}  // namespace gdiplus

using gdiplus::FindImage;
using gdiplus::TheState;

// The GUID is written only after the whole text has been parsed, so a rejected text leaves it
// unchanged.
int32_t CLSIDFromString(std::string_view text, GUID* guid) {
  // {8-4-4-4-12}
  static constexpr int kGroups[5] = {8, 4, 4, 4, 12};
  // 32 digits, 4 dashes and 2 braces make 38 characters; with the length settled here, the reads
  // below need no bounds checks.
  if (guid == nullptr || text.size() != 38 || text.front() != '{' || text.back() != '}') return CO_E_CLASSSTRING;
  uint8_t bytes[16];
  size_t pos = 1, b = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (text[pos] != '-') return CO_E_CLASSSTRING;
      ++pos;
    }
    for (int i = 0; i < kGroups[g]; i += 2) {
      int v = 0;
      for (int k = 0; k < 2; ++k) {
        char c = text[pos++];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return CO_E_CLASSSTRING;
        v = v * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
      }
      bytes[b++] = static_cast<uint8_t>(v);
    }
  }
  // The first three fields are numbers written high digit first, so they are put together by
  // shifts and do not depend on the machine's byte order: 6A ED BD 6D gives 0x6AEDBD6D. The last
  // eight bytes are copied in text order.
  guid->Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  guid->Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
  std::memcpy(guid->Data4, bytes + 8, 8);
  return S_OK;
}

GpStatus GdiplusStartup(uint32_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (token == nullptr || input == nullptr) return InvalidParameter;
  if (input->GdiplusVersion != 1 && input->GdiplusVersion != 2) return UnsupportedGdiplusVersion;
  // A caller that suppresses the background thread must pass an output structure for the hooks;
  // both hooks come back null.
  if (input->SuppressBackgroundThread && output == nullptr) return InvalidParameter;
  if (output != nullptr) *output = GdiplusStartupOutput{};
  auto& s = TheState();
  *token = gdiplus::NextHandle(s.tokenCounter);
  s.tokens.insert(*token);
  return Ok;
}

// An unknown token is ignored. Each startup adds its own token, so the layer stays usable until
// the last one is erased.
void GdiplusShutdown(uint32_t token) { TheState().tokens.erase(token); }

// Once the first two checks have passed, a failed load leaves the handle at 0. The status from
// gif::Image needs no translation, as it uses the same numbers as GdiplusStatus.
GpStatus GdipLoadImageFromFile(const std::string& filename, GpImage* image) {
  auto& s = TheState();
  if (s.tokens.empty()) return GdiplusNotInitialized;
  if (image == nullptr) return InvalidParameter;
  *image = 0;
  std::unique_ptr<gif::Image> img;
  GpStatus st = gif::Image::LoadFile(filename, img);
  if (st != Ok) return st;
  try {
    uint32_t h = gdiplus::NextHandle(s.imageCounter);
    s.images.emplace(h, std::move(img));
    *image = h;
  } catch (...) {
    return OutOfMemory;
  }
  return Ok;
}

// A second disposal of the same handle finds nothing to erase and gives InvalidParameter.
GpStatus GdipDisposeImage(GpImage image) {
  auto& s = TheState();
  if (s.tokens.empty()) return GdiplusNotInitialized;
  return s.images.erase(image) ? Ok : InvalidParameter;
}

GpStatus GdipImageGetFrameCount(GpImage image, const GUID* dimensionID, uint32_t* count) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || dimensionID == nullptr || count == nullptr) return InvalidParameter;
  // Frames are counted along time only; the page dimension is refused like any unknown one.
  if (!(*dimensionID == FrameDimensionTime)) return InvalidParameter;
  *count = img->FrameCount();
  return Ok;
}

GpStatus GdipImageSelectActiveFrame(GpImage image, const GUID* dimensionID, uint32_t frameIndex) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || dimensionID == nullptr || !(*dimensionID == FrameDimensionTime)) return InvalidParameter;
  // Checked here because Image::Select silently ignores an index past the end.
  if (frameIndex >= img->FrameCount()) return InvalidParameter;
  try {
    img->Select(frameIndex);
  } catch (...) {
    return OutOfMemory;
  }
  return Ok;
}

namespace {

// The value bytes of a property item, or false when the image has none.
bool PropertyValue(const gif::Image& img, PROPID id, uint16_t& type, std::vector<uint8_t>& value) {
  // One 32-bit little-endian number per frame, in frame order: a delay of 10 becomes 0A 00 00 00,
  // and three frames give 12 bytes.
  if (id == PropertyTagFrameDelay) {
    type = PropertyTagTypeLong;
    value.clear();
    for (uint32_t i = 0; i < img.FrameCount(); ++i) {
      uint32_t d = static_cast<uint32_t>(img.FrameAt(i).delay);
      for (int k = 0; k < 4; ++k) value.push_back(static_cast<uint8_t>(d >> (8 * k)));
    }
    return true;
  }
  // Without a looping extension there is no such item, which differs from a stored count of 0. A
  // count of 300 becomes 2C 01.
  if (id == PropertyTagLoopCount && img.LoopCount()) {
    type = PropertyTagTypeShort;
    uint16_t n = *img.LoopCount();
    value = {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8)};
    return true;
  }
  return false;
}

}  // namespace

GpStatus GdipImageGetFrameChangeBounds(GpImage image, uint32_t frameIndex, RectF* changed) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || changed == nullptr || frameIndex >= img->FrameCount()) return InvalidParameter;
  // The edges come as left, top, right, bottom, and the last two turn into a size: {10, 5, 30, 25}
  // gives X 10, Y 5, Width 20, Height 20.
  const auto r = img->ChangeFromPrevious(frameIndex);
  *changed = RectF{static_cast<float>(r[0]), static_cast<float>(r[1]), static_cast<float>(r[2] - r[0]),
                   static_cast<float>(r[3] - r[1])};
  return Ok;
}

GpStatus GdipGetPropertyItemSize(GpImage image, PROPID propId, uint32_t* size) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || size == nullptr) return InvalidParameter;
  uint16_t type = 0;
  std::vector<uint8_t> value;
  if (!PropertyValue(*img, propId, type, value)) return PropertyNotFound;
  *size = static_cast<uint32_t>(sizeof(PropertyItem) + value.size());
  return Ok;
}

GpStatus GdipGetPropertyItem(GpImage image, PROPID propId, uint32_t propSize, PropertyItem* buffer) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || buffer == nullptr) return InvalidParameter;
  uint16_t type = 0;
  std::vector<uint8_t> value;
  if (!PropertyValue(*img, propId, type, value)) return PropertyNotFound;
  // The size must be exactly what GdipGetPropertyItemSize reported, header included; a larger
  // buffer size is refused too.
  if (propSize != sizeof(PropertyItem) + value.size()) return InvalidParameter;
  auto* bytes = reinterpret_cast<uint8_t*>(buffer);
  buffer->id = propId;
  buffer->length = static_cast<uint32_t>(value.size());
  buffer->type = type;
  // Points into the caller's own buffer, so the pointer does not follow when the caller copies the
  // item elsewhere.
  buffer->value = bytes + sizeof(PropertyItem);
  if (!value.empty()) std::memcpy(bytes + sizeof(PropertyItem), value.data(), value.size());
  return Ok;
}

GpStatus GdipGetImageBounds(GpImage image, RectF* srcRect, int32_t* srcUnit) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || srcRect == nullptr || srcUnit == nullptr) return InvalidParameter;
  *srcRect = RectF{0.0f, 0.0f, static_cast<float>(img->Width()), static_cast<float>(img->Height())};
  *srcUnit = UnitPixel;
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage image, uint32_t* width) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || width == nullptr) return InvalidParameter;
  *width = static_cast<uint32_t>(img->Width());
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage image, uint32_t* height) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || height == nullptr) return InvalidParameter;
  *height = static_cast<uint32_t>(img->Height());
  return Ok;
}

GpStatus GdipBitmapGetPixel(GpImage image, int32_t x, int32_t y, ARGB* color) {
  if (TheState().tokens.empty()) return GdiplusNotInitialized;
  gif::Image* img = FindImage(image);
  if (img == nullptr || color == nullptr) return InvalidParameter;
  if (x < 0 || y < 0 || x >= img->Width() || y >= img->Height()) return InvalidParameter;
  *color = img->PixelAt(x, y);
  return Ok;
}

// Asks for no token, so the counts can still be read after the last shutdown.
GdiplusObjectCounts LiveGdiplusObjects() {
  auto& s = TheState();
  return {static_cast<int32_t>(s.tokens.size()), static_cast<int32_t>(s.images.size()),
          static_cast<int32_t>(s.graphics.size())};
}

}  // namespace xp::platform
