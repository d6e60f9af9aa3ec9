// Every form of the reverse filters this processor runs gives the bytes of
// the scalar form, for every filter type, pixel distance and row length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/filters.h"

namespace {

namespace pf = xp::png_filters;

std::vector<pf::Code> VectorCodes() {
  std::vector<pf::Code> codes;
  for (pf::Code c : {pf::Code::Sse2, pf::Code::Sse41})
    if (pf::RunsCode(c)) codes.push_back(c);
  return codes;
}

void Scalar(uint8_t type, uint8_t* row, const uint8_t* prev, size_t n, int bpp) {
  switch (type) {
    case 1: pf::scalar::Sub(row, n, bpp); break;
    case 2: pf::scalar::Up(row, prev, n); break;
    case 3: pf::scalar::Average(row, prev, n, bpp); break;
    case 4: pf::scalar::PaethRow(row, prev, n, bpp); break;
    default: break;
  }
}

TEST(FilterForms, TheBestFormIsInUse) {
  EXPECT_EQ(pf::ActiveCode(), pf::BestCode());
  for (pf::Code code : {pf::Code::Scalar, pf::BestCode()}) {
    pf::ScopedCode use(code);
    EXPECT_TRUE(use.Applied());
    EXPECT_EQ(pf::ActiveCode(), code);
  }
  EXPECT_EQ(pf::ActiveCode(), pf::BestCode());  // back when the scope ends
}

TEST(FilterForms, EveryFormMatchesTheScalarOneOnRandomRows) {
  const auto codes = VectorCodes();
#if defined(__x86_64__)
  ASSERT_FALSE(codes.empty());  // SSE2 is always there
#endif
  std::mt19937 rng(2024);
  int rows = 0;
  for (pf::Code code : codes) {
    pf::ScopedCode use(code);
    ASSERT_TRUE(use.Applied());
    for (int bpp = 1; bpp <= 8; ++bpp)
      for (uint8_t type = 0; type <= 5; ++type)
        for (size_t n : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{7}, size_t{8}, size_t{9}, size_t{11},
                         size_t{12}, size_t{13}, size_t{15}, size_t{16}, size_t{17}, size_t{23}, size_t{24},
                         size_t{31}, size_t{48}, size_t{63}, size_t{97}, size_t{1000}}) {
          // every byte value, and rows of extremes, which decide the Paeth ties
          for (int pattern = 0; pattern < 3; ++pattern) {
            // the row lies inside a larger buffer whose bytes around it must stay
            std::vector<uint8_t> buf(n + 32), prev(n);
            for (auto& b : buf) b = static_cast<uint8_t>(rng());
            for (auto& b : prev) b = static_cast<uint8_t>(rng());
            if (pattern == 1)
              for (size_t i = 0; i < n; ++i) buf[16 + i] = rng() % 2 ? 0 : 255, prev[i] = rng() % 2 ? 0 : 255;
            if (pattern == 2)
              for (size_t i = 0; i < n; ++i) buf[16 + i] = rng() % 3, prev[i] = rng() % 3;
            std::vector<uint8_t> want = buf;
            Scalar(type, want.data() + 16, prev.data(), n, bpp);
            pf::Apply(type, buf.data() + 16, prev.data(), n, bpp);
            ASSERT_EQ(buf, want) << "code " << int(code) << " bpp " << bpp << " type " << int(type) << " n " << n;
            ++rows;
          }
        }
  }
  EXPECT_GT(rows, 0);
}

// Paeth of one-byte pixels, which every form works out from where the left
// byte lies against bounds of the upper bytes: every left, upper and
// upper-left byte. A row of prev = c, 0, c, 1, ..., c, 255 puts every
// (b, c) pair on its odd bytes and every (c, b) pair on its even ones; the
// stored bytes are chosen so that every restored byte, the next one's left
// byte, is `a`.
TEST(FilterForms, PaethOfOneBytePixelsForEveryLeftUpperAndCorner) {
  const auto codes = VectorCodes();
  const size_t n = 1 + 2 * 256 + 1;
  std::vector<uint8_t> prev(n), stored(n), row(n), want(n);
  for (int c = 0; c < 256; ++c) {
    for (size_t i = 0; i < n; ++i) prev[i] = static_cast<uint8_t>(i % 2 == 0 ? c : i / 2);
    for (int a = 0; a < 256; ++a) {
      stored[0] = static_cast<uint8_t>(a - prev[0]);
      for (size_t i = 1; i < n; ++i) stored[i] = static_cast<uint8_t>(a - pf::scalar::Paeth(a, prev[i], prev[i - 1]));
      want.assign(n, static_cast<uint8_t>(a));
      for (pf::Code code : codes) {
        pf::ScopedCode use(code);
        ASSERT_TRUE(use.Applied());
        row = stored;
        pf::Apply(4, row.data(), prev.data(), n, 1);
        if (row == want) continue;
        size_t i = 0;
        while (row[i] == want[i]) ++i;
        FAIL() << "code " << int(code) << " a " << a << " b " << int(prev[i]) << " c " << int(i ? prev[i - 1] : 0);
      }
    }
  }
}

// Rows in place one after the other, as the decoder restores a whole image.
TEST(FilterForms, WholeImagesOfEveryFilterMatch) {
  std::mt19937 rng(5);
  for (pf::Code code : VectorCodes())
    for (int bpp : {2, 3, 4, 6, 8})
      for (size_t w : {size_t{1}, size_t{3}, size_t{130}}) {
        const size_t n = w * bpp, h = 9;
        std::vector<uint8_t> image(n * h), types(h);
        for (auto& b : image) b = static_cast<uint8_t>(rng());
        for (auto& t : types) t = static_cast<uint8_t>(rng() % 5);
        std::vector<uint8_t> want = image;
        const std::vector<uint8_t> zero(n, 0);
        for (size_t r = 0; r < h; ++r)
          Scalar(types[r], want.data() + r * n, r ? want.data() + (r - 1) * n : zero.data(), n, bpp);
        pf::ScopedCode use(code);
        ASSERT_TRUE(use.Applied());
        for (size_t r = 0; r < h; ++r)
          pf::Apply(types[r], image.data() + r * n, r ? image.data() + (r - 1) * n : zero.data(), n, bpp);
        ASSERT_EQ(image, want) << "code " << int(code) << " bpp " << bpp << " width " << w;
      }
}

// The mix with a solid background, written over the pixels, in every form.
TEST(FilterForms, TheMixWithTheBackgroundIsTheSameInEveryForm) {
  std::mt19937 rng(77);
  for (int32_t w : {1, 3, 4, 5, 8, 13, 64, 101})
    for (int32_t h : {1, 3}) {
      std::vector<uint8_t> px(size_t(w) * h * 4);
      for (auto& b : px) b = static_cast<uint8_t>(rng());
      for (size_t i = 3; i < px.size(); i += 16) px[i] = 0;
      for (size_t i = 7; i < px.size(); i += 16) px[i] = 255;
      const int32_t colour = static_cast<int32_t>(rng() & 0xFFFFFF);
      auto mix = [&](pf::Code code) {
        pf::ScopedCode use(code);
        EXPECT_TRUE(use.Applied());
        xp::clsPNG png;
        png.Width = w;
        png.Height = h;
        png.ColorType = 6;
        png.Bitdepht = 8;
        xp::Boolean own = xp::True;
        png.SetOwnBkgndColor(own, colour);
        xp::rt::ByteArray data(px.data(), px.size());
        int32_t x = 0, y = 0;
        png.BlendBkgnd(nullptr, data, x, y);
        return data.vec();
      };
      const auto want = mix(pf::Code::Scalar);
      ASSERT_EQ(want.size(), size_t((w * 3 + 3) / 4 * 4) * h);
      for (pf::Code code : VectorCodes()) ASSERT_EQ(mix(code), want) << "code " << int(code) << " width " << w;
    }
}

}  // namespace
