#pragma once
// The drawing functions of gdi32 (and FillRect, GetSysColor of user32) on
// pixel memory, with the semantics of the real functions wherever the
// library relies on them. Handles are 32-bit numbers; 0 is none.
#include <cstddef>
#include <cstdint>

#include "xpPicture/platform/Surface.h"

namespace xp::platform {

using HGDIOBJ = uint32_t;
using HDC = uint32_t;
using HBITMAP = uint32_t;
using HBRUSH = uint32_t;
using COLORREF = uint32_t;
using OLE_COLOR = uint32_t;
using BOOL = int32_t;

struct RECT {
  int32_t left, top, right, bottom;
};

// Raster operations.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;

// CreateDIBitmap / GetDIBits.
inline constexpr uint32_t CBM_INIT = 4;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t BI_RGB = 0;

#pragma pack(push, 1)
struct BITMAPINFOHEADER {
  uint32_t biSize;  // 40
  int32_t biWidth;
  int32_t biHeight;  // negative: rows top-down
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;  // 0: all 2^biBitCount entries
  uint32_t biClrImportant;
};
struct RGBQUAD {
  uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
// A header followed by its colour table (up to 256 entries).
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[256];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);

// Device contexts. The screen context is 0 passed where a context is asked for.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// A context that draws straight into the given pixels (a window's surface).
HDC CreateSurfaceDC(SurfaceRef surface);
// The pixels a context draws into (its selected bitmap or its surface), or null.
SurfaceRef DCSurface(HDC hdc);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);

// Bitmaps: colour ones are 32-bit, monochrome ones 1-bit.
HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height);
HBITMAP CreateColorBitmap(int32_t width, int32_t height);
// The pixels of a colour bitmap (monochrome ones read as black and white).
SurfaceRef BitmapSurface(HBITMAP bitmap);
bool BitmapSize(HBITMAP bitmap, int32_t& width, int32_t& height);
bool IsMonochrome(HBITMAP bitmap);

HBRUSH CreateSolidBrush(COLORREF color);
int32_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1, uint32_t rop);
BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1, int32_t cx1,
                int32_t cy1, uint32_t rop);
BOOL GdiTransparentBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
                       int32_t cx1, int32_t cy1, uint32_t transparent);
COLORREF GetPixel(HDC hdc, int32_t x, int32_t y);  // CLR_INVALID outside
COLORREF SetPixel(HDC hdc, int32_t x, int32_t y, COLORREF color);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// `cbBits` is the size of the pixel buffer: one shorter than the header
// requires is refused (0 is returned, nothing is read).
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, uint32_t init, const void* bits, size_t cbBits,
                       const BITMAPINFO* info, uint32_t usage);
int32_t GetDIBits(HDC hdc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits, size_t cbBits,
                  BITMAPINFO* info, uint32_t usage);

// System colours (XP blue scheme) and OLE colour translation.
COLORREF GetSysColor(int32_t index);
COLORREF TranslateOleColor(OLE_COLOR color);

// Live objects per kind, so that tests can show that nothing leaks.
struct GdiObjectCounts {
  int32_t contexts, bitmaps, brushes, pictures;
};
GdiObjectCounts LiveGdiObjects();

}  // namespace xp::platform
