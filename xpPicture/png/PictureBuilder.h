// SPDX-License-Identifier: MIT
#pragma once
// The drawing end of the decoder: colour tables, bitmap creators, drawing
// into the target, and the capture of the background under the image. The
// library's own builder uses the bitmap procedures of basPicture and GDI;
// the test programs put a recording one in its place.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Object.h"

namespace xp {

class PictureBuilder {
 public:
  virtual ~PictureBuilder() = default;

  virtual rt::ByteArray InitColorTable_Grey(int16_t depth, Boolean flag) = 0;
  virtual void InitColorTable_1(int16_t mode) = 0;
  virtual void InitColorTable_1Palette(rt::ByteArray& palette) = 0;
  virtual void InitColorTable_4(rt::ByteArray& palette) = 0;
  virtual void InitColorTable_8(rt::ByteArray& palette) = 0;
  // The creators may take the memory of `data` (the decoder reads it no more).
  virtual void CreateBitmap_1(rt::ByteArray& data, int32_t w, int32_t h, int16_t topDown, int32_t count) = 0;
  virtual void CreateBitmap_4(rt::ByteArray& data, int32_t w, int32_t h, int16_t topDown, int32_t count) = 0;
  virtual void CreateBitmap_8(rt::ByteArray& data, int32_t w, int32_t h, int16_t topDown, int32_t count) = 0;
  virtual void CreateBitmap_24(rt::ByteArray& data, int32_t w, int32_t h, int16_t topDown, int16_t format) = 0;
  virtual void DrawBitmap(int32_t w, int32_t h, const rt::ObjectRef& target, int16_t sizeFlag, int32_t x, int32_t y,
                          Boolean setToBG) = 0;

  // Where the decoder may write the picture's final pixels itself, row by
  // row, instead of a bitmap for a creator and DrawBitmap. Only for a picture
  // drawn unscaled (setToBG set) at (x, y), wholly inside `target`, with
  // `background` the target itself or none, into a target of one colour
  // whose pixels are not made yet (a picture box sized or filled and not
  // drawn on since): there a bitmap drawn over its cleared self gives the
  // same as its pixels written in place. Then pixel (c, r) of the picture
  // (r = 0 the top row) goes to rows.first[r * rows.stride + c] as 0x00RRGGBB
  // (the bitmap's pixel; a 32-bit one without its fourth byte), and
  // rows.background is the colour under every pixel, what a mix with the
  // target reads there. Nothing else may use the target until CloseRows.
  // False: nothing is changed; draw the usual way.
  struct Rows {
    uint32_t* first = nullptr;
    ptrdiff_t stride = 0;
    uint32_t background = 0;
  };
  virtual bool OpenRows(const rt::ObjectRef& target, const rt::ObjectRef& background, int32_t w, int32_t h, int32_t x,
                        int32_t y, Boolean setToBG, Rows& rows) {
    (void)target, (void)background, (void)w, (void)h, (void)x, (void)y, (void)setToBG, (void)rows;
    return false;
  }
  // `drawn`: every pixel of the rows was written; the target then becomes
  // what DrawBitmap(w, h, target, True, x, y, setToBG) after a creator of
  // those pixels would have made it. Otherwise the rows go back to the
  // colour, as if nothing had been written, and the usual way may follow.
  virtual void CloseRows(bool drawn) { (void)drawn; }

  // The pixel (0x00RRGGBB) that each index of a bitmap of `bits` bits (1, 4
  // or 8) with `count` colours in use, made by a creator now, draws into the
  // target: what the colour tables as they stand give it. False where the
  // builder cannot tell; then draw the usual way.
  virtual bool IndexColours(int16_t bits, int32_t count, uint32_t (&colours)[256]) {
    (void)bits, (void)count, (void)colours;
    return false;
  }

  // Screen twips per pixel across and down.
  virtual int32_t TwipsPerPixelX() = 0;
  virtual int32_t TwipsPerPixelY() = 0;
  // Copies w x h pixels at (x, y) of the context `hdc` into `background` as
  // 24-bit rows padded to 4 bytes, bottom row first. Raises on failure.
  virtual void CaptureBackground(int32_t hdc, int32_t x, int32_t y, int32_t w, int32_t h,
                                 rt::ByteArray& background) = 0;
};

// A new builder of the library's own (basPicture and GDI).
std::shared_ptr<PictureBuilder> DefaultPictureBuilder();

}  // namespace xp
