/*
 * Decodes GIF data through giflib into frames of palette indices and composes them on demand into
 * a 32-bit canvas. LoadFile reads the bytes and hands them to LoadMemory, which walks the records,
 * stores frames and colour tables in blocks from Take, and then fixes the canvas size and the
 * painted rectangle. Select plays frames in order through Apply, since each picture builds on the
 * one before it; going back means starting again from an empty canvas. Clip gives the part of a
 * frame that loading, composing and change tracking all work with.
 */
#include "xpPicture/platform/gdiplus/GifImage.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "xpPicture/platform/modules/images/ImagesModule.h"
#include "xpPicture/platform/os/Files.h"

namespace xp::platform::gif {
namespace {

// The same numbers as in GdiplusStatus, because GdipLoadImageFromFile passes them to its caller
// unchanged.
constexpr int32_t kOk = 0, kOutOfMemory = 3, kFileNotFound = 10, kAccessDenied = 12, kUnknownFormat = 13;
constexpr size_t kBlockBytes = size_t{1} << 20;

// giflib, from the images module (loaded on the first GIF; LoadMemory
// checks that it is there before any other call).
const images::ModuleTable& Giflib() { return *images::Module(); }

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// The read callback for giflib. At the end of the data it returns fewer bytes than asked, or 0,
// which giflib takes as a read error, so a truncated file ends in a failed call instead of a read
// past the buffer.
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
    Giflib().dGifCloseFile(g, &err);
  }
};

// What a graphic control extension says about the next image; the defaults stand for a frame that
// has none, with -1 for no transparent index.
struct PendingControl {
  int32_t disposal = 0, transparent = -1, delay = 0;
};

// Reads one frame's pixel rows; false when the data ends or is damaged.
bool ReadRows(GifFileType* g, const Frame& f, uint8_t* base, bool interlaced) {
  const int w = f.width, h = f.height;
  // Interlaced rows arrive in four passes but are stored in their final places. For a height of 10
  // the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
  if (interlaced) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < h; y += kStep[pass])
        if (Giflib().dGifGetLine(g, base + static_cast<size_t>(y) * static_cast<size_t>(w), w) == GIF_ERROR) return false;
  } else {
    for (int y = 0; y < h; ++y)
      if (Giflib().dGifGetLine(g, base + static_cast<size_t>(y) * static_cast<size_t>(w), w) == GIF_ERROR) return false;
  }
  return true;
}

void ReadExtension(GifFileType* g, int code, GifByteType* ext, PendingControl& gce, std::optional<uint16_t>& loop,
                   bool& damaged) {
  // ext[0] is the length of the block and the data starts at ext[1]. A packed byte of 0x09 gives
  // disposal 2 with the transparent flag set; delay bytes 2C 01 give 300.
  if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
    gce.disposal = (ext[1] >> 2) & 7;
    gce.delay = ext[2] | (ext[3] << 8);
    gce.transparent = (ext[1] & 1) ? ext[4] : -1;
  }
  bool looping = code == APPLICATION_EXT_FUNC_CODE && ext != nullptr && ext[0] == 11 &&
                 (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0);
  // Every sub-block has to be read, wanted or not, so that giflib stands at the next record
  // afterwards; it sets ext to null at the end of the chain.
  while (ext != nullptr) {
    if (Giflib().dGifGetExtensionNext(g, &ext) == GIF_ERROR) {
      damaged = true;
      return;
    }
    // Sub-block 1 of a looping extension holds the count, low byte first. Only the first one in
    // the extension is taken.
    if (looping && ext != nullptr && ext[0] >= 3 && ext[1] == 1) {
      loop = static_cast<uint16_t>(ext[2] | (ext[3] << 8));
      looping = false;
    }
  }
}

}  // namespace

int32_t Image::LoadFile(const std::string& path, std::unique_ptr<Image>& out) {
  out.reset();
  std::vector<uint8_t> bytes;
  try {
    // A file over the reader's size limit counts as out of memory; faults without a case of their
    // own are reported as file not found.
    switch (ReadRegularFile(path, bytes)) {
      case FileFault::kNone: break;
      case FileFault::kAccessDenied: return kAccessDenied;
      case FileFault::kTooLarge: return kOutOfMemory;
      default: return kFileNotFound;
    }
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
  return LoadMemory(bytes.data(), bytes.size(), out);
}

// The image is built apart and moved to out as the last step, so any failure leaves out empty.
// With firstFrameOnly, reading stops after one whole frame.
int32_t Image::LoadMemory(const uint8_t* data, size_t size, std::unique_ptr<Image>& out, bool firstFrameOnly) {
  out.reset();
  if (!images::Module()) return kUnknownFormat;
  try {
    Reader reader{data, size, 0};
    int err = 0;
    std::unique_ptr<GifFileType, GifCloser> g(Giflib().dGifOpen(&reader, ReadMemory, &err));
    if (!g) return err == D_GIF_ERR_NOT_ENOUGH_MEM ? kOutOfMemory : kUnknownFormat;

    auto img = std::make_unique<Image>();
    int64_t canvasW = g->SWidth, canvasH = g->SHeight;
    // The logical screen is bounded before any frame is read.
    if (canvasW * canvasH > kMaxCanvasPixels) return kOutOfMemory;
    const uint32_t* globalColors = nullptr;  // the global table, once a frame uses it
    PendingControl gce;
    // A break inside the switch leaves only the switch, so these flags are what end the loop.
    // Damage does not fail the load by itself; that depends on whether a whole frame came before
    // it.
    bool damaged = false, done = false;
    while (!done && !damaged) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (Giflib().dGifGetRecordType(g.get(), &type) == GIF_ERROR) break;
      switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
          if (Giflib().dGifGetImageDesc(g.get()) == GIF_ERROR) {
            damaged = true;
            break;
          }
          // giflib keeps a record of every descriptor read, in an array it
          // grows by one each time (memory and copying for every frame):
          // the frame is ours now, its record is dropped at once.
          Giflib().gifFreeSavedImages(g.get());
          g->ImageCount = 0;  // the next descriptor starts a fresh array
          const GifImageDesc& d = g->Image;
          // A frame's own colour table goes before the global one; a frame with neither cannot be
          // shown and counts as damage.
          const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : g->SColorMap;
          int64_t pixels = int64_t{d.Width} * d.Height;
          if (d.Width <= 0 || d.Height <= 0 || map == nullptr || map->Colors == nullptr) {
            damaged = true;
            break;
          }
          const bool ownColors = d.ColorMap != nullptr;
          const int colors = std::clamp(map->ColorCount, 0, 256);
          // The global table is charged only to the first frame that uses it, as later frames
          // share the converted copy. 256 colours cost 1024 bytes.
          const int64_t tableBytes = ownColors || !globalColors ? int64_t{colors} * 4 : 0;
          // Tested before anything is allocated for the frame. Unlike damage, going over a limit
          // fails the whole load, even when earlier frames were complete.
          if (pixels > kMaxCanvasPixels ||
              img->FrameBytes() + pixels + tableBytes + int64_t{sizeof(Frame)} * 2 > kMaxFrameBytes)
            return kOutOfMemory;
          Frame f;
          f.left = d.Left;
          f.top = d.Top;
          f.width = d.Width;
          f.height = d.Height;
          f.disposal = gce.disposal;
          f.transparent = gce.transparent;
          f.delay = gce.delay;
          // A control extension holds for one image only; without this, its delay and transparency
          // would carry over to a following frame that has none.
          gce = PendingControl{};
          const uint32_t* table = ownColors ? nullptr : globalColors;
          if (!table) {
            auto* t = reinterpret_cast<uint32_t*>(img->Take(static_cast<size_t>(colors) * 4));
            for (int i = 0; i < colors; ++i) {
              const GifColorType& c = map->Colors[i];
              // Opaque 0xAARRGGBB: red 12, green 34, blue 56 in hexadecimal give 0xFF123456. The
              // alpha byte lets a palette colour be told from an untouched canvas pixel, which is
              // 0.
              t[i] = 0xFF000000u | (uint32_t{c.Red} << 16) | (uint32_t{c.Green} << 8) | uint32_t{c.Blue};
            }
            table = t;
            if (!ownColors) globalColors = t;
          }
          f.palette = table;
          f.colors = static_cast<uint16_t>(colors);
          uint8_t* rows = img->Take(static_cast<size_t>(pixels));
          std::memset(rows, 0, static_cast<size_t>(pixels));
          f.indices = rows;
          // The frame joins the list only after all its rows are read, so a half-read one is never
          // shown.
          if (!ReadRows(g.get(), f, rows, d.Interlace)) {
            damaged = true;
            break;
          }
          img->frames_.push_back(f);
          if (firstFrameOnly) done = true;
          break;
        }
        case EXTENSION_RECORD_TYPE: {
          int code = 0;
          GifByteType* ext = nullptr;
          if (Giflib().dGifGetExtension(g.get(), &code, &ext) == GIF_ERROR) {
            damaged = true;
            break;
          }
          ReadExtension(g.get(), code, ext, gce, img->loopCount_, damaged);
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
    if (img->frames_.empty()) return kUnknownFormat;
    // When the logical screen has no area, the first frame sets the canvas: left 10 and width 50
    // give a width of 60. The limit is tested again below because this size was not known earlier.
    if (canvasW <= 0 || canvasH <= 0) {
      canvasW = int64_t{img->frames_[0].left} + img->frames_[0].width;
      canvasH = int64_t{img->frames_[0].top} + img->frames_[0].height;
    }
    if (canvasW * canvasH > kMaxCanvasPixels) return kOutOfMemory;
    img->width_ = static_cast<int32_t>(canvasW);
    img->height_ = static_cast<int32_t>(canvasH);
    // Starts inside out, so that the first visible frame replaces every edge. If no frame touches
    // the canvas it stays inverted and is set to empty after the loop.
    img->painted_ = {img->width_, img->height_, 0, 0};
    for (uint32_t i = 0; i < img->FrameCount(); ++i) {
      const auto c = img->Clip(i);
      if (c[0] >= c[2] || c[1] >= c[3]) continue;
      auto& p = img->painted_;
      p = {std::min(p[0], c[0]), std::min(p[1], c[1]), std::max(p[2], c[2]), std::max(p[3], c[3])};
    }
    if (img->painted_[0] >= img->painted_[2]) img->painted_ = {0, 0, 0, 0};
    // Composed before the image is handed over, so that running out of memory here is still
    // reported as a failed load.
    img->Select(0);
    out = std::move(img);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

// Hands out memory that lives as long as the image. The pieces never move: when the list of blocks
// grows, only the owning pointers are moved, so frames can keep plain pointers to their tables and
// indices.
uint8_t* Image::Take(size_t n) {
  // Rounds up to a multiple of 4, so 5 becomes 8 and the next piece again starts on a 4-byte
  // boundary.
  n = (n + 3) & ~size_t{3};  // colour tables stay aligned
  if (blockUsed_ + n <= blockSize_) {
    uint8_t* p = blocks_.back().get() + blockUsed_;
    blockUsed_ += n;
    return p;
  }
  // Blocks grow from 4 KiB to 1 MiB, so that a small image stays small; a
  // piece larger than the next block has a block of its own, put before the
  // block being filled.
  const size_t next = std::clamp(blockSize_ * 2, size_t{4096}, kBlockBytes);
  // The limit is a quarter of the next block. Before the first block that is 1024 bytes, so a
  // table of 256 colours still goes into a shared block while 1028 bytes get their own.
  if (n > next / 4) {
    held_ += static_cast<int64_t>(n);
    // The block being filled must stay last, because the quick path above takes its memory from
    // blocks_.back().
    blocks_.insert(blocks_.end() - (blockSize_ ? 1 : 0), std::make_unique<uint8_t[]>(n));
    return blocks_[blocks_.size() - (blockSize_ ? 2 : 1)].get();
  }
  held_ += static_cast<int64_t>(next);
  blocks_.push_back(std::make_unique<uint8_t[]>(next));
  blockSize_ = next;
  blockUsed_ = n;
  return blocks_.back().get();
}

// Counts whole blocks and the reserved capacity of both lists, not just the bytes in use, so that
// LoadMemory holds the real allocation against its limit.
int64_t Image::FrameBytes() const noexcept {
  return held_ + static_cast<int64_t>(frames_.capacity() * sizeof(Frame) +
                                      blocks_.capacity() * sizeof(std::unique_ptr<uint8_t[]>));
}

// The canvas covers only the painted rectangle, not the whole image. Setting composed_ to -1 makes
// frame 0 the next one that Select applies.
void Image::Reset() {
  const size_t n = static_cast<size_t>(painted_[2] - painted_[0]) * static_cast<size_t>(painted_[3] - painted_[1]);
  if (canvas_.size() != n) canvas_.assign(n, 0);
  else std::fill(canvas_.begin(), canvas_.end(), 0u);
  saved_.clear();
  composed_ = -1;
}

// Gives left, top, right, bottom in image coordinates, right and bottom exclusive. On a canvas 100
// wide, a frame at left 90 with width 20 covers 90 to 100.
std::array<int32_t, 4> Image::Clip(uint32_t index) const {
  const Frame& f = frames_[index];
  int32_t x0 = std::max(f.left, 0), y0 = std::max(f.top, 0);
  int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{f.left} + f.width, width_));
  int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{f.top} + f.height, height_));
  // A frame wholly outside the canvas, or touching it along an edge only,
  // covers nothing (and so lies in no part of the canvas that is kept).
  if (x1 <= x0 || y1 <= y0) x1 = x0 = y1 = y0 = 0;
  return {x0, y0, x1, y1};
}

std::array<int32_t, 4> Image::ChangeFromPrevious(uint32_t index) const {
  if (index >= frames_.size()) return {0, 0, 0, 0};
  // A loop starts again from an empty canvas, so anything painted by any frame may change.
  if (index == 0) return painted_;
  std::array<int32_t, 4> r = Clip(index);
  const int32_t disposal = frames_[index - 1].disposal;
  // These disposals alter the previous frame's area before the new frame is drawn, so it belongs
  // to the change. A previous part {0, 0, 10, 10} and a new one {20, 0, 30, 10} give {0, 0, 30,
  // 10}.
  if (disposal == 2 || disposal == 3) {
    const auto p = Clip(index - 1);
    if (p[0] < p[2] && p[1] < p[3]) {
      if (r[0] >= r[2] || r[1] >= r[3]) r = p;
      else r = {std::min(r[0], p[0]), std::min(r[1], p[1]), std::max(r[2], p[2]), std::max(r[3], p[3])};
    }
  }
  return r;
}

// Moving from frame 2 to 5 applies 3, 4 and 5; moving from 5 to 2 resets and applies 0, 1 and 2.
// Selecting the composed frame again costs nothing.
void Image::Select(uint32_t index) {
  if (index >= frames_.size()) return;
  if (composed_ < 0 || static_cast<int64_t>(index) < composed_) Reset();
  while (composed_ < static_cast<int64_t>(index)) Apply(static_cast<uint32_t>(++composed_));
  active_ = index;
}

// Expects the canvas to show frame index - 1 exactly, or to be empty for frame 0. The previous
// frame is disposed of first, then the area under this one is saved if needed, and only then is it
// painted.
void Image::Apply(uint32_t index) {
  // Every frame's part lies inside the painted part, which the canvas holds.
  int32_t x0, y0, x1, y1;
  if (index > 0) {
    const Frame& prev = frames_[index - 1];
    const auto c = Clip(index - 1);
    x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
    const size_t n = static_cast<size_t>(x1 - x0);
    // Disposal 2 clears the area to 0, which is transparent, and not to a background colour.
    if (prev.disposal == 2) {
      for (int32_t y = y0; y < y1; ++y)
        std::fill_n(canvas_.begin() + static_cast<ptrdiff_t>(Index(x0, y)), n, 0u);
    } else if (prev.disposal == 3 && saved_.size() == n * static_cast<size_t>(y1 - y0)) {
      // the previous frame painted only its area: that area comes back
      for (int32_t y = y0; y < y1; ++y)
        std::copy_n(saved_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y - y0) * n), n,
                    canvas_.begin() + static_cast<ptrdiff_t>(Index(x0, y)));
    }
  }
  const Frame& f = frames_[index];
  const auto c = Clip(index);
  x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
  // Has to come after the previous frame's disposal and before painting, as these are the pixels
  // that the next Apply puts back.
  if (f.disposal == 3) {
    const size_t n = static_cast<size_t>(x1 - x0);
    saved_.resize(n * static_cast<size_t>(y1 - y0));
    for (int32_t y = y0; y < y1; ++y)
      std::copy_n(canvas_.begin() + static_cast<ptrdiff_t>(Index(x0, y)), n,
                  saved_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y - y0) * n));
  }
  // The frame's table widened to every index: one past it shows opaque black.
  uint32_t pal[256];
  // Indices are bytes, so with all 256 entries filled the loops below can look up any pixel
  // without a range test.
  std::copy_n(f.palette, f.colors, pal);
  std::fill(pal + f.colors, pal + 256, 0xFF000000u);
  const int32_t key = f.transparent;
  for (int32_t y = y0; y < y1; ++y) {
    // Indices are stored for the full frame, clipped parts included, so the row length is f.width
    // and not the visible width.
    const uint8_t* src = f.indices + static_cast<size_t>(y - f.top) * static_cast<size_t>(f.width) +
                         static_cast<size_t>(x0 - f.left);
    uint32_t* dst = canvas_.data() + Index(x0, y);
    const int32_t n = x1 - x0;
    // Pixels with the transparent index are skipped, which lets the earlier frames show through.
    if (key < 0) {
      for (int32_t x = 0; x < n; ++x) dst[x] = pal[src[x]];
    } else {
      for (int32_t x = 0; x < n; ++x)
        if (src[x] != key) dst[x] = pal[src[x]];
    }
  }
}

}  // namespace xp::platform::gif
