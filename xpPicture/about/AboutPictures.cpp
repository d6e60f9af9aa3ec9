// SPDX-License-Identifier: MIT
#include "xpPicture/about/AboutPictures.h"

#include <algorithm>
#include <cmath>

namespace xp::about {
namespace {

#include "xpPicture/about/TitleArt.inc"

// Draws the About box's pictures in code and wraps each surface as a picture. Colours are packed
// as 0x00RRGGBB, and Mix does the blending for gradients, rings, letters and soft edges. The
// background is the base: the title and the help button each render it again, copy out the
// rectangle they will cover and draw on top, so they join it without a seam as long as they are
// placed at those same offsets. The hand instead starts from a mask colour that marks what is not
// part of it.
constexpr uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Blends each channel with rounding: weight 0 gives a, weight equal to scale gives b. With 10 and
// 58 at weight 1 of 63, (620 + 58 + 31) / 63 gives 11. Keep weight within 0..scale, or a channel
// can spill into its neighbour's bits.
uint32_t Mix(uint32_t a, uint32_t b, int weight, int scale) {
  auto ch = [&](int shift) {
    const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    return static_cast<uint32_t>((ca * (scale - weight) + cb * weight + scale / 2) / scale) << shift;
  };
  return ch(16) | ch(8) | ch(0);
}

constexpr uint32_t kBannerTop = Rgb(0x0A, 0x24, 0x6A);
constexpr uint32_t kBannerBottom = Rgb(0x3A, 0x6E, 0xD5);
constexpr uint32_t kAccent = Rgb(0xE8, 0x8F, 0x2A);
constexpr uint32_t kFace = Rgb(236, 233, 216);
constexpr uint32_t kFaceLight = Rgb(250, 249, 243);
constexpr uint32_t kFrame = Rgb(0x00, 0x3C, 0x74);
constexpr int32_t kBannerHeight = 64;

// 13 x 8 question mark of the help button.
constexpr const char* kQuestion[] = {
    "  ####  ", " ###### ", "###  ###", "##    ##", "      ##", "     ###", "    ### ",
    "   ###  ", "   ##   ", "   ##   ", "        ", "   ##   ", "   ##   ",
};

// The pointing hand: '#' outline, '.' fill, blank not part of it.
constexpr const char* kHand[] = {
    "     ##",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..#",
    "    #..###",
    "    #..#..###",
    "    #..#..#..##",
    "    #..#..#..#.#",
    " ## #..#..#..#..#",
    "#..##........#..#",
    "#...#...........#",
    " #..............#",
    "  #.............#",
    "  #............#",
    "   #...........#",
    "   #..........#",
    "    #.........#",
    "    #.........#",
    "     #.......#",
    "     #.......#",
    "     #########",
};

}  // namespace

platform::Surface BackgroundSurface() {
  platform::Surface s(kBackgroundWidth, kBackgroundHeight, kFace);
  for (int32_t y = 0; y < kBackgroundHeight; ++y) {
    uint32_t* row = s.Row(y);
    uint32_t c;
    // The scales make both gradients end exactly on their colours: row 63 is pure kBannerBottom,
    // and in the body weight runs from 0 in row 67 to 192 of 192 in row 259.
    if (y < kBannerHeight) c = Mix(kBannerTop, kBannerBottom, y, kBannerHeight - 1);
    else if (y < kBannerHeight + 3) c = kAccent;
    else c = Mix(kFaceLight, kFace, y - kBannerHeight - 3, kBackgroundHeight - kBannerHeight - 4);
    std::fill(row, row + kBackgroundWidth, c);
  }
  // A thin frame, since the window has no border of its own.
  for (int32_t x = 0; x < kBackgroundWidth; ++x) s.Row(0)[x] = s.Row(kBackgroundHeight - 1)[x] = kFrame;
  for (int32_t y = 0; y < kBackgroundHeight; ++y) s.Row(y)[0] = s.Row(y)[kBackgroundWidth - 1] = kFrame;
  // A row of soft rings in the banner's right part: pictures in states.
  for (int i = 0; i < 4; ++i) {
    // The centres lie at x = 300, 328, 356 and 384, and y = 32 is the middle of the 64-row banner;
    // a change of kBannerHeight does not move them.
    const double cx = 300 + i * 28, cy = 32, r = 11;
    for (int32_t y = 18; y < 47; ++y)
      for (int32_t x = static_cast<int32_t>(cx - 14); x < static_cast<int32_t>(cx + 14); ++x) {
        const double d = std::hypot(x - cx, y - cy);
        // Strength falls from 1 on the circle to 0 at 1.5 pixels either side. At d = 11.75 it is
        // 0.5, which for the last ring gives weight 90 of 255.
        const double edge = 1.0 - std::min(1.0, std::abs(d - r) / 1.5);
        if (edge > 0)
          s.Row(y)[x] = Mix(s.Row(y)[x], i == 3 ? kAccent : Rgb(255, 255, 255), static_cast<int>(edge * (60 + i * 40)),
                            255);
      }
  }
  return s;
}

platform::Surface TitleSurface() {
  const platform::Surface back = BackgroundSurface();
  platform::Surface s(kTitleWidth, kTitleHeight);
  for (int32_t y = 0; y < kTitleHeight; ++y)
    std::copy_n(back.Row(kTitleTop + y) + kTitleLeft, kTitleWidth, s.Row(y));
  std::vector<uint8_t> cover(static_cast<size_t>(kTitleWidth) * kTitleHeight, 0);
  size_t at = 0;
  for (uint8_t run : kTitleRuns) {
    // The low four bits hold the run length minus one, the high four the coverage from 0 to 15.
    // Runs go on across row ends; anything past the surface is cut off, and pixels without a run
    // stay 0.
    const size_t n = (run & 0x0F) + 1u;
    std::fill_n(cover.begin() + static_cast<long>(at), std::min(n, cover.size() - at), static_cast<uint8_t>(run >> 4));
    at = std::min(cover.size(), at + n);
  }
  // A shadow one pixel down and right, then the letters in white.
  for (int32_t y = kTitleHeight - 1; y >= 1; --y)
    for (int32_t x = kTitleWidth - 1; x >= 1; --x) {
      // Reads the pixel up and to the left, hence the loops stop at 1. Full coverage 15 gives 120
      // of 150, a shadow of 80 percent.
      const int c = cover[static_cast<size_t>(y - 1) * kTitleWidth + (x - 1)];
      if (c) s.Row(y)[x] = Mix(s.Row(y)[x], Rgb(0, 0, 0x30), c * 8, 15 * 10);
    }
  for (int32_t y = 0; y < kTitleHeight; ++y)
    for (int32_t x = 0; x < kTitleWidth; ++x) {
      const int c = cover[static_cast<size_t>(y) * kTitleWidth + x];
      if (c) s.Row(y)[x] = Mix(s.Row(y)[x], Rgb(255, 255, 255), c, 15);
    }
  return s;
}

platform::Surface HelpSurface() {
  // On the body colour where the button sits.
  const platform::Surface back = BackgroundSurface();
  platform::Surface s(kHelpSize, kHelpSize);
  // The margins 14 and 12 must match where the form places the help button, else the copied
  // background shows as a square.
  const int32_t left = kBackgroundWidth - kHelpSize - 14, top = kBackgroundHeight - kHelpSize - 12;
  for (int32_t y = 0; y < kHelpSize; ++y) std::copy_n(back.Row(top + y) + left, kHelpSize, s.Row(y));
  const double c = (kHelpSize - 1) / 2.0, r = 11.0;
  for (int32_t y = 0; y < kHelpSize; ++y)
    for (int32_t x = 0; x < kHelpSize; ++x) {
      const double d = std::hypot(x - c, y - c);
      if (d > r + 0.5) continue;
      // Lighter towards the top left, as a lit ball.
      const int light = std::clamp(static_cast<int>(255 - std::hypot(x - 7.0, y - 6.0) * 14), 0, 255);
      uint32_t px = Mix(Rgb(0x1C, 0x4E, 0xC4), Rgb(0x9C, 0xC4, 0xFF), light, 255);
      if (d > r - 1.0) px = kFrame;
      // Softens the rim: full cover up to d = 10.5, half at 11, none at 11.5, where the skip above
      // takes over.
      const double cover = std::clamp(r + 0.5 - d, 0.0, 1.0);
      s.Row(y)[x] = Mix(s.Row(y)[x], px, static_cast<int>(cover * 255), 255);
    }
  for (int32_t y = 0; y < 13; ++y)
    for (int32_t x = 0; x < 8; ++x)
      if (kQuestion[y][x] == '#') s.Row(y + 5)[x + 8] = Rgb(255, 255, 255);
  return s;
}

platform::Surface HandSurface() {
  // Blank cells and the area around the art keep the mask colour. The loops are bounded by the
  // art, so it must fit within kHandSize both ways.
  platform::Surface s(kHandSize, kHandSize, kHandMaskColor);
  for (int32_t y = 0; y < static_cast<int32_t>(std::size(kHand)); ++y)
    for (int32_t x = 0; kHand[y][x] != '\0'; ++x) {
      if (kHand[y][x] == '#') s.Row(y)[x] = 0;
      else if (kHand[y][x] == '.') s.Row(y)[x] = Rgb(255, 255, 255);
    }
  return s;
}

platform::PictureRef BackgroundPicture() { return platform::PictureFromSurface(BackgroundSurface()); }
platform::PictureRef TitlePicture() { return platform::PictureFromSurface(TitleSurface()); }
platform::PictureRef HelpPicture() { return platform::PictureFromSurface(HelpSurface()); }
platform::PictureRef HandPicture() { return platform::PictureFromSurface(HandSurface()); }

}  // namespace xp::about
