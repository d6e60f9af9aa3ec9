// SPDX-License-Identifier: MIT
// clsPNG: Adam7 interlaced images, pass by pass into one full image.
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/filters.h"
#include "xpPicture/png/rows.h"

#include <algorithm>

namespace xp {
namespace {

// Rebuilds a picture from the seven reduced images of an Adam7 stream. The pass table gives the
// columns and rows a pass covers; row lengths and row counts are derived from it. PassWalk takes
// the rows in stream order, because a filter may need the restored row before, undoes the filter,
// and either converts the row into a 32-bit target or has PutBuffer spread it over an unpadded
// full image. It keeps its place between calls, so data still being inflated and a complete buffer
// go through the same code.
constexpr const char* kModule = "clsPNG";

// The columns are held twice and must agree: the pattern counts pixels, firstColumn and columnStep
// place them. Pattern "37" means columns 2 and 6 counted from 0, hence first 2, step 4.
struct PassGeometry {
  const char* pattern;  // columns covered in every block of 8, 1-based
  int firstColumn;
  int columnStep;
  int rowsInBlock[4];   // 1-based rows of the block, in order
  // Number of rowsInBlock entries in use; the unused ones are 0, which is no valid 1-based row.
  int rowCycle;
};

constexpr PassGeometry kPasses[7] = {
    {"1", 0, 8, {1}, 1},          {"5", 4, 8, {1}, 1},          {"15", 0, 4, {5}, 1},
    {"37", 2, 4, {1, 5}, 2},      {"1357", 0, 2, {3, 7}, 2},    {"2468", 1, 2, {1, 3, 5, 7}, 4},
    {"12345678", 0, 1, {2, 4, 6, 8}, 4},
};

// Full blocks of 8 rows give a fixed count, and the remainder r adds a row for each block row it
// reaches. For h = 10 (q = 1, r = 2), pass 7 has 4 + 1 = 5 rows.
int32_t PassRows(int pass, int32_t h) {
  const int32_t q = h / 8, r = h % 8;
  switch (pass) {
    case 1: case 2: return q + (r > 0);
    case 3: return q + (r > 4);
    case 4: return 2 * q + (r > 0) + (r > 4);
    case 5: return 2 * q + (r > 2) + (r > 6);
    case 6: return 4 * q + (r > 0) + (r > 2) + (r > 4) + (r > 6);
    case 7: return 4 * q + (r > 1) + (r > 3) + (r > 5) + (r > 7);
  }
  return 0;
}

}  // namespace

// Bytes in one pass row, without the filter byte. With w = 10, bits = 24 and pattern "15": one
// full block gives 2 pixels, the 2 columns left over give 1, so 3 pixels take 9 bytes. Passing
// bits = 8 yields the pixel count itself.
int32_t clsPNG::BerechneZeilenlänge(int32_t& w, int32_t& bits, const std::string& pattern) noexcept {
  int32_t result = 0;
  Procedure p("BerechneZeilenlänge", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t r = rt::Mod<int32_t>(w, 8);
    int32_t k = 0;
    for (char c : pattern) {
      // Stopping at the first column beyond the remainder relies on the pattern's digits
      // ascending.
      if (c - '0' > r) break;
      ++k;
    }
    const int32_t n = rt::Add<int32_t>(rt::Mul<int32_t>(w / 8, static_cast<int32_t>(pattern.size())), k);
    result = rt::Add<int32_t>(rt::Mul<int32_t>(n, bits), 7) / 8;
  });
  return result;
}

void clsPNG::FilterInter(rt::ByteArray& row, uint8_t& type, rt::ByteArray& prev) noexcept {
  Procedure p("FilterInter", kKindClass, kModule);
  XP_STEP(p, {
    int32_t bpp = Interval();
    switch (type) {
      case 1: ReverseSub(row, bpp); break;
      case 2: ReverseUp(row, prev); break;
      case 3: ReverseAverage(row, prev, bpp); break;
      case 4: ReversePaeth(row, prev, bpp); break;
      default: break;
    }
  });
  // Saved after the filter is undone, since the next row predicts from restored bytes, and before
  // PutBuffer can widen the row to one byte per sample.
  XP_STEP(p, prev = row);
}

// Highest bit first, the order of pixels in a PNG byte: 0xA0 gives 1, 0, 1, 0, 0, 0, 0, 0.
rt::ByteArray clsPNG::ByteToEinBit(uint8_t& b) noexcept {
  rt::ByteArray r(8);
  for (int i = 0; i < 8; ++i) r.data()[i] = (b >> (7 - i)) & 1;
  return r;
}

// The leftmost pixel is in the top two bits: 0x1B gives 0, 1, 2, 3.
rt::ByteArray clsPNG::ByteToZweiBit(uint8_t& b) noexcept {
  rt::ByteArray r(4);
  for (int i = 0; i < 4; ++i) r.data()[i] = (b >> (6 - 2 * i)) & 3;
  return r;
}

rt::ByteArray clsPNG::ByteToVierBit(uint8_t& b) noexcept {
  rt::ByteArray r(2);
  r.data()[0] = b >> 4;
  r.data()[1] = b & 15;
  return r;
}

// Replaces the packed row by one byte per sample and cuts the padding samples of its last byte. At
// depth 2 with 3 pixels, 0xE4 becomes 3, 2, 1 and the fourth sample is dropped. A depth other than
// 1, 2 or 4 yields zeros.
void clsPNG::BytesToBits(rt::ByteArray& row, uint8_t& depth, int32_t& pixels) noexcept {
  Procedure p("BytesToBits", kKindClass, kModule);
  XP_STEP(p, {
    if (pixels < 0) rt::Raise(rt::errSubscript);
    const size_t n = row.size();
    const uint8_t* in = row.data();
    std::vector<uint8_t> out;
    if (depth == 1 || depth == 2 || depth == 4) {
      const int per = 8 / depth;
      const int mask = (1 << depth) - 1;
      out.resize(n * static_cast<size_t>(per));
      uint8_t* o = out.data();
      for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < per; ++k) *o++ = static_cast<uint8_t>((in[i] >> (8 - depth * (k + 1))) & mask);
    }
    out.resize(static_cast<size_t>(pixels), 0);
    row = rt::ByteArray(std::move(out));
  });
}

// m is the 1-based row within a block of 8 and k the 1-based block. With W = 10, B = 3, m = 3 and
// k = 2, the row starts at 240 + 60 = byte 300.
void clsPNG::PutBuffer(rt::ByteArray& image, rt::ByteArray& row, uint8_t& pass, int32_t& m, int32_t& k,
                       int32_t& pixels) noexcept {
  Procedure p("PutBuffer", kKindClass, kModule);
  XP_STEP(p, {
    const int32_t b = BitsPerPixel();
    int32_t B;
    if (b < 8) {
      B = 1;
      uint8_t depth = static_cast<uint8_t>(Bitdepht);
      BytesToBits(row, depth, pixels);
    } else {
      B = rt::RoundTo<int32_t>(b / 8.0);
    }
    const int64_t n = static_cast<int64_t>(row.size());
    const int32_t W = Width;
    const int32_t start = rt::Add<int32_t>(
        rt::Mul<int32_t>(rt::Mul<int32_t>(rt::Mul<int32_t>(W, 8), B), rt::Sub<int32_t>(k, 1)),
        rt::Mul<int32_t>(rt::Mul<int32_t>(W, rt::Sub<int32_t>(m, 1)), B));
    if (pass == 7) {
      // Pass 7 covers whole picture rows, so its bytes are contiguous and need no spreading.
      uint8_t* dst = image.Span(start, n);
      png_buffers::Copy(dst, row.data(), static_cast<size_t>(n));
      return;
    }
    if (pass < 1 || pass > 6) return;
    const PassGeometry& g = kPasses[pass - 1];
    const int64_t pixelsInRow = B > 0 ? (n + B - 1) / B : 0;
    if (pixelsInRow == 0) return;
    // the last pixel's place decides whether all of them fit
    const int64_t lastAt = int64_t{start} + (g.firstColumn + (pixelsInRow - 1) * g.columnStep) * int64_t{B};
    const int64_t lastBytes = n - (pixelsInRow - 1) * B;
    if (start < 0 || lastAt + lastBytes > static_cast<int64_t>(image.size())) rt::Raise(rt::errSubscript);
    uint8_t* img = image.data() + start + int64_t{g.firstColumn} * B;
    const uint8_t* src = row.data();
    const size_t stepBytes = static_cast<size_t>(g.columnStep) * static_cast<size_t>(B);
    if (B == 1) {
      for (int64_t j = 0; j < n; ++j) img[j * g.columnStep] = src[j];
    } else if (n % B == 0) {
      for (int64_t j = 0; j < pixelsInRow; ++j) std::memcpy(img + j * stepBytes, src + j * B, static_cast<size_t>(B));
    } else {
      // The row ends in a partial pixel, so bytes are placed singly and nothing is read past the
      // row's end.
      for (int64_t i = 0; i < n; ++i) img[(i / B) * stepBytes + (i % B)] = src[i];
    }
  });
}

// Each row adds one byte for its filter type. A 1 x 1 image at 8 bits needs 2 bytes: later passes
// have either no columns or no rows.
int32_t clsPNG::InterlacedSize() {
  int32_t total = 0;
  int32_t w = Width, b = BitsPerPixel();
  for (int pass = 1; pass <= 7; ++pass) {
    const int32_t L = BerechneZeilenlänge(w, b, kPasses[pass - 1].pattern);
    if (L < 1) continue;
    total = rt::Add<int32_t>(total, rt::Mul<int32_t>(PassRows(pass, Height), rt::Add<int32_t>(L, 1)));
  }
  return total;
}

namespace png_rows {

PassWalk::PassWalk(clsPNG& png, rt::ByteArray image) : png_(png), image_(std::move(image)) {
  W_ = png.Width;
  b_ = png.BitsPerPixel();
}

void PassWalk::IntoTarget(uint32_t* first, ptrdiff_t stride, const TargetColours& to) noexcept {
  target_.Set(first, stride, to);
}

// The restored pass row's pixels, pixel j at column firstColumn + j x
// columnStep of picture row y.
void PassWalk::PutPixels(int32_t firstColumn, int32_t columnStep, int32_t y) {
  uint32_t* row = target_.Row(y);
  // Only pass 7 has adjacent columns, so it alone can be converted in place; the others go through
  // pixelRow_ to leave the pixels between theirs untouched.
  if (columnStep == 1 && firstColumn == 0) {
    used_ |= TargetRow(passPlan_, cur_.data(), row, target_.to);
    return;
  }
  used_ |= TargetRow(passPlan_, cur_.data(), pixelRow_.data(), target_.to);
  uint32_t* at = row + firstColumn;
  for (int32_t j = 0; j < passPlan_.width; ++j) at[static_cast<ptrdiff_t>(j) * columnStep] = pixelRow_[static_cast<size_t>(j)];
}

// Handles the rows that lie wholly within the first `have` bytes and returns the offset of the
// first byte not yet consumed. Bytes before it are not read again, which lets a caller release
// them.
int64_t PassWalk::RowsUpTo(const uint8_t* data, int64_t have) {
  int32_t eight = 8;
  while (pass_ <= 7) {
    // inPass_ keeps the setup from running again when a call ended before the pass's first row was
    // complete.
    if (row_ == 0 && !inPass_) {
      // the pass's rows: none for a pass whose rows hold no pixel
      const std::string pattern = kPasses[pass_ - 1].pattern;
      L_ = png_.BerechneZeilenlänge(W_, b_, pattern);
      if (L_ < 1) {
        ++pass_;
        continue;
      }
      prev_.ReDim(static_cast<size_t>(L_));
      rows_ = PassRows(pass_, png_.Height);
      pixels_ = b_ < 8 ? png_.BerechneZeilenlänge(W_, eight, pattern) : 0;
      if (target_.first) {
        // a pass row is a picture row of the pass's width
        if (!PlanRows(png_.ColorType, png_.Bitdepht, png_.BerechneZeilenlänge(W_, eight, pattern), 1, passPlan_) ||
            passPlan_.srcBytes != static_cast<size_t>(L_))
          rt::Raise(rt::errSubscript);
        pixelRow_.resize(static_cast<size_t>(passPlan_.width));
      }
      inPass_ = true;
    }
    const PassGeometry& g = kPasses[pass_ - 1];
    for (; row_ < rows_; ++row_) {
      // The extra byte is the filter type. An incomplete row is left whole for the next call.
      if (pos_ + L_ + 1 > have) return pos_;
      // In pass 5, row_ = 3 gives m = 7 and k = 2, which is picture row 8 + 6 = 14 counted from 0.
      int32_t m = g.rowsInBlock[row_ % g.rowCycle];
      int32_t k = row_ / g.rowCycle + 1;
      cur_ = rt::ByteArray(data + pos_ + 1, static_cast<size_t>(L_));
      uint8_t type = data[pos_];
      png_.FilterInter(cur_, type, prev_);
      pos_ += L_ + 1;
      if (target_.first) {
        PutPixels(g.firstColumn, g.columnStep, 8 * (k - 1) + (m - 1));
        continue;
      }
      int32_t count = pixels_;
      uint8_t passNo = static_cast<uint8_t>(pass_);
      png_.PutBuffer(image_, cur_, passNo, m, k, count);
    }
    ++pass_;
    row_ = 0;
    inPass_ = false;
  }
  return pos_;
}

}  // namespace png_rows

// Whole-buffer route, with no target set, so the rows go through PutBuffer. The image has no row
// padding and uses one byte per pixel below 8 bits: 10 x 10 at 4 bits makes 100 bytes.
rt::ByteArray clsPNG::DeFilterInterlaced(rt::ByteArray& data) noexcept {
  rt::ByteArray result;
  Procedure p("DeFilterInterlaced", kKindClass, kModule);
  XP_STEP_R(p, result, {
    int32_t W = Width;
    const int32_t H = Height;
    int32_t b = BitsPerPixel();
    const int32_t B = b >= 8 ? rt::RoundTo<int32_t>(b / 8.0) : 1;
    const int32_t size = rt::Mul<int32_t>(rt::Mul<int32_t>(W, H), B);
    // a pixel of no bits has no rows to read: nothing is made for it
    if (size < 0 || H < 0 || b < 1) rt::Raise(rt::errSubscript);
    // every row of every pass must lie inside the input
    data.CheckRange(0, InterlacedSize());
    png_rows::PassWalk walk(*this, rt::ByteArray(static_cast<size_t>(size)));
    walk.RowsUpTo(data.data(), static_cast<int64_t>(data.size()));
    rt::ByteArray image = walk.Take();
    result = std::move(image);
  });
  return result;
}

}  // namespace xp
