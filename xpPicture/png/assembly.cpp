// SPDX-License-Identifier: MIT
// clsPNG: picture assembly, from the joined image data to the drawn bitmap.
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/rows.h"
#include "xpPicture/png/threads.h"

#include <memory>

namespace xp {
namespace {
constexpr const char* kModule = "clsPNG";

// The builder's colour tables as steps 7 and 9 set them for a grey or
// palette picture drawn from its indices; the bits of its bitmap. An
// interlaced one is drawn from a byte per pixel.
int16_t IndexTables(clsPNG& png, PictureBuilder& pb) {
  const int16_t depth = static_cast<int16_t>(png.Bitdepht);
  const bool interlaced = png.Interlacing == 1;
  rt::ByteArray& palette = png.Palette;
  if (png.ColorType == 0) {
    const bool wide = interlaced && depth != 2 && depth != 16;  // levels into the 8-bit table
    pb.InitColorTable_Grey(depth == 16 ? int16_t{8} : depth, wide ? True : False);
    if (depth == 1 && !interlaced) pb.InitColorTable_1(1);
  } else if (depth == 1 && !interlaced) {
    pb.InitColorTable_1Palette(palette);
  } else if (depth == 4 && !interlaced) {
    pb.InitColorTable_4(palette);
  } else {
    pb.InitColorTable_8(palette);
  }
  return (depth == 1 || depth == 4) && !interlaced ? depth : int16_t{8};
}

// What one inflate leaves in the object for the next.
struct InflateState {
  int32_t minLit, maxLit, minDist, maxDist;
  Boolean staticBuilt;
};
}  // namespace

void clsPNG::MakePicture() noexcept {
  Procedure p("MakePicture", kKindClass, kModule);
  rt::ByteArray data;
  int32_t expected = 0;
  int16_t bpp = 0;
  int16_t topDown = 0;
  PictureBuilder& pb = *builder_;
  auto pad = [&](int16_t bits) { Align32(bits, data); };
  const bool interlaced = Interlacing == 1;
  const bool keyed = IsTrue(HaveTransparence) && IsTrue(UseTransparency);

  // 1.
  XP_STEP(p, HaveAlpha = False);
  // A header the format does not allow, or an image past the limit, leaves
  // nothing to decode: nothing is made from its sizes, even when silent.
  bool decodable = false;
  XP_STEP(p, {
    CheckHeader();
    decodable = true;
  });
  if (!decodable) return;
  // 2. the inflated size, which also bounds the decompressor: interlaced
  // images count every pass row exactly
  XP_STEP(p, {
    if (Interlacing == 0) expected = rt::Mul<int32_t>(DataPerRow(), Height);
    else expected = InterlacedSize();
  });
  // 3. the zlib header is dropped unread (the stream is read where it lies)
  bool haveStream = false;
  XP_STEP(p, {
    if (idatFile_) {
      if (IdatLength < 3) rt::Raise(rt::errSubscript);
    } else {
      IdatData.CheckRange(2, 1);
    }
    haveStream = true;
  });
  // 4. A plain image has its rows restored and converted as they come out
  // of the inflate (steps 5 and 7's conversions), an interlaced one its
  // passes restored into the full image (step 5), or their pixels put in
  // their places in the target, when the stream gives exactly its rows; otherwise, and for the other images, the stages run
  // over the whole buffer. A large one then has its rows restored by a
  // second thread while it is inflated; step 5 goes on from the rows it
  // restored.
  int32_t rowsRestored = 0;
  bool converted = false, restored = false;
  bool intoTarget = false;  // the picture is in the target's rows (PictureBuilder::OpenRows)
  // a way out before the end gives the rows back, as if nothing was drawn
  struct GiveBack {
    PictureBuilder& pb;
    bool& open;
    ~GiveBack() {
      if (open) pb.CloseRows(false);
    }
  } giveBack{pb, intoTarget};
  bool fileChanged = false;
  XP_STEP(p, {
    // a file cut since its chunks were read is not inflated at all
    if (idatFile_ && !idatFile_->StillThere()) {
      fileChanged = true;
      idatFile_.reset();
      return;
    }
    const size_t length = haveStream ? static_cast<size_t>(IdatLength - 2) : 0;
    bool delivered = false;
    bool inflated = false;
    png_rows::RowPlan plan;
    const bool streams = haveStream && png_rows::Streams(*this, expected, plan);
    // a stream that is not exactly the rows is inflated again from the
    // same state (the object's code length bounds and fixed tables): an
    // inflate that delivers reports nothing, so nothing is said twice
    const InflateState before{MinLitLen, MaxLitLen, MinDistLen, MaxDistLen, StaticTablesBuilt};
    const auto again = [&] {
      MinLitLen = before.minLit;
      MaxLitLen = before.maxLit;
      MinDistLen = before.minDist;
      MaxDistLen = before.maxDist;
      StaticTablesBuilt = before.staticBuilt;
      inflated = false;
    };
    // the stream through a watch, whose result is taken when the stream held exactly the image's rows
    const auto through = [&](auto& watch, const uint8_t* in, bool& made) {
      DecompressInto(in, length, data, delivered, expected, &watch);
      inflated = true;
      if (delivered && watch.Complete()) {
        data = watch.Take();
        made = true;
      } else if (delivered) {
        again();
      }
    };
    // The final pixels straight into the target where the builder has it
    // so: RGB without a colour key, the alpha forms and grey and palette
    // pictures (mixed only with the target itself under them). Grey and
    // palette pictures take the colour of each index from the builder's
    // tables, set now as the later steps set them, or from their colour key
    // mixed with the target's colour.
    PictureBuilder::Rows target;
    png_rows::TargetColours to;
    uint32_t colours[256];
    if (streams && png_rows::IntoTargetForm(*this, plan) &&
        pb.OpenRows(PicBox, BackgroundPicture, Width, Height, X, Y, SetToBG, target)) {
      const bool indexed = !plan.bottomUp && plan.form != png_rows::RowForm::Rgb8 &&
                           plan.form != png_rows::RowForm::Rgb16;
      bool coloured = true;
      if (indexed && keyed) coloured = png_rows::KeyColours(*this, pb, target.background, colours);
      else if (indexed) coloured = pb.IndexColours(IndexTables(*this, pb), PaletteEntries, colours);
      to = {target.background, plan.bottomUp && IsTrue(UseAlpha), indexed ? colours : nullptr};
      if (!plan.bottomUp && !indexed && keyed) {
        // the key as MakeRGBTransparent reads it (16-bit samples keep their high bytes, so the key does too)
        const bool high = Bitdepht == 16;
        coloured = TransparencyData.size() >= 6;
        if (coloured) {
          const uint8_t* k = TransparencyData.data();
          to.keyed = true;
          to.key = (uint32_t{k[high ? 0 : 1]} << 16) | (uint32_t{k[high ? 2 : 3]} << 8) | k[high ? 4 : 5];
        }
      }
      if (coloured) {
        intoTarget = true;
      } else {
        pb.CloseRows(false);
      }
    }
    if (streams && plan.passes) {
      // the passes restored into the full image as they come, or their
      // pixels into the target's rows
      const size_t size = intoTarget ? 0 : plan.dstBytes * static_cast<size_t>(Height);
      rt::ByteArray image;
      if (inflateBuffer_ && !intoTarget) image = inflateBuffer_->Take(size);
      try {
        if (image.size() != size) image = rt::ByteArray(size);
      } catch (...) {
        image = rt::ByteArray();  // no memory for it: the whole-buffer way says so
      }
      png_rows::PassStream passes(*this, std::move(image), expected);
      if (intoTarget) passes.IntoTarget(target.first, target.stride, to);
      const uint8_t* in = idatFile_ ? passes.InputFrom(*idatFile_, 2) : IdatData.data() + 2;
      if (in && (intoTarget || (size > 0 && !passes.Empty()))) through(passes, in, restored);
      // the target's pixels are the picture: no conversion follows
      if (intoTarget && restored) converted = true;
    } else if (streams) {
      png_rows::RowStream rows(plan, expected >= png_rows::PipelineWorthBytes() && png_threads::Allowed());
      if (intoTarget) rows.IntoTarget(target.first, target.stride, to);
      // the input from the file in pieces, or from the joined data
      const uint8_t* in = idatFile_ ? rows.InputFrom(*idatFile_, 2) : IdatData.data() + 2;
      if (in && rows.Prepare(inflateBuffer_.get())) through(rows, in, converted);
    }
    // the rows go back to the target's colour when the usual way follows
    if (intoTarget && !converted) {
      pb.CloseRows(false);
      intoTarget = false;
    }
    // the other ways take the joined data whole
    if (idatFile_ && (!inflated || !delivered)) IdatData = idatFile_->All();
    fileChanged = idatFile_ && idatFile_->Changed();
    idatFile_.reset();
    if (fileChanged) {
      IdatData.Erase();
      return;
    }
    const uint8_t* stream = haveStream ? IdatData.data() + 2 : nullptr;
    if (!inflated) {
      std::unique_ptr<png_threads::RowFollower> follower;
      if (Compression == 0 && haveStream && Interlacing == 0 && expected >= png_threads::FollowWorthBytes() &&
          png_threads::Allowed())
        follower = std::make_unique<png_threads::RowFollower>(Height, DataPerRow(), Interval());
      if (Compression == 0 && haveStream) DecompressInto(stream, length, data, delivered, expected, follower.get());
      else if (Compression == 0) Decompress(data, expected);
      if (follower && delivered) rowsRestored = follower->RowsDone();
    }
    if (haveStream && !delivered) data = rt::ByteArray(stream, length);
    // the file's image data is read no more
    IdatData.Erase();
  });
  // Image data that the file no longer holds (it was cut or rewritten while
  // the picture was made, or a read failed) is a read error, and nothing is
  // drawn from it, even when silent.
  if (fileChanged) {
    XP_STEP(p, rt::Raise(platform::FileFaultError(platform::FileFault::kDeviceIO)));
    return;
  }
  // 5.
  XP_STEP(p, {
    if (converted || restored) return;
    if (Interlacing == 0) data = DeFilter(std::move(data), rowsRestored);
    else if (Interlacing == 1) data = DeFilterInterlaced(data);
  });
  // 6.
  XP_STEP(p, bpp = rt::ToInt16(Bitdepht));
  // 7. conversion by colour type
  XP_STEP(p, {
    int32_t w = Width, h = Height;
    switch (ColorType) {
      case 0:
        if (Bitdepht == 1 || Bitdepht == 4 || Bitdepht == 8) {
          if (!interlaced) {
            pb.InitColorTable_Grey(bpp, False);
            if (!converted) pad(bpp);
          } else {
            pb.InitColorTable_Grey(bpp, True);
            CurrentBitsPerPixel = 8;
            if (!converted) pad(8);
            bpp = 8;
          }
        } else if (Bitdepht == 2) {
          pb.InitColorTable_Grey(2, False);
          if (!interlaced) {
            if (!converted) Pal2To8(w, h, data, DataPerRow());
            CurrentBitsPerPixel = 8;
          } else {
            CurrentBitsPerPixel = 8;
            if (!converted) pad(8);
          }
          bpp = 8;
        } else if (Bitdepht == 16) {
          if (!converted) Conv16To8(data);
          pb.InitColorTable_Grey(8, False);
          CurrentBitsPerPixel = 8;
          if (!converted) pad(8);
          bpp = 8;
        }
        break;
      case 3:
        if (Bitdepht == 1 || Bitdepht == 4 || Bitdepht == 8) {
          if (!interlaced) {
            if (!converted) pad(bpp);
          } else {
            CurrentBitsPerPixel = 8;
            if (!converted) pad(8);
            bpp = 8;
          }
        } else if (Bitdepht == 2) {
          if (!interlaced) {
            if (!converted) Pal2To8(w, h, data, DataPerRow());
            CurrentBitsPerPixel = 8;
          } else {
            CurrentBitsPerPixel = 8;
            if (!converted) pad(8);
          }
          bpp = 8;
        }
        break;
      case 2:
        if (Bitdepht == 8 || Bitdepht == 16) {
          bpp = 24;
          CurrentBitsPerPixel = 24;
          // the narrowing and the colour order change in one pass for 16 bits
          if (!converted && Bitdepht == 16) Conv16To8ReverseRGB(data);
          else if (!converted) ReverseRGB(data);
          topDown = 1;
          // the current row is 3 x Width bytes
          CurrentBitsPerPixel = 8;
          if (!converted) pad(24);
          CurrentBitsPerPixel = 24;
          if (IsTrue(HaveTransparence) && IsTrue(UseTransparency) && intoTarget) {
            // the key's pixels show the target's colour in its rows already
            topDown = 0;
          } else if (IsTrue(HaveTransparence) && IsTrue(UseTransparency)) {
            MakeRGBTransparent(data);
            MirrorData(data, rt::Mul<int32_t>(Width, 4));
            topDown = 0;
            bpp = 32;
            CurrentBitsPerPixel = 32;
            BlendBkgnd(BackgroundPicture, data, X, Y);
            bpp = 24;
            CurrentBitsPerPixel = 24;
          }
        }
        break;
      case 4:
      case 6:
        HaveAlpha = True;
        if (Bitdepht == 16 && !converted) Conv16To8(data);
        bpp = 32;
        CurrentBitsPerPixel = 32;
        // the colour order and the row order change in one pass for RGBA
        if (!converted && ColorType == 4) {
          GrayAToRGBA(data);
          MirrorData(data, LineBytes(Width, 32));
        } else if (!converted) {
          ReverseRGBAMirrored(data, LineBytes(Width, 32));
        }
        topDown = 0;
        if (IsTrue(UseAlpha)) {
          if (!intoTarget) BlendBkgnd(BackgroundPicture, data, X, Y);
          bpp = 24;
          CurrentBitsPerPixel = 24;
        }
        break;
      default:
        break;
    }
  });
  // 8. the tRNS chunk of grey and palette images
  XP_STEP(p, {
    if ((ColorType == 0 || ColorType == 3) && IsTrue(HaveTransparence) && IsTrue(UseTransparency)) {
      if (intoTarget) {
        // the mixed pixels are in the target; the tables end as PalToRGBA leaves them
        Procedure key("PalToRGBA", kKindClass, kModule);
        key.Step([&] { png_rows::TakeKeyTables(*this, pb); });
        topDown = 0;
        bpp = 24;
        CurrentBitsPerPixel = 24;
        return;
      }
      int32_t w = Width, h = Height;
      PalToRGBA(w, h, bpp, data);
      MirrorData(data, rt::Mul<int32_t>(Width, 4));
      topDown = 0;
      bpp = 32;
      CurrentBitsPerPixel = 32;
      BlendBkgnd(BackgroundPicture, data, X, Y);
      bpp = 24;
      CurrentBitsPerPixel = 24;
    }
  });
  // 9. build and draw
  XP_STEP(p, {
    if (intoTarget) {
      // the pixels are in the target: it becomes what the bitmap drawn would make it
      intoTarget = false;
      pb.CloseRows(true);
      return;
    }
    bool built = true;
    switch (bpp) {
      case 1:
        if (ColorType == 3) {
          pb.InitColorTable_1Palette(Palette);
        } else {
          pb.InitColorTable_1(1);
        }
        pb.CreateBitmap_1(data, Width, Height, True, PaletteEntries);
        break;
      case 4:
        if (ColorType != 0) pb.InitColorTable_4(Palette);
        pb.CreateBitmap_4(data, Width, Height, True, PaletteEntries);
        break;
      case 8:
        if (ColorType != 0 && ColorType != 4) pb.InitColorTable_8(Palette);
        pb.CreateBitmap_8(data, Width, Height, 1, PaletteEntries);
        break;
      case 24:
        pb.CreateBitmap_24(data, Width, Height, topDown, 1);
        break;
      case 32:
        pb.CreateBitmap_24(data, Width, Height, topDown, 0);
        break;
      default:
        built = false;
    }
    if (built) pb.DrawBitmap(Width, Height, PicBox, True, X, Y, SetToBG);
  });
}

}  // namespace xp
