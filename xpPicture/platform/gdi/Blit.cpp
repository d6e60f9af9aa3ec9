// SPDX-License-Identifier: MIT
// BitBlt, StretchBlt and GdiTransparentBlt: whole rows at a time, with the
// monochrome conversions done on a row buffer before the raster operation.
#include <algorithm>
#include <cstring>
#include <vector>

#include "xpPicture/platform/gdi/GdiInternal.h"

namespace xp::platform {
namespace {

using gdi::DcView;
using gdi::kWhite;

enum class Conv { kNone, kToMono, kToColor };

// How source pixels turn into destination pixels.
struct Converter {
  Conv conv = Conv::kNone;
  uint32_t key = 0;   // kToMono: the source background pixel (none matches when invalid)
  uint32_t zero = 0;  // kToColor: what a 0 bit becomes (destination text colour)
  uint32_t one = 0;   // kToColor: what a 1 bit becomes (destination background colour)

  Converter(const DcView& src, const DcView& dst) {
    if (!src.mono && dst.mono) {
      conv = Conv::kToMono;
      key = (src.bk & 0xFF000000u) ? 0xFFFFFFFFu : PixelFromColorRef(src.bk);
    } else if (src.mono && !dst.mono) {
      conv = Conv::kToColor;
      zero = PixelFromColorRef(dst.text & 0x00FFFFFF);
      one = PixelFromColorRef(dst.bk & 0x00FFFFFF);
    }
  }
  void Row(const uint32_t* __restrict s, uint32_t* __restrict out, int32_t n) const {
    if (conv == Conv::kToMono) {
      const uint32_t k = key;
      for (int32_t i = 0; i < n; ++i) out[i] = kWhite & (0u - static_cast<uint32_t>(s[i] == k));
    } else {
      const uint32_t z = zero, o = one;
      for (int32_t i = 0; i < n; ++i) out[i] = s[i] ? o : z;
    }
  }
  // The row as the destination takes it: s itself, or its conversion written to out.
  const uint32_t* Apply(const uint32_t* s, uint32_t* out, int32_t n) const {
    if (conv == Conv::kNone) return s;
    Row(s, out, n);
    return out;
  }
};

// Ternary raster operation index (bits 16..23 of the code).
constexpr uint8_t RopIndex(uint32_t rop) { return static_cast<uint8_t>(rop >> 16); }
constexpr bool RopUsesSource(uint8_t r) { return ((r >> 2) & 0x33) != (r & 0x33); }

template <class Op>
inline void Combine(uint32_t* __restrict d, const uint32_t* __restrict s, int32_t n, Op op) {
  for (int32_t i = 0; i < n; ++i) d[i] = op(d[i], s[i]);
}

// Destination row op= source row, pattern `p`.
void ApplyRop(uint32_t* d, const uint32_t* s, int32_t n, uint8_t rop, uint32_t p) {
  switch (rop) {
    case 0xCC: std::memmove(d, s, static_cast<size_t>(n) * 4); return;
    case 0x88: Combine(d, s, n, [](uint32_t a, uint32_t b) { return a & b; }); return;
    case 0x66: Combine(d, s, n, [](uint32_t a, uint32_t b) { return a ^ b; }); return;
    case 0xEE: Combine(d, s, n, [](uint32_t a, uint32_t b) { return a | b; }); return;
    case 0x33: Combine(d, s, n, [](uint32_t, uint32_t b) { return ~b & kWhite; }); return;
    case 0x55: Combine(d, s, n, [](uint32_t a, uint32_t) { return ~a & kWhite; }); return;
    case 0xF0: std::fill(d, d + n, p); return;
    case 0x00: std::fill(d, d + n, 0u); return;
    case 0xFF: std::fill(d, d + n, kWhite); return;
    default: break;
  }
  // Any other operation from its truth table: bit (P S D) of the index.
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t S = s[i], D = d[i];
    uint32_t r = 0;
    for (int m = 0; m < 8; ++m)
      if (rop & (1u << m)) r |= ((m & 4) ? p : ~p) & ((m & 2) ? S : ~S) & ((m & 1) ? D : ~D);
    d[i] = r & kWhite;
  }
}

uint32_t PatternPixel(const DcView& dst) { return gdi::PixelOn(dst, dst.brush); }

// One axis of a stretch: for each drawn destination position the source
// position it samples (nearest, top-left). Clipped to both limits.
struct Axis {
  int32_t first = 0;            // first destination position drawn
  std::vector<int32_t> source;  // source position per drawn destination position
};

bool MapAxis(int32_t dPos, int32_t dLen, int32_t dLimit, int32_t sPos, int32_t sLen, int32_t sLimit, Axis& out) {
  const int64_t j0 = std::max<int64_t>(0, -int64_t{dPos});
  const int64_t j1 = std::min<int64_t>(dLen, int64_t{dLimit} - dPos);
  out.source.clear();
  for (int64_t j = j0; j < j1; ++j) {
    const int64_t s = sPos + j * sLen / dLen;
    if (s < 0) continue;
    if (s >= sLimit) break;
    if (out.source.empty()) out.first = static_cast<int32_t>(dPos + j);
    out.source.push_back(static_cast<int32_t>(s));
  }
  return !out.source.empty();
}

// A private copy of a source region, when source and destination share pixels.
SurfaceRef CopyRegion(const Surface& s, int32_t x, int32_t y, int32_t w, int32_t h) {
  auto copy = std::make_shared<Surface>(w, h, 0);
  for (int32_t r = 0; r < h; ++r) std::memcpy(copy->Row(r), s.Row(y + r) + x, static_cast<size_t>(w) * 4);
  return copy;
}

// What a stretch from (x1, y1, cx1, cy1) of one DC to (x, y, cx, cy) of another reads and writes.
struct Stretch {
  DcView dv, sv;
  Axis ax, ay;
  SurfaceRef source;  // the source pixels, or a private copy of those read when they are the destination's
};
enum class Planned { kFailed, kNothingDrawn, kDraw };

Planned PlanStretch(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
                    int32_t cx1, int32_t cy1, Stretch& st) {
  if (cx <= 0 || cy <= 0 || cx1 <= 0 || cy1 <= 0) return Planned::kFailed;
  if (!gdi::ViewOf(dst, st.dv, true) || !gdi::ViewOf(src, st.sv)) return Planned::kFailed;
  const Surface& d = *st.dv.pixels;
  if (!MapAxis(x, cx, d.width, x1, cx1, st.sv.pixels->width, st.ax) ||
      !MapAxis(y, cy, d.height, y1, cy1, st.sv.pixels->height, st.ay))
    return Planned::kNothingDrawn;
  st.source = st.sv.pixels;
  if (st.source == st.dv.pixels) {
    // Sample from a copy of the source rows and columns the stretch reads.
    const int32_t c0 = st.ax.source.front(), c1 = st.ax.source.back() + 1;
    const int32_t r0 = st.ay.source.front(), r1 = st.ay.source.back() + 1;
    st.source = CopyRegion(*st.source, c0, r0, c1 - c0, r1 - r0);
    for (auto& v : st.ax.source) v -= c0;
    for (auto& v : st.ay.source) v -= r0;
  }
  return Planned::kDraw;
}

}  // namespace

namespace {

// The rows of a DIB not yet decoded, copied (SRCCOPY) to (dx, dy) of a
// colour destination, clipped to both. The destination's owner learns that
// the copy sets every pixel of its rectangle. A bitmap made to be drawn once
// that is copied whole gives its rows' memory back as they are drawn, in the
// order they lie in memory.
BOOL CopyPendingDib(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, const gdi::PendingDib& dib, int32_t x1,
                    int32_t y1) {
  const BITMAPINFOHEADER& h = dib.header;
  const int32_t bw = h.biWidth, bh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int32_t dw = 0, dh = 0;
  if (!gdi::DcSize(dst, dw, dh)) return 0;
  int64_t dx = x, dy = y, sx = x1, sy = y1, w = cx, hh = cy;
  auto clip = [](int64_t& a, int64_t& b, int64_t& len, int64_t limit) {
    if (a < 0) { b -= a; len += a; a = 0; }
    if (a + len > limit) len = limit - a;
  };
  clip(dx, sx, w, dw);
  clip(dy, sy, hh, dh);
  clip(sx, dx, w, bw);
  clip(sy, dy, hh, bh);
  SurfaceUse use{true, {}};
  if (w > 0 && hh > 0)
    use.covered = RECT{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dx + w),
                       static_cast<int32_t>(dy + hh)};
  DcView dv;
  if (!gdi::ViewOf(dst, dv, use)) return 0;
  if (w <= 0 || hh <= 0) return 1;
  Surface& d = *dv.pixels;
  const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(hh);
  const int32_t sx0 = static_cast<int32_t>(sx), sy0 = static_cast<int32_t>(sy);
  const bool once = dib.drawnOnce && !dib.drawn && sx0 == 0 && sy0 == 0 && W == bw && H == bh;
  if (!once) {
    for (int32_t row = 0; row < H; ++row)
      gdi::DecodeDibRow(h.biBitCount, dib.lut, gdi::DibRow(h, dib.bits.data(), sy0 + row), sx0, W,
                        d.Row(static_cast<int32_t>(dy) + row) + dx);
    return 1;
  }
  // Memory row m is picture row m of a top-down DIB, row H - 1 - m of a bottom-up one.
  const bool topDown = h.biHeight < 0;
  const uint8_t* bits = dib.bits.data();
  const size_t stride = static_cast<size_t>((int64_t{bw} * h.biBitCount + 31) / 32 * 4);
  constexpr size_t kGiveBack = size_t{1} << 20;
  const uint8_t* released = bits;
  for (int32_t m = 0; m < H; ++m) {
    const int32_t row = topDown ? m : H - 1 - m;
    const uint8_t* s = bits + stride * static_cast<size_t>(m);
    gdi::DecodeDibRow(h.biBitCount, dib.lut, s, 0, W, d.Row(static_cast<int32_t>(dy) + row) + dx);
    const uint8_t* done = s + stride;
    if (static_cast<size_t>(done - released) >= kGiveBack || m == H - 1) {
      ReleasePages(released, done);
      released = done;
    }
  }
  dib.drawn = true;
  return 1;
}

}  // namespace

BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1, uint32_t rop) {
  const uint8_t r = RopIndex(rop);
  // A copy out of a DIB not yet decoded decodes the rows it reads straight
  // into the destination, the same pixels as decoding first would give.
  if (r == 0xCC && cx >= 0 && cy >= 0) {
    bool mono = true;
    if (gdi::DcIsMono(dst, mono) && !mono)
      if (const gdi::PendingDibRef dib = gdi::PendingDibOf(src)) return CopyPendingDib(dst, x, y, cx, cy, *dib, x1, y1);
  }
  DcView dv, sv;
  if (!gdi::ViewOf(dst, dv, true)) return 0;
  const bool usesSource = RopUsesSource(r);
  if (usesSource && !gdi::ViewOf(src, sv)) return 0;
  if (cx < 0 || cy < 0) return 0;
  Surface& d = *dv.pixels;
  // Clip to the destination, then to the source.
  int64_t dx = x, dy = y, sx = x1, sy = y1, w = cx, h = cy;
  auto clip = [&](int64_t& a, int64_t& b, int64_t& len, int64_t limit) {
    if (a < 0) { b -= a; len += a; a = 0; }
    if (a + len > limit) len = limit - a;
  };
  clip(dx, sx, w, d.width);
  clip(dy, sy, h, d.height);
  if (usesSource) {
    const Surface& s = *sv.pixels;
    clip(sx, dx, w, s.width);
    clip(sy, dy, h, s.height);
  }
  if (w <= 0 || h <= 0) return 1;
  const int32_t W = static_cast<int32_t>(w), H = static_cast<int32_t>(h);
  const uint32_t pattern = PatternPixel(dv);
  if (!usesSource) {
    std::vector<uint32_t> none(static_cast<size_t>(W), 0);
    for (int32_t row = 0; row < H; ++row) ApplyRop(d.Row(static_cast<int32_t>(dy) + row) + dx, none.data(), W, r, pattern);
    return 1;
  }
  int32_t sx0 = static_cast<int32_t>(sx), sy0 = static_cast<int32_t>(sy);
  SurfaceRef source = sv.pixels;
  if (source == dv.pixels) {
    source = CopyRegion(*source, sx0, sy0, W, H);
    sx0 = sy0 = 0;
  }
  const Converter conv(sv, dv);
  std::vector<uint32_t> tmp;
  if (conv.conv != Conv::kNone) tmp.resize(static_cast<size_t>(W));
  for (int32_t row = 0; row < H; ++row) {
    const uint32_t* s = source->Row(sy0 + row) + sx0;
    if (conv.conv != Conv::kNone && r == 0xCC) {
      // A converting copy writes straight into the destination.
      conv.Row(s, d.Row(static_cast<int32_t>(dy) + row) + dx, W);
      continue;
    }
    s = conv.Apply(s, tmp.data(), W);
    ApplyRop(d.Row(static_cast<int32_t>(dy) + row) + dx, s, W, r, pattern);
  }
  return 1;
}

BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1, int32_t cx1,
                int32_t cy1, uint32_t rop) {
  if (cx == cx1 && cy == cy1) return BitBlt(dst, x, y, cx, cy, src, x1, y1, rop);
  Stretch st;
  if (const Planned p = PlanStretch(dst, x, y, cx, cy, src, x1, y1, cx1, cy1, st); p != Planned::kDraw)
    return p == Planned::kNothingDrawn ? 1 : 0;
  const Axis &ax = st.ax, &ay = st.ay;
  Surface& d = *st.dv.pixels;
  const uint8_t r = RopIndex(rop);
  const uint32_t pattern = PatternPixel(st.dv);
  const Converter conv(st.sv, st.dv);
  const int32_t W = static_cast<int32_t>(ax.source.size());
  const int32_t* cols = ax.source.data();
  std::vector<uint32_t> gathered(static_cast<size_t>(W)), converted;
  if (conv.conv != Conv::kNone) converted.resize(static_cast<size_t>(W));
  int32_t lastSource = -1;
  for (size_t i = 0; i < ay.source.size(); ++i) {
    const int32_t sr = ay.source[i];
    uint32_t* drow = d.Row(ay.first + static_cast<int32_t>(i)) + ax.first;
    // Repeated source rows of an enlargement are the previous row again.
    if (r == 0xCC && sr == lastSource) {
      std::memcpy(drow, d.Row(ay.first + static_cast<int32_t>(i) - 1) + ax.first, static_cast<size_t>(W) * 4);
      continue;
    }
    const uint32_t* srow = st.source->Row(sr);
    lastSource = sr;
    if (r == 0xCC && conv.conv == Conv::kNone) {
      for (int32_t j = 0; j < W; ++j) drow[j] = srow[cols[j]];
      continue;
    }
    for (int32_t j = 0; j < W; ++j) gathered[j] = srow[cols[j]];
    const uint32_t* s = conv.Apply(gathered.data(), converted.data(), W);
    ApplyRop(drow, s, W, r, pattern);
  }
  return 1;
}

BOOL GdiTransparentBlt(HDC dst, int32_t x, int32_t y, int32_t cx, int32_t cy, HDC src, int32_t x1, int32_t y1,
                       int32_t cx1, int32_t cy1, uint32_t transparent) {
  Stretch st;
  if (const Planned p = PlanStretch(dst, x, y, cx, cy, src, x1, y1, cx1, cy1, st); p != Planned::kDraw)
    return p == Planned::kNothingDrawn ? 1 : 0;
  const Axis &ax = st.ax, &ay = st.ay;
  Surface& d = *st.dv.pixels;
  const uint32_t key = PixelFromColorRef(transparent & 0x00FFFFFF);
  const Converter conv(st.sv, st.dv);
  const int32_t W = static_cast<int32_t>(ax.source.size());
  const int32_t* cols = ax.source.data();
  std::vector<uint32_t> gathered(static_cast<size_t>(W)), converted(static_cast<size_t>(W));
  for (size_t i = 0; i < ay.source.size(); ++i) {
    const uint32_t* srow = st.source->Row(ay.source[i]);
    for (int32_t j = 0; j < W; ++j) gathered[j] = srow[cols[j]];
    const uint32_t* s = conv.Apply(gathered.data(), converted.data(), W);
    uint32_t* drow = d.Row(ay.first + static_cast<int32_t>(i)) + ax.first;
    for (int32_t j = 0; j < W; ++j)
      if (gathered[j] != key) drow[j] = s[j];
  }
  return 1;
}

}  // namespace xp::platform
