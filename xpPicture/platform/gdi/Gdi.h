// SPDX-License-Identifier: MIT
#pragma once
// The drawing functions of gdi32 (and FillRect, GetSysColor of user32) on
// pixel memory, with the semantics of the real functions wherever the
// library relies on them. Handles are 32-bit numbers; 0 is none.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "xpPicture/platform/gdi/Surface.h"

namespace xp::platform {

using HGDIOBJ = uint32_t;
using HDC = uint32_t;
using HBITMAP = uint32_t;
using HBRUSH = uint32_t;
using COLORREF = uint32_t;
using OLE_COLOR = uint32_t;
using BOOL = int32_t;
using HWND = uint32_t;

struct RECT {
  int32_t left, top, right, bottom;
};

// Raster operations.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
// Any other ternary raster operation works too (pattern: the selected brush).
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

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

// Device contexts. The screen context is 0 passed where a context is asked
// for; it draws into the screen surface (1024 x 768 until a desktop sets one).
void SetScreenSurface(SurfaceRef surface);
// A new black screen of this size, made when first used.
void SetScreenSize(int32_t width, int32_t height);
SurfaceRef ScreenSurface();
HDC CreateCompatibleDC(HDC hdc);  // selects a 1 x 1 monochrome bitmap, as on Windows
BOOL DeleteDC(HDC hdc);
// How the pixels of a context are about to be used, told to their owner.
struct SurfaceUse {
  bool write = false;
  // A write that sets every pixel of this rectangle whatever it held
  // (clipped to the pixels); empty when none is known.
  RECT covered{0, 0, 0, 0};
};
// A context that draws straight into the given pixels (a window's surface);
// released with DeleteDC or ReleaseDC. `beforeUse`, when given, is called
// before the context's pixels are read or drawn into (or handed out by
// DCSurface, as a write), with the GDI's lock held, so it calls no GDI
// function; pixels it returns replace the context's (an owner that shares
// its pixels with a picture copies them there). An owner may keep pixels of
// one colour unmade until they are used (see SurfaceSolid): `solid` tells
// their colour (0x00RRGGBB) while they are, so that a read of them needs
// nothing made.
using SurfaceUseHook = std::function<SurfaceRef(const SurfaceUse&)>;
using SurfaceSolid = std::function<bool(uint32_t& pixel)>;
HDC CreateSurfaceDC(SurfaceRef surface, SurfaceUseHook beforeUse = {}, SurfaceSolid solid = {});
// Gives a context of CreateSurfaceDC other pixels; false for any other context.
bool SetDCSurface(HDC hdc, SurfaceRef surface);
// GetDC(0) is a context on the screen surface; for a window the desktop
// resolves the handle to its surface (no resolver or no window: 0).
using WindowSurfaceResolver = std::function<SurfaceRef(HWND)>;
void SetWindowSurfaceResolver(WindowSurfaceResolver resolver);
HDC GetDC(HWND hwnd);
int32_t ReleaseDC(HWND hwnd, HDC hdc);
// The pixels a context draws into (its selected bitmap or its surface), or null.
SurfaceRef DCSurface(HDC hdc);

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);
BOOL DeleteObject(HGDIOBJ obj);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);

// Bitmaps: colour ones are 32-bit, monochrome ones 1-bit (stored as black
// and white pixels). A bitmap compatible with a memory context has the format
// of the bitmap selected into it, so that of a fresh one is monochrome.
// A size of 0 gives the shared 1 x 1 monochrome bitmap, as on Windows.
HBITMAP CreateCompatibleBitmap(HDC hdc, int32_t width, int32_t height);
HBITMAP CreateColorBitmap(int32_t width, int32_t height);
HBITMAP CreateMonochromeBitmap(int32_t width, int32_t height);
// The pixels of a colour bitmap (monochrome ones read as black and white).
SurfaceRef BitmapSurface(HBITMAP bitmap);
bool BitmapSize(HBITMAP bitmap, int32_t& width, int32_t& height);
bool IsMonochrome(HBITMAP bitmap);

HBRUSH CreateSolidBrush(COLORREF color);
// `brush` may also be a system colour index + 1, as on Windows.
int32_t FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

// Blits clip to both bitmaps. Colour to monochrome: source pixels equal to
// the source context's background colour become 1 (white), others 0.
// Monochrome to colour: 0 becomes the destination's text colour, 1 its
// background colour. StretchBlt samples the nearest pixel; negative or zero
// sizes draw nothing and fail.

BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1, uint32_t rop);
BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1, int32_t cx1,
                int32_t cy1, uint32_t rop);
BOOL GdiTransparentBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
                       int32_t cx1, int32_t cy1, uint32_t transparent);
COLORREF GetPixel(HDC hdc, int32_t x, int32_t y);  // CLR_INVALID outside
COLORREF SetPixel(HDC hdc, int32_t x, int32_t y, COLORREF color);
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// `cbBits` is the size of the pixel buffer: one shorter than the header
// requires is refused (0 is returned, nothing is read). 1, 4, 8, 24 and 32
// bits per pixel, BI_RGB, DIB_RGB_COLORS; colour indices past the table are
// black. GetDIBits writes 24- or 32-bit rows (bottom-up unless biHeight < 0);
// with `bits` null it fills in the header and returns the bitmap's height.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, uint32_t init, const void* bits, size_t cbBits,
                       const BITMAPINFO* info, uint32_t usage);
int32_t GetDIBits(HDC hdc, HBITMAP bitmap, uint32_t start, uint32_t lines, void* bits, size_t cbBits,
                  BITMAPINFO* info, uint32_t usage);
// CreateDIBitmap with CBM_INIT that takes the buffer instead of copying it.
// A colour bitmap keeps the rows until its pixels are first used, and a copy
// out of it without stretch (SRCCOPY) draws them straight into the destination.
// A bitmap made `drawnOnce` is for one such copy of all of it, deleted after:
// that copy gives the rows' memory back as it draws them, and the bitmap's
// pixels are black afterwards.
HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, std::vector<uint8_t>&& bits, const BITMAPINFO* info,
                       uint32_t usage, bool drawnOnce = false);
// The rows that BitBlt of the area at (x, y) of `hdc`, biWidth x |biHeight|
// of `info`, into a new compatible bitmap and GetDIBits of all its lines
// give (parts outside the context black), without the bitmap in between.
// The number of lines written; 0 on failure.
int32_t GetDIBitsOfDC(HDC hdc, int32_t x, int32_t y, void* bits, size_t cbBits, BITMAPINFO* info, uint32_t usage);

// System colours (XP blue scheme) and OLE colour translation: the high bit
// set selects a system colour by the low byte.
inline constexpr int32_t COLOR_BTNFACE = 15;
inline constexpr int32_t COLOR_INFOTEXT = 23;
inline constexpr int32_t COLOR_INFOBK = 24;
COLORREF GetSysColor(int32_t index);  // 0 for an unknown index
COLORREF TranslateOleColor(OLE_COLOR color);

inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;
inline constexpr int32_t BITSPIXEL = 12;
int32_t GetDeviceCaps(HDC hdc, int32_t index);
// The screen's twips per pixel (15 at 96 dots per inch, until a desktop
// sets its screen's).
int32_t TwipsPerPixelX();
int32_t TwipsPerPixelY();
void SetScreenTwipsPerPixel(int32_t twips);

// Live objects per kind, so that tests can show that nothing leaks.
struct GdiObjectCounts {
  int32_t contexts, bitmaps, brushes, pictures;
  bool operator==(const GdiObjectCounts&) const = default;
};
GdiObjectCounts LiveGdiObjects();

}  // namespace xp::platform
