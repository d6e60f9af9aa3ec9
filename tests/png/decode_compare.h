// SPDX-License-Identifier: MIT
#pragma once
// Two decodes of one file compared as a caller sees them: the result, the
// error number, the bitmap drawn, its pixels and every message box, in
// order, and the thread each box came from.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "capture_builder.h"
#include "png_writer.h"
#include "tests/common/FormPictureBox.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"

namespace pngtest {

using Rows = std::vector<Bytes>;

struct Result {
  xp::Boolean ok = xp::False;
  int32_t error = 0;
  Bitmap bitmap;
  bool drawn = false;
  std::vector<uint32_t> pixels;
  std::vector<std::string> boxes;
  bool boxesOnThisThread = true;
};

// `before`, when given, is decoded first by the same object (whose inflate
// state carries over from one file to the next).
inline Result Decode(const std::string& path, bool threads, bool alpha = true, bool trans = true,
                     const std::string& before = {}) {
  Result r;
  const std::thread::id self = std::this_thread::get_id();
  auto previous = xp::platform::SetMessageBoxHandler([&](const xp::platform::MessageBoxRecord& box) {
    r.boxes.push_back(box.text);
    if (std::this_thread::get_id() != self) r.boxesOnThisThread = false;
    return xp::platform::IDOK;
  });
  xp::clsPNG::SetDecodeThreads(threads);
  {
    auto builder = std::make_shared<CaptureBuilder>();
    xp::clsPNG png;
    png.SetPictureBuilder(builder);
    png.SetAlpha(xp::ToBoolean(alpha));
    png.SetTrans(xp::ToBoolean(trans));
    // a caller that sizes its target from the header, as the control and
    // the tool do (the inflate's buffer is made meanwhile)
    png.SetHeaderHandler([](int32_t, int32_t) { return true; });
    if (!before.empty()) {
      std::string first = before;
      png.OpenPNG(first);
    }
    std::string name = path;
    r.ok = png.OpenPNG(name);
    r.error = png.GetErrorNumber();
    r.bitmap = builder->current;
    r.drawn = builder->drawn;
    r.pixels = builder->pixels;
  }
  xp::clsPNG::SetDecodeThreads(true);
  xp::platform::SetMessageBoxHandler(std::move(previous));
  return r;
}

inline void ExpectSame(const Result& one, const Result& two) {
  EXPECT_EQ(one.ok, two.ok);
  EXPECT_EQ(one.error, two.error);
  EXPECT_EQ(one.drawn, two.drawn);
  EXPECT_EQ(one.bitmap.bits, two.bitmap.bits);
  EXPECT_EQ(one.bitmap.topDown, two.bitmap.topDown);
  EXPECT_TRUE(one.bitmap.bytes == two.bitmap.bytes) << "the bitmap bytes differ";
  EXPECT_TRUE(one.pixels == two.pixels) << "the pixels differ";
  EXPECT_EQ(one.boxes, two.boxes);
  EXPECT_TRUE(one.boxesOnThisThread);
  EXPECT_TRUE(two.boxesOnThisThread);
}

// Noise over a smooth ramp: every filter type turns up in libpng's choice.
inline Rows Noise(uint32_t w, uint32_t h, size_t bytesPerPixel, uint32_t seed) {
  std::mt19937 rng(seed);
  Rows rows(h, Bytes(w * bytesPerPixel));
  for (uint32_t y = 0; y < h; ++y)
    for (size_t i = 0; i < rows[y].size(); ++i)
      rows[y][i] = static_cast<uint8_t>((i / bytesPerPixel + y) / 3 + (rng() % 24));
  return rows;
}

// A decoder aimed at `target` as the tool aims it: the box is the picture
// box and the background, the picture at 0, 0 without resizing, the box
// sized by the header when asked.
inline void AimAtBox(xp::clsPNG& png, xp::test::FormPictureBox& target, bool sizedByHeader, bool alpha, bool trans) {
  if (sizedByHeader)
    png.SetHeaderHandler([&target](int32_t w, int32_t h) {
      target.Size(w, h);
      return true;
    });
  png.SetPicBox(target.box);
  png.SetBackgroundPicture(target.box);
  png.SetToBkgrnd(xp::True);
  png.SetAlpha(xp::ToBoolean(alpha));
  png.SetTrans(xp::ToBoolean(trans));
}

}  // namespace pngtest
