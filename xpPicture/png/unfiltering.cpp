// SPDX-License-Identifier: MIT
// clsPNG: scanline unfiltering of plain images and the size functions.
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/filters.h"

namespace xp {
namespace {
constexpr const char* kModule = "clsPNG";
}

int32_t clsPNG::BitsPerPixel() noexcept {
  int32_t result = 0;
  Procedure p("BitsPerPixel", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t d = CurrentBitsPerPixel != 0 ? CurrentBitsPerPixel : Bitdepht;
    int32_t s = 0;
    switch (ColorType) {
      case 0: case 3: s = 1; break;
      case 2: s = 3; break;
      case 4: s = 2; break;
      case 6: s = 4; break;
      default: s = 0;
    }
    result = rt::Mul<int32_t>(d, s);
  });
  return result;
}

int32_t clsPNG::Interval() noexcept {
  int32_t result = 0;
  Procedure p("Interval", kKindClass, kModule);
  XP_STEP_R(p, result, {
    result = BitsPerPixel() / 8;
    if (result == 0) result = 1;
  });
  return result;
}

int32_t clsPNG::DataPerRow() noexcept {
  int32_t result = 0;
  Procedure p("DataPerRow", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t bits = rt::Add<int32_t>(rt::Mul<int32_t>(Width, BitsPerPixel()), 7);
    result = rt::Add<int32_t>(rt::IntDiv<int32_t>(bits, 8), 1);
  });
  return result;
}

rt::ByteArray clsPNG::DeFilter(rt::ByteArray& data) noexcept {
  rt::ByteArray result;
  Procedure p("DeFilter", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t bpp = Interval();
    const int32_t L = DataPerRow();
    const int32_t H = Height;
    const int64_t n = static_cast<int64_t>(data.size());
    // every row must lie inside the input; a row buffer needs at least one byte
    if (L - 1 < 1 || H < 0) rt::Raise(rt::errSubscript);
    data.CheckRange(0, rt::Mul<int32_t>(H, L));
    rt::ByteArray out(static_cast<size_t>(n - H));
    const size_t w = static_cast<size_t>(L - 1);
    std::vector<uint8_t> zero(w, 0);
    const uint8_t* in = data.data();
    uint8_t* o = out.data();
    const uint8_t* prev = zero.data();
    for (int32_t r = 0; r < H; ++r) {
      const uint8_t* src = in + static_cast<size_t>(r) * static_cast<size_t>(L);
      uint8_t* row = o + static_cast<size_t>(r) * w;
      png_buffers::Copy(row, src + 1, w);
      png_filters::Apply(src[0], row, prev, w, bpp);
      prev = row;
    }
    result = std::move(out);
  });
  return result;
}

rt::ByteArray clsPNG::DeFilter(rt::ByteArray&& data) noexcept {
  rt::ByteArray result;
  Procedure p("DeFilter", kKindClass, kModule);
  XP_STEP_R(p, result, {
    const int32_t bpp = Interval();
    const int32_t L = DataPerRow();
    const int32_t H = Height;
    const int64_t n = static_cast<int64_t>(data.size());
    if (L - 1 < 1 || H < 0) rt::Raise(rt::errSubscript);
    data.CheckRange(0, rt::Mul<int32_t>(H, L));
    // Row r moves down from r x L + 1 to r x (L - 1): always to the left of
    // the rows still to come, so the rows can be restored in place.
    const size_t w = static_cast<size_t>(L - 1);
    std::vector<uint8_t> zero(w, 0);
    uint8_t* d = data.data();
    const uint8_t* prev = zero.data();
    for (int32_t r = 0; r < H; ++r) {
      const size_t from = static_cast<size_t>(r) * static_cast<size_t>(L);
      const uint8_t type = d[from];
      uint8_t* row = d + static_cast<size_t>(r) * w;
      png_buffers::Move(row, d + from + 1, w);
      png_filters::Apply(type, row, prev, w, bpp);
      prev = row;
    }
    const size_t rows = static_cast<size_t>(H) * w;
    png_buffers::Fill(d + rows, 0, static_cast<size_t>(n - H) - rows);
    data.vec().resize(static_cast<size_t>(n - H));
    result = std::move(data);
  });
  return result;
}

void clsPNG::ReverseSub(rt::ByteArray& row, int32_t& bpp) noexcept {
  Procedure p("ReverseSub", kKindClass, kModule);
  XP_STEP(p, {
    if (bpp < 1) rt::Raise(rt::errSubscript);
    png_filters::Sub(row.data(), row.size(), bpp);
  });
}

void clsPNG::ReverseUp(rt::ByteArray& row, rt::ByteArray& prev) noexcept {
  Procedure p("ReverseUp", kKindClass, kModule);
  XP_STEP(p, {
    prev.CheckRange(0, static_cast<int64_t>(row.size()));
    png_filters::Up(row.data(), prev.data(), row.size());
  });
}

void clsPNG::ReverseAverage(rt::ByteArray& row, rt::ByteArray& prev, int32_t& bpp) noexcept {
  Procedure p("ReverseAverage", kKindClass, kModule);
  XP_STEP(p, {
    if (bpp < 1) rt::Raise(rt::errSubscript);
    prev.CheckRange(0, static_cast<int64_t>(row.size()));
    png_filters::Average(row.data(), prev.data(), row.size(), bpp);
  });
}

void clsPNG::ReversePaeth(rt::ByteArray& row, rt::ByteArray& prev, int32_t& bpp) noexcept {
  Procedure p("ReversePaeth", kKindClass, kModule);
  XP_STEP(p, {
    if (bpp < 1) rt::Raise(rt::errSubscript);
    prev.CheckRange(0, static_cast<int64_t>(row.size()));
    png_filters::PaethRow(row.data(), prev.data(), row.size(), bpp);
  });
}

uint8_t clsPNG::PaethPredictor(uint8_t& a, uint8_t& b, uint8_t& c) noexcept {
  return png_filters::Paeth(a, b, c);
}

}  // namespace xp
