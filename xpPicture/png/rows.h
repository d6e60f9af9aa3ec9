// SPDX-License-Identifier: MIT
#pragma once
// A plain image restored and converted row by row while it is inflated: the
// inflate writes into a mapping of its own whose pages are given back behind
// it (a match reads at most 64 KiB back), each complete row is restored into
// a pair of row buffers and converted straight into its place in the
// picture. Neither the whole inflated stream nor a second whole copy of the
// picture is ever made. The result is the buffer that the whole-buffer
// stages (unfiltering, then the conversions of the colour type) would make,
// before any tRNS or alpha mix.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "xpPicture/platform/runtime/ByteArray.h"
#include "xpPicture/png/PictureBuilder.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/inflate_tables.h"
#include "xpPicture/png/threads.h"

namespace xp::png_rows {

// The conversion a restored row goes through in picture assembly.
enum class RowForm : uint8_t {
  Pad,        // grey and palette of 1, 4, 8 bits: padded to 4 bytes
  Pal2,       // 2 bits: one byte per sample, padded
  Grey16,     // the high bytes, padded
  Rgb8,       // red and blue exchanged, padded
  Rgb16,      // the high bytes, then as Rgb8
  GreyAlpha8, // grey, grey, grey, alpha; rows bottom up
  GreyAlpha16,
  Rgba8,      // red and blue exchanged; rows bottom up
  Rgba16,
};

struct RowPlan {
  bool passes = false;  // an interlaced image: its passes restored, then converted whole (or put in the target pixel by pixel)
  RowForm form = RowForm::Pad;
  int32_t width = 0, height = 0;
  size_t srcBytes = 0;  // a restored row (without its filter byte)
  size_t dstBytes = 0;  // a row of the result
  int32_t bpp = 1;      // the pixel distance of the reverse filters
  int32_t pixelBits = 0;
  bool bottomUp = false;
};

// The plan for a plain image of a header that CheckHeader takes; false for
// any other (interlaced, or outside the format).
bool PlanRows(int32_t colorType, int32_t depth, int32_t width, int32_t height, RowPlan& plan);

// Whether picture assembly streams the rows of this object's image, with
// `expected` inflated bytes asked for (and the plan when it does; for an
// interlaced image dstBytes x height is the size of its full image).
bool Streams(const clsPNG& png, int64_t expected, RowPlan& plan);

// Whether the rows of `plan` may be written as final pixels into the
// target (PictureBuilder::OpenRows): RGB, the alpha forms and grey and
// palette pictures, mixed (an alpha, a colour key) only with the target
// itself under them.
bool IntoTargetForm(const clsPNG& png, const RowPlan& plan);

// What the rows written into the target take beside the plan: the colour
// under them, with which the alpha forms are mixed when `mix` is set, and
// for grey and palette pictures the final pixel of each index (a colour
// key's mix included). An entry with a bit above the 24th set stands for an
// index that the whole-buffer way fails on.
struct TargetColours {
  uint32_t background = 0;
  bool mix = false;
  const uint32_t* colours = nullptr;  // 256 entries, for the indexed forms
  // RGB pictures with a colour key: pixels of the key's colour (0x00RRGGBB)
  // show the colour under them (the mix of alpha 0; every other is opaque)
  bool keyed = false;
  uint32_t key = 0;
};
inline constexpr uint32_t kBadIndex = 0xFF000000u;

// Where restored rows go as final pixels (`rows` of PictureBuilder::OpenRows),
// with a copy of the index colours of its own: the caller's table need not
// outlive the call that sets it.
struct RowTarget {
  uint32_t* first = nullptr;
  ptrdiff_t stride = 0;  // in pixels
  TargetColours to;
  uint32_t colours[256] = {};

  RowTarget() = default;
  RowTarget(const RowTarget&) = delete;
  RowTarget& operator=(const RowTarget&) = delete;
  void Set(uint32_t* f, ptrdiff_t s, const TargetColours& t) noexcept {
    first = f;
    stride = s;
    to = t;
    if (t.colours) {
      std::copy(t.colours, t.colours + 256, colours);
      to.colours = colours;
    }
  }
  uint32_t* Row(int32_t y) const noexcept { return first + static_cast<ptrdiff_t>(y) * stride; }
};

// The colour tables that PalToRGBA reads a grey or palette picture with a
// colour key through: for a grey one its palette becomes the builder's grey
// levels and its alphas 255 but 0 at the key's level; the count of entries
// is set. Raises as PalToRGBA does on the way.
void TakeKeyTables(clsPNG& png, PictureBuilder& pb);
// The BGRA quad of each index of `palette` (alpha 255 beyond `alphas`);
// returns the count of entries (indices from there on are not in it).
size_t KeyQuads(const rt::ByteArray& palette, const rt::ByteArray& alphas, uint32_t (&quad)[256]) noexcept;
// The final pixel of each index of a picture whose colour key applies, its
// quad mixed with `background` as the background mix does (kBadIndex past
// the entries), without changing `png`; false where PalToRGBA fails before
// any pixel.
bool KeyColours(const clsPNG& png, PictureBuilder& pb, uint32_t background, uint32_t (&colours)[256]) noexcept;

// One restored row to its place in the result (conversion.cpp, beside the
// whole-buffer conversions it matches).
void ConvertRow(const RowPlan& plan, const uint8_t* src, uint8_t* dst) noexcept;

// Below this much inflated data the whole-buffer path costs as little:
// 256 KiB, or what a ScopedStreamBytes of the tests says.
int64_t StreamWorthBytes() noexcept;
class ScopedStreamBytes {
 public:
  explicit ScopedStreamBytes(int64_t bytes) noexcept;
  ~ScopedStreamBytes();
  ScopedStreamBytes(const ScopedStreamBytes&) = delete;
  ScopedStreamBytes& operator=(const ScopedStreamBytes&) = delete;

 private:
  int64_t previous_;
};

// Above this much inflated data the rows are made on a second thread while
// the inflate runs: 4 x png_threads::WorthBytes(), 8 MiB.
inline int64_t PipelineWorthBytes() noexcept { return 4 * png_threads::WorthBytes(); }

// The inflate's output: pages of a mapping of its own, untouched until
// written, and given back once read.
class Mapping {
 public:
  Mapping() = default;
  ~Mapping();
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  bool Make(size_t n) noexcept;
  uint8_t* data() const noexcept { return p_; }
  // The whole pages inside [from, to), read no more, put to use again from
  // `at` on (a place not touched yet), where they keep their old bytes:
  // moved there, without the cost of fresh pages. Given back to the system
  // where they do not fit. Returns where the moved pages end.
  size_t Recycle(size_t from, size_t to, size_t at) noexcept;

 private:
  uint8_t* p_ = nullptr;
  size_t n_ = 0;
  bool movable_ = true;  // false once the kernel refused a move
};

// The image data of a file where it lies: the data parts of its IDAT
// chunks, joined in file order, read from the open file (or from the file's
// bytes, for a file that was read whole) as they are needed.
class IdatFile {
 public:
  IdatFile(int fd, std::vector<uint8_t> whole) : fd_(fd), whole_(std::move(whole)) {}
  ~IdatFile();
  IdatFile(const IdatFile&) = delete;
  IdatFile& operator=(const IdatFile&) = delete;
  // The next chunk's data part: `length` bytes at `at` in the file.
  void Add(int64_t at, int64_t length);
  int64_t Size() const noexcept { return size_; }
  // `n` bytes of the file at `at`, 0 past its end; false for a read error.
  // `got`, when given, is the number of bytes the file had there.
  bool ReadAt(int64_t at, uint8_t* dst, size_t n, size_t* got = nullptr) const noexcept;
  // Bytes [from, from + n) of the joined data; bytes the file no longer
  // has (it shrank, or a read failed) read as 0, and Changed() tells.
  void Read(int64_t from, uint8_t* dst, size_t n) const noexcept;
  // All of it.
  rt::ByteArray All() const;
  // Some of the image data the walk found could not be read again: the
  // file was cut or changed under the decoder, or a read failed.
  bool Changed() const noexcept { return changed_; }
  // The file is still long enough for all of it (a cut one is Changed()).
  bool StillThere() const noexcept;

 private:
  struct Piece {
    int64_t at, joined, length;
  };
  int fd_;
  std::vector<uint8_t> whole_;
  std::vector<Piece> pieces_;
  int64_t size_ = 0;
  mutable bool changed_ = false;
};

// The rows of the seven passes of an interlaced image restored and put in
// their places in the full image (`image`, zero bytes of its size), as far as
// the inflated bytes go: what DeFilterInterlaced does, in pieces.
class PassWalk {
 public:
  PassWalk(clsPNG& png, rt::ByteArray image);
  // Every pass row written as final pixels into the target's rows instead
  // (PictureBuilder::OpenRows; `to` as for RowStream::IntoTarget), each
  // pixel at its place in the picture: no full image is made.
  void IntoTarget(uint32_t* first, ptrdiff_t stride, const TargetColours& to) noexcept;
  // The index colours the rows used (kBadIndex shows an index the whole-buffer way fails on).
  uint32_t Used() const noexcept { return used_; }
  // The rows whose bytes lie inside the first `have` bytes of `data` (the
  // whole stream, from its first byte); the position of the next row.
  int64_t RowsUpTo(const uint8_t* data, int64_t have);
  bool Done() const noexcept { return pass_ > 7; }
  bool Empty() const noexcept { return image_.empty(); }
  rt::ByteArray Take() noexcept { return std::move(image_); }

 private:
  void PutPixels(int32_t firstColumn, int32_t columnStep, int32_t y);
  clsPNG& png_;
  rt::ByteArray image_, cur_, prev_;
  RowTarget target_;
  uint32_t used_ = 0;
  RowPlan passPlan_;
  std::vector<uint32_t> pixelRow_;
  int32_t W_ = 0, b_ = 0, L_ = 0, rows_ = 0, pixels_ = 0, row_ = 0;
  int pass_ = 1;
  bool inPass_ = false;
  int64_t pos_ = 0;
};

// The memory of a watched inflate: the output in a window whose pages move
// on behind what is read, and the input, when given in pieces, read from
// the file ahead of the inflate.
class Window : public clsPNG::InflateWatch {
 public:
  // The input read from `file` in pieces ahead of the inflate, from byte
  // `skip` of the joined data on, instead of given whole: the place the
  // inflate reads it from (nullptr when it cannot be had).
  const uint8_t* InputFrom(const IdatFile& file, int64_t skip) noexcept;
  int64_t Input(int64_t at, int64_t upto) noexcept override;
  uint8_t* Lend(int64_t size) noexcept override;

 protected:
  // The window's pages before `read` (bytes no longer needed but by a
  // match), `bytes` having been written, put to use again ahead.
  void MoveOn(int64_t bytes, size_t read) noexcept;
  Mapping window_;
  // Pages are moved on this many bytes at a time: the window and the input
  // each keep about twice this beyond a match's reach. With a worker in the
  // process each move costs the other core a TLB flush, so it moves less
  // often; alone, a small step keeps fewer fresh pages in use.
  size_t step_ = size_t{128} << 10;

 private:
  Mapping input_;
  const IdatFile* file_ = nullptr;
  int64_t skip_ = 0, inSize_ = 0, filled_ = 0;
  size_t inReleased_ = 0, inAhead_ = 0;
  size_t released_ = 0, ahead_ = 0;
};

// Watches the inflate of an interlaced image and restores its passes into
// the full image as their rows come. Complete() tells whether the stream
// held every row; only then is Take() the result.
class PassStream final : public Window {
 public:
  // `image`: the full image's zero bytes; `needed`: the bytes of every pass row.
  PassStream(clsPNG& png, rt::ByteArray image, int64_t needed) : walk_(png, std::move(image)), needed_(needed) {}
  // The pixels into the target's rows (PassWalk::IntoTarget). Before Begin.
  void IntoTarget(uint32_t* first, ptrdiff_t stride, const TargetColours& to) noexcept {
    walk_.IntoTarget(first, stride, to);
  }
  void Begin(uint8_t* out, int64_t) noexcept override { out_ = out; }
  void Written(int64_t bytes) noexcept override;
  void End(int64_t bytes) noexcept override;
  bool Complete() const noexcept {
    return !failed_ && walk_.Done() && total_ >= needed_ && !(walk_.Used() & kBadIndex);
  }
  bool Empty() const noexcept { return walk_.Empty(); }
  rt::ByteArray Take() noexcept { return walk_.Take(); }

 private:
  PassWalk walk_;
  const int64_t needed_;
  bool failed_ = false;
  const uint8_t* out_ = nullptr;
  int64_t total_ = -1;
};

// Watches the inflate of a plain image and makes its picture as the rows
// come. Complete() tells whether the stream gave exactly the image's rows;
// only then is Take() the result.
// With `threaded`, the rows are made on a worker of the decoder's own one
// step behind the inflate (joined by End, always); it touches nothing but
// the window and the picture's buffer. Into a large target, a second worker
// faults the target's pages in ahead of the rows (the kernel clears each page
// as it is first touched; that work is taken off the rows' worker).
class RowStream final : public Window {
 public:
  RowStream(const RowPlan& plan, bool threaded) : plan_(plan), L_(plan.srcBytes + 1), threaded_(threaded) {
    if (threaded) step_ = size_t{512} << 10;
  }
  ~RowStream() override { Stop(); }
  // The result's memory (the one `made` has made ahead, when given) and the
  // row pair; false when they cannot be had.
  bool Prepare(png_threads::BufferMaker* made) noexcept;
  // The rows written as final pixels into the target's own (0x00RRGGBB,
  // `rows` of PictureBuilder::OpenRows) instead of a picture buffer, as `to`
  // says. Before Prepare. `written(context, n)` is told, on this thread,
  // that the first n rows are in.
  void IntoTarget(uint32_t* first, ptrdiff_t stride, const TargetColours& to,
                  void (*written)(void*, int32_t) noexcept = nullptr, void* context = nullptr) noexcept;
  void Begin(uint8_t* out, int64_t size) noexcept override;
  void Written(int64_t bytes) noexcept override;
  void End(int64_t bytes) noexcept override;
  bool Complete() const noexcept;
  rt::ByteArray Take() noexcept { return std::move(result_); }

 private:
  void RowsUpTo(int64_t bytes) noexcept;
  void Tell(int32_t done) noexcept;
  void Run() noexcept;
  void Stop() noexcept;
  void StartFaulting() noexcept;
  void StopFaulting() noexcept;
  static constexpr int64_t kEnded = int64_t{1} << 62;
  static constexpr int64_t kLagStep = int64_t{64} << 10;
  RowPlan plan_;
  const size_t L_;
  bool threaded_;
  std::thread worker_;
  std::thread faulter_;
  std::atomic<bool> faultStop_{false};
  std::atomic<int64_t> written_{0};
  std::atomic<int32_t> shared_{0};  // rows done, as the worker publishes them
  int64_t woken_ = 0;               // the bytes written when the worker was last woken
  const uint8_t* out_ = nullptr;
  rt::ByteArray result_;
  std::vector<uint8_t> cur_, prev_;
  RowTarget target_;
  uint32_t used_ = 0;  // the index colours the rows used
  void (*tellRows_)(void*, int32_t) noexcept = nullptr;
  void* tellContext_ = nullptr;
  int32_t told_ = 0;
  int32_t done_ = 0;
  int64_t total_ = -1;
};

// Restored row `src` of `plan` as the final pixels 0x00RRGGBB of the target,
// in one pass: what ConvertRow and then the bitmap of those rows would give
// (see TargetColours). Returns the OR of the index colours the row used.
uint32_t TargetRow(const RowPlan& plan, const uint8_t* src, uint32_t* out, const TargetColours& to) noexcept;

}  // namespace xp::png_rows
