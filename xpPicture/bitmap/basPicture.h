// SPDX-License-Identifier: MIT
#pragma once
// The module basPicture: bitmap headers and colour tables shared by the whole
// library, bitmaps built from decoded pixel buffers and drawn into a picture
// box, twip and pixel conversions, and the mask-based colour replacement.
// Single-threaded: one image at a time, on the thread of the control.
#include <cstdint>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp::basPicture {

inline constexpr const char* kModule = "basPicture";

// A BITMAPINFO with room for N colour entries.
template <int N>
struct BitmapInfoN {
  platform::BITMAPINFOHEADER bmiHeader;
  platform::RGBQUAD bmiColors[N > 0 ? N : 1];
};

extern BitmapInfoN<2> BitmapInfo1;
extern BitmapInfoN<16> BitmapInfo4;
extern BitmapInfoN<256> BitmapInfo8;
extern BitmapInfoN<0> BitmapInfo24;  // header only
extern BitmapInfoN<0> BitmapInfo32;  // header only
// The bitmap of the last creator call not yet drawn; 0 when none.
extern platform::HBITMAP CurrentBitmap;

struct PointPair {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PointPair&) const = default;
};

void InitColorTable_1(int16_t iMode);
void InitColorTable_1Palette(const rt::ByteArray& bPalette);
void InitColorTable_4(const rt::ByteArray& bPalette);
void InitColorTable_8(const rt::ByteArray& bPalette);
rt::ByteArray InitColorTable_Grey(int16_t iBitDepth, int16_t iFlag);

void CreateBitmap_1(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                    int32_t lColorCount);
void CreateBitmap_4(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                    int32_t lColorCount);
void CreateBitmap_8(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                    int32_t lColorCount);
// iFormat 0: 32 bits per pixel, 1: 24 bits per pixel; others create nothing.
void CreateBitmap_24(const rt::ByteArray& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown,
                     int16_t iFormat);
// The same creators taking the buffer: its memory becomes the bitmap's rows
// (drawn from there without a decoded copy); the buffer is left empty.
void CreateBitmap_1(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int32_t lColorCount);
void CreateBitmap_4(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int32_t lColorCount);
void CreateBitmap_8(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int32_t lColorCount);
void CreateBitmap_24(rt::ByteArray&& bPixels, int32_t lWidth, int32_t lHeight, int16_t iTopDown, int16_t iFormat);

// Draws CurrentBitmap into the target (a picture box reached by member name).
void DrawBitmap(int32_t lWidth, int32_t lHeight, const rt::ObjectRef& oTarget, int16_t iSizeToPicture, int32_t lX,
                int32_t lY, int16_t SetToBG);

// DrawBitmap for a picture whose pixels their maker wrote into a target
// that needed no clearing (see PictureBuilder::OpenRows): its steps after the
// clear, without a bitmap (none is left waiting either).
void DrawnRows(int32_t lWidth, int32_t lHeight, const rt::ObjectRef& oTarget, int16_t iSizeToPicture, int32_t lX,
               int32_t lY, int16_t SetToBG);

PointPair PixelToTwips(int32_t lX, int32_t lY);
PointPair Twipstopixel(int32_t lX, int32_t lY);

// Replaces FindColor by ReplaceColor in the top-left of the box with a
// monochrome mask.
void ReplaceColor(const rt::ObjectRef& oBox, int32_t FindColor, int32_t ReplaceColor);
// A memory context with a W x H bitmap selected: monochrome and compatible
// with the screen when bScreen is True, else like the box's context.
Boolean CreateDC(const rt::ObjectRef& oBox, int32_t lWidth, int32_t lHeight, platform::HDC& hDC,
                 platform::HBITMAP& hBitmap, platform::HBITMAP& hPrevBitmap, Boolean bScreen);

}  // namespace xp::basPicture
