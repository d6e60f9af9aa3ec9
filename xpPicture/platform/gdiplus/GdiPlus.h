#pragma once
// The part of the GDI+ flat interface that the GIF player uses, on giflib.
// Images and graphics are 32-bit handles (0 is none); every function returns
// a GDI+ status and never throws. A damaged file gives a status, not a crash.
#include <cstdint>
#include <string>
#include <string_view>

#include "xpPicture/platform/gdi/Gdi.h"

namespace xp::platform {

using GpStatus = int32_t;
enum GdiplusStatus : int32_t {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

using GpImage = uint32_t;
using GpGraphics = uint32_t;
using PROPID = uint32_t;
using ARGB = uint32_t;  // 0xAARRGGBB

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
  bool operator==(const GUID&) const = default;
};

// ole32: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" to a GUID. 0 (S_OK) or
// CO_E_CLASSSTRING for a text of another form.
inline constexpr int32_t S_OK = 0;
inline constexpr int32_t CO_E_CLASSSTRING = static_cast<int32_t>(0x800401F3u);
int32_t CLSIDFromString(std::string_view text, GUID* guid);

// Frame dimensions: frames of an animation are counted along time.
inline constexpr const char* kFrameDimensionTimeText = "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}";
extern const GUID FrameDimensionTime;
extern const GUID FrameDimensionPage;

struct GdiplusStartupInput {
  uint32_t GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = 0;
  BOOL SuppressExternalCodecs = 0;
};
struct GdiplusStartupOutput {
  void* NotificationHook = nullptr;
  void* NotificationUnhook = nullptr;
};

// Versions 1 and 2 are known; the token is never 0.
GpStatus GdiplusStartup(uint32_t* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(uint32_t token);

// Property tags and types of the items a GIF carries.
inline constexpr PROPID PropertyTagFrameDelay = 0x5100;
inline constexpr PROPID PropertyTagLoopCount = 0x5101;
inline constexpr uint16_t PropertyTagTypeByte = 1;
inline constexpr uint16_t PropertyTagTypeShort = 3;
inline constexpr uint16_t PropertyTagTypeLong = 4;

// The header of a property item; `value` points at the value bytes, which
// follow the header inside the caller's buffer.
struct PropertyItem {
  PROPID id;
  uint32_t length;
  uint16_t type;
  void* value;
};

struct RectF {
  float X, Y, Width, Height;
};
enum GpUnit : int32_t { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2 };

// The path is UTF-8. A missing file gives FileNotFound, a file that is not
// a GIF (or holds no whole frame) UnknownImageFormat.
GpStatus GdipLoadImageFromFile(const std::string& filename, GpImage* image);
GpStatus GdipDisposeImage(GpImage image);
GpStatus GdipImageGetFrameCount(GpImage image, const GUID* dimensionID, uint32_t* count);
// The active frame is the picture a viewer shows at that frame: the frames
// before it composed under their disposal methods.
GpStatus GdipImageSelectActiveFrame(GpImage image, const GUID* dimensionID, uint32_t frameIndex);
GpStatus GdipGetPropertyItemSize(GpImage image, PROPID propId, uint32_t* size);
GpStatus GdipGetPropertyItem(GpImage image, PROPID propId, uint32_t propSize, PropertyItem* buffer);
GpStatus GdipGetImageBounds(GpImage image, RectF* srcRect, int32_t* srcUnit);
GpStatus GdipGetImageWidth(GpImage image, uint32_t* width);
GpStatus GdipGetImageHeight(GpImage image, uint32_t* height);
// The pixel of the active frame; transparent pixels read as 0x00000000.
GpStatus GdipBitmapGetPixel(GpImage image, int32_t x, int32_t y, ARGB* color);

// Graphics bound to a device context of the software GDI.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics* graphics);
GpStatus GdipDeleteGraphics(GpGraphics graphics);
// Draws the active frame scaled to the rectangle; transparent pixels leave
// the context as it was.
GpStatus GdipDrawImageRect(GpGraphics graphics, GpImage image, float x, float y, float width, float height);
// Draws a part of the active frame unscaled, its top left corner at (x, y);
// only UnitPixel is accepted.
GpStatus GdipDrawImagePointRect(GpGraphics graphics, GpImage image, float x, float y, float srcx, float srcy,
                                float srcwidth, float srcheight, int32_t srcUnit);
// Not of GDI+: where the active frame, selected just after the frame before
// it (frame 0 after the last, as a loop starts again), can differ from that
// one, so that a player redraws no more than that.
GpStatus GdipImageGetFrameChangeBounds(GpImage image, uint32_t frameIndex, RectF* changed);

// Live images and graphics, so that tests can show that nothing leaks.
struct GdiplusObjectCounts {
  int32_t tokens, images, graphics;
};
GdiplusObjectCounts LiveGdiplusObjects();

}  // namespace xp::platform
