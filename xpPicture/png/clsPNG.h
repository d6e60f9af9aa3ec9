// SPDX-License-Identifier: MIT
#pragma once
/// @file
/// clsPNG: the library's own PNG decoder, from the file's bytes to a picture
/// drawn into a target picture box.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "xpPicture/platform/runtime/Export.h"
#include "xpPicture/platform/runtime/Boolean.h"
#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/platform/runtime/Object.h"
#include "xpPicture/png/PictureBuilder.h"

namespace xp {
namespace png_threads {
class BufferMaker;
}
namespace png_rows {
class IdatFile;
}

/// The PNG decoder. Set the target (SetPicBox) and the options, then call
/// OpenPNG: it reads the file, inflates and unfilters the image data and
/// draws the picture into the target. The properties tell what was read.
class OMBRIX_API clsPNG {
 public:
  /// A decoder without a target.
  clsPNG();
  /// Releases the buffers and the target.
  ~clsPNG();
  /// @cond INTERNAL
  clsPNG(const clsPNG&) = delete;
  clsPNG& operator=(const clsPNG&) = delete;
  /// @endcond

  /// Decodes the file and draws it into the picture box of SetPicBox. True
  /// when the file was opened as a PNG; failures on the way are reported by
  /// the library's error convention and leave ErrorNumber set.
  Boolean OpenPNG(std::string& Filename);

  /** @name What OpenPNG read */
  //@{
  /// The image's width in pixels (IHDR).
  int32_t GetWidth() const noexcept { return Width; }
  /// The image's height in pixels (IHDR).
  int32_t GetHeight() const noexcept { return Height; }
  /// The bits per sample (IHDR).
  int32_t GetBitdepht() const noexcept { return Bitdepht; }
  /// The colour type: 0 grey, 2 RGB, 3 palette, 4 grey with alpha, 6 RGBA.
  int32_t GetColorType() const noexcept { return ColorType; }
  /// The compression method (0).
  int32_t GetCompression() const noexcept { return Compression; }
  /// The filter method (0).
  int32_t GetFilter() const noexcept { return Filter; }
  /// The interlace method: 0 none, 1 Adam7.
  int32_t GetInterlacing() const noexcept { return Interlacing; }
  /// Why the last OpenPNG failed (1: no PNG signature, ...); 0 if it did not.
  int32_t GetErrorNumber() const noexcept { return ErrorNumber; }
  /// True for an image with an alpha channel.
  Boolean GetHaveAlpha() const noexcept { return HaveAlpha; }
  /// True for an image with a tRNS chunk.
  Boolean GetHaveTransparence() const noexcept { return HaveTransparence; }
  /// True for an image with a bKGD chunk.
  Boolean GetHasBKGDChunk() const noexcept { return HasBKGDChunk; }
  /// The bKGD background colour as a COLORREF.
  int32_t GetBkgdColor() const noexcept { return BkgdColor; }
  /// Every tEXt chunk as keyword, NUL, text, NUL (UTF-8), in file order.
  const std::string& GetText() const noexcept { return Text; }
  /// Every zTXt chunk as keyword, NUL, inflated text, NUL (UTF-8).
  const std::string& GetzText() const noexcept { return zText; }
  /// The tIME chunk as day.month.year hour:minute:second ("07.03.2004 14:05:09").
  const std::string& GetModiTime() const noexcept { return ModiTime; }
  /// The gAMA chunk's gamma (0 without one).
  double gama() const noexcept { return static_cast<double>(Gamma) / 100000.0; }
  //@}

  /** @name Options, set before OpenPNG */
  //@{
  /// Whether the tRNS colour or alphas are applied.
  void SetTrans(Boolean value) noexcept;
  /// Whether the alpha channel is applied.
  void SetAlpha(Boolean value) noexcept;
  /// The picture under a see-through image.
  void SetBackgroundPicture(rt::ObjectRef value) noexcept;
  /// With OwnBkgndOn the plain colour BackColor (a COLORREF) is the background instead.
  void SetOwnBkgndColor(Boolean& OwnBkgndOn, int32_t BackColor = 0) noexcept;
  /// The picture box the image is drawn into.
  void SetPicBox(rt::ObjectRef NewPicBox) noexcept;
  /// With SetToBG the image is drawn at X, Y without resizing the target.
  void SetToBkgrnd(Boolean& SetToBG, int32_t& X, int32_t& Y) noexcept;
  /// SetToBkgrnd at 0, 0.
  void SetToBkgrnd(Boolean SetToBG) noexcept {
    int32_t x = 0, y = 0;
    SetToBkgrnd(SetToBG, x, y);
  }
  //@}

  /// Whether large pictures may be decoded on two cores (the default; the
  /// result is the same). False keeps every decode of the process on the
  /// calling thread, as the environment variable OMBRIX_DECODE_THREADS=1
  /// does from the start. Either way nothing but the decoder's own buffers
  /// is touched off the calling thread, and its helpers are finished before
  /// OpenPNG returns.
  static void SetDecodeThreads(bool many) noexcept;
  static bool DecodeThreads() noexcept;

  /// The bitmap procedures the last stage draws with (the library's own by default).
  void SetPictureBuilder(std::shared_ptr<PictureBuilder> builder) noexcept { builder_ = std::move(builder); }
  // Called with the header's size once the chunks are read, before the
  // picture is made, so that a caller can size its target without reading
  // the file itself. A handler returning false ends OpenPNG there with False.
  using HeaderHandler = std::function<bool(int32_t width, int32_t height)>;
  void SetHeaderHandler(HeaderHandler handler) noexcept { onHeader_ = std::move(handler); }

  /// @cond INTERNAL
  // --- stages: private to the library, reachable for the test and fuzz programs ---
  // reader
  Boolean IsValidSignature(const uint8_t (&sig)[8]) noexcept;
  void ReadIHDR(rt::ByteArray& chunk) noexcept;
  static void SwapBytesLong(int32_t& v) noexcept;
  static void Swap(int16_t& v) noexcept;
  static int32_t UnsignedInt(int16_t& v) noexcept;
  static int64_t FindNull(const rt::ByteArray& data, int64_t start);
  void DecompressText(rt::ByteArray& chunk) noexcept;
  void BackgroundColorRule(const rt::ByteArray& chunk) noexcept;

  // inflate
  int32_t Decompress(rt::ByteArray& data, int32_t& expected) noexcept;
  // The same reading the stream where it lies: `delivered` tells whether
  // `output` got the inflated bytes (otherwise the input stays the result).
  // `watch`, when given, sees the output buffer while it is written (see InflateWatch).
  // An `output` that holds as much as the inflate needs lends it its memory
  // (a caller that inflates again and again into one buffer): its bytes are
  // not kept, and it is empty after a failure.
  struct InflateWatch;
  int32_t DecompressInto(const uint8_t* in, size_t n, rt::ByteArray& output, bool& delivered,
                         int32_t& expected, InflateWatch* watch = nullptr) noexcept;

  // assembly
  void MakePicture() noexcept;
  // Raises error 9 for a header field outside the format (colour type, the
  // depths of that type, compression, filter and interlace methods, a size
  // of 0 or above 2^31 - 1) and error 7 for an image past kMaxImageBytes.
  void CheckHeader() const;
  // The largest image decoded: width x height x bytes per pixel, where a
  // pixel counts the bytes of its samples in the file or the 4 bytes of the
  // 32-bit picture the conversions may build, whichever is more. 256 MiB
  // holds 8192 x 8192 pixels of up to 32 bits, the largest picture box of
  // the tool, and keeps the whole decode near 1 GiB.
  static constexpr int64_t kMaxImageBytes = int64_t{1} << 28;

  // unfiltering
  int32_t BitsPerPixel() noexcept;
  int32_t Interval() noexcept;
  int32_t DataPerRow() noexcept;
  rt::ByteArray DeFilter(rt::ByteArray& data) noexcept;
  // The same, restoring the rows inside the given buffer, which becomes the
  // result; rows before `first` are restored already (by the worker that
  // followed the inflate).
  rt::ByteArray DeFilter(rt::ByteArray&& data, int32_t first = 0) noexcept;
  void ReverseSub(rt::ByteArray& row, int32_t& bpp) noexcept;
  void ReverseUp(rt::ByteArray& row, rt::ByteArray& prev) noexcept;
  void ReverseAverage(rt::ByteArray& row, rt::ByteArray& prev, int32_t& bpp) noexcept;
  void ReversePaeth(rt::ByteArray& row, rt::ByteArray& prev, int32_t& bpp) noexcept;
  static uint8_t PaethPredictor(uint8_t& a, uint8_t& b, uint8_t& c) noexcept;

  // interlace
  rt::ByteArray DeFilterInterlaced(rt::ByteArray& data) noexcept;
  // The inflated size of an interlaced image: every row of every pass with its filter byte.
  int32_t InterlacedSize();
  int32_t BerechneZeilenlänge(int32_t& w, int32_t& bits, const std::string& pattern) noexcept;
  void FilterInter(rt::ByteArray& row, uint8_t& type, rt::ByteArray& prev) noexcept;
  void PutBuffer(rt::ByteArray& image, rt::ByteArray& row, uint8_t& pass, int32_t& rowInBlock, int32_t& block,
                 int32_t& pixels) noexcept;
  void BytesToBits(rt::ByteArray& row, uint8_t& depth, int32_t& pixels) noexcept;
  rt::ByteArray ByteToEinBit(uint8_t& b) noexcept;
  rt::ByteArray ByteToZweiBit(uint8_t& b) noexcept;
  rt::ByteArray ByteToVierBit(uint8_t& b) noexcept;

  // conversion
  void Conv16To8(rt::ByteArray& data) noexcept;
  void ReverseRGB(rt::ByteArray& data) noexcept;
  // Conv16To8, then ReverseRGB, in one pass over the buffer.
  void Conv16To8ReverseRGB(rt::ByteArray& data) noexcept;
  void ReverseRGBA(rt::ByteArray& data) noexcept;
  void GrayAToRGBA(rt::ByteArray& data) noexcept;
  void Pal2To8(int32_t& w, int32_t& h, rt::ByteArray& data, int32_t rowBytes) noexcept;
  int32_t LineBytes(int32_t w, int16_t bits) noexcept;
  void Align32(int16_t bits, rt::ByteArray& data) noexcept;
  void MirrorData(rt::ByteArray& data, int32_t rowLength) noexcept;
  // ReverseRGBA, then MirrorData, in one pass over the buffer.
  void ReverseRGBAMirrored(rt::ByteArray& data, int32_t rowLength) noexcept;
  void PalToRGBA(int32_t& w, int32_t& h, int16_t& bits, rt::ByteArray& data) noexcept;

  // transparency
  void MakeRGBTransparent(rt::ByteArray& data) noexcept;
  void FillColorArray(rt::ByteArray& data, int32_t color, int32_t rowLength) noexcept;
  void BlendBkgnd(const rt::ObjectRef& obj, rt::ByteArray& data, int32_t& x, int32_t& y) noexcept;

  // Fields, in declaration order (readable by the test programs).
  rt::ByteArray IdatData;
  int32_t IdatLength = 0;
  rt::ByteArray Palette;
  int32_t CurrentBitsPerPixel = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Bitdepht = 0;
  int32_t ColorType = 0;
  int32_t Compression = 0;
  int32_t Filter = 0;
  int32_t Interlacing = 0;
  int32_t ErrorNumber = 0;
  Boolean UseAlpha = False;
  Boolean HaveAlpha = False;
  rt::ByteArray TransparencyData;
  Boolean HaveTransparence = False;
  Boolean UseTransparency = False;
  int32_t PaletteEntries = 0;
  rt::ByteArray BackgroundData;
  Boolean HasBKGDChunk = False;
  int32_t BkgdColor = 0;
  std::string Text;
  std::string ModiTime;
  std::string zText;
  int32_t Gamma = 0;
  int32_t X = 0, Y = 0;
  rt::ObjectRef BackgroundPicture;
  Boolean OwnBkgndOn = False;
  int32_t BackColor = 0;
  rt::ObjectRef PicBox;
  Boolean SetToBG = False;

  // The size of the buffer the inflate writes for `expected` bytes out of a
  // stream of `inSize` bytes (never more than such a stream can give).
  static int64_t InflateBufferSize(int32_t expected, size_t inSize);
  // The inflate's output buffer for the image data, made on a worker while
  // the header handler runs (see png/threads.h); taken by the first inflate.
  std::unique_ptr<png_threads::BufferMaker> inflateBuffer_;
  // The image data where it lies in the open file, for a plain image whose
  // rows are made as it is inflated (IdatData stays empty then); OpenPNG
  // closes it on its way out.
  std::unique_ptr<png_rows::IdatFile> idatFile_;

  // Inflate state that outlives one call: the fixed tables and the length bounds.
  struct InflateTables;
  std::unique_ptr<InflateTables> inflate_;
  int32_t MinLitLen = 0, MaxLitLen = 0, MinDistLen = 0, MaxDistLen = 0;
  Boolean StaticTablesBuilt = False;

 /// @endcond

 private:
  std::shared_ptr<PictureBuilder> builder_;
  HeaderHandler onHeader_;
};

/// Latin-1 text (tEXt, zTXt) as UTF-8.
std::string Latin1ToUtf8(const uint8_t* p, size_t n);

}  // namespace xp
