// Blits of a 4096 x 4096 colour bitmap: they should run at memory speed.
#include <benchmark/benchmark.h>

#include "xpPicture/platform/gdi/Gdi.h"

using namespace xp::platform;

namespace {

// Times blits between memory device contexts: plain, AND, colour to monochrome, and stretched.
// Bitmaps are made and filled before the timed loop, so an iteration holds one blit and a barrier
// that keeps the compiler from dropping its writes. Throughput is set after the loop, once the
// iteration count is final.
constexpr int32_t kSide = 4096;

struct Ctx {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Ctx(int32_t w, int32_t h, uint32_t seed) {
    dc = CreateCompatibleDC(0);
    bmp = CreateColorBitmap(w, h);
    old = SelectObject(dc, bmp);
    auto s = DCSurface(dc);
    // An odd seed modulo 2^24 repeats no colour over 4096 x 4096 pixels, which are exactly 2^24;
    // seed 7 gives 0, 7, 14 and so on.
    for (size_t i = 0; i < s->pixels.size(); ++i) s->pixels[i] = static_cast<uint32_t>(i * seed) & 0xFFFFFF;
  }
  ~Ctx() {
    // GDI does not delete a bitmap that is still selected, so the former one goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

// The count is 64-bit because a full blit is 67108864 bytes, and 32 of them pass the signed 32-bit
// range.
void SetBytes(benchmark::State& state, int64_t pixels) {
  state.SetBytesProcessed(state.iterations() * pixels * 4);
}

void BM_BitBltSrcCopy(benchmark::State& state) {
  Ctx src(kSide, kSide, 7), dst(kSide, kSide, 3);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kSide, kSide, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t{kSide} * kSide);
}
BENCHMARK(BM_BitBltSrcCopy)->Unit(benchmark::kMillisecond);

void BM_BitBltSrcAnd(benchmark::State& state) {
  Ctx src(kSide, kSide, 7), dst(kSide, kSide, 3);
  for (auto _ : state) {
    // Only the first AND can change dst; later iterations compute the same result again.
    BitBlt(dst.dc, 0, 0, kSide, kSide, src.dc, 0, 0, SRCAND);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t{kSide} * kSide);
}
BENCHMARK(BM_BitBltSrcAnd)->Unit(benchmark::kMillisecond);

void BM_BitBltColourToMono(benchmark::State& state) {
  Ctx src(kSide, kSide, 7);
  const HDC mono = CreateCompatibleDC(0);
  // A new memory context holds a monochrome bitmap, so one compatible with it is monochrome too.
  const HBITMAP mbmp = CreateCompatibleBitmap(mono, kSide, kSide);
  const HGDIOBJ old = SelectObject(mono, mbmp);
  for (auto _ : state) {
    BitBlt(mono, 0, 0, kSide, kSide, src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t{kSide} * kSide);
  SelectObject(mono, old);
  DeleteObject(mbmp);
  DeleteDC(mono);
}
BENCHMARK(BM_BitBltColourToMono)->Unit(benchmark::kMillisecond);

// Enlarging 2048 -> 4096 and shrinking 4096 -> 2048 in both directions.
void BM_StretchBltEnlarge(benchmark::State& state) {
  Ctx src(kSide / 2, kSide / 2, 7), dst(kSide, kSide, 3);
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kSide, kSide, src.dc, 0, 0, kSide / 2, kSide / 2, SRCCOPY);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t{kSide} * kSide);
}
BENCHMARK(BM_StretchBltEnlarge)->Unit(benchmark::kMillisecond);

void BM_StretchBltShrink(benchmark::State& state) {
  Ctx src(kSide, kSide, 7), dst(kSide / 2, kSide / 2, 3);
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kSide / 2, kSide / 2, src.dc, 0, 0, kSide, kSide, SRCCOPY);
    benchmark::ClobberMemory();
  }
  // Counts destination pixels, 16 MiB a blit, although the source holds 64 MiB.
  SetBytes(state, int64_t{kSide / 2} * (kSide / 2));
}
BENCHMARK(BM_StretchBltShrink)->Unit(benchmark::kMillisecond);

// A stretch by a non-integral factor, 3000 -> 4096, every row sampled anew.
void BM_StretchBltOddFactor(benchmark::State& state) {
  Ctx src(3000, 3000, 7), dst(kSide, kSide, 3);
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kSide, kSide, src.dc, 0, 0, 3000, 3000, SRCCOPY);
    benchmark::ClobberMemory();
  }
  SetBytes(state, int64_t{kSide} * kSide);
}
BENCHMARK(BM_StretchBltOddFactor)->Unit(benchmark::kMillisecond);

}  // namespace
