// clsPNG: the tRNS colour key, the solid background and the mix of
// transparent pixels with the background.
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/clsPNG.h"

namespace xp {
namespace {
constexpr const char* kModule = "clsPNG";

// Runs one step of a procedure that reports nothing: a failing step is skipped.
template <class F>
void Quietly(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}
}  // namespace

void clsPNG::MakeRGBTransparent(rt::ByteArray& data) noexcept {
  Procedure p("MakeRGBTransparent", kKindClass, kModule);
  XP_STEP(p, {
    // 16-bit samples have been cut to their high bytes, so the key is too
    const bool high = Bitdepht == 16;
    const uint8_t kr = TransparencyData[high ? 0 : 1];
    const uint8_t kg = TransparencyData[high ? 2 : 3];
    const uint8_t kb = TransparencyData[high ? 4 : 5];
    const int32_t W = Width, H = Height;
    if (W < 0 || H < 0) rt::Raise(rt::errSubscript);
    const int32_t L = LineBytes(W, 24);
    const int32_t total = rt::Mul<int32_t>(rt::Mul<int32_t>(W, H), 4);
    if (W > 0 && H > 0) data.CheckRange(0, rt::Add<int32_t>(rt::Mul<int32_t>(H - 1, L), rt::Mul<int32_t>(W, 3)));
    rt::ByteArray out(static_cast<size_t>(total));
    const uint8_t* s = data.data();
    uint8_t* o = out.data();
    for (int32_t y = 0; y < H; ++y) {
      const uint8_t* row = s + static_cast<size_t>(y) * static_cast<size_t>(L);
      for (int32_t x = 0; x < W; ++x) {
        const uint8_t b = row[3 * x], g = row[3 * x + 1], r = row[3 * x + 2];
        o[0] = b;
        o[1] = g;
        o[2] = r;
        o[3] = (r == kr && g == kg && b == kb) ? 0 : 255;
        o += 4;
      }
    }
    data = std::move(out);
  });
}

void clsPNG::FillColorArray(rt::ByteArray& data, int32_t color, int32_t L) noexcept {
  Procedure p("FillColorArray", kKindClass, kModule);
  XP_STEP(p, {
    const uint8_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    if (r == g && g == b) {
      std::memset(data.data(), r, data.size());
      return;
    }
    if (L <= 0) rt::Raise(rt::errSubscript);
    const size_t n = data.size();
    uint8_t* d = data.data();
    for (size_t row = 0; row < n; row += static_cast<size_t>(L)) {
      const size_t end = std::min(n, row + static_cast<size_t>(L));
      for (size_t at = row; at + 3 <= end; at += 3) {
        d[at] = b;
        d[at + 1] = g;
        d[at + 2] = r;
      }
    }
  });
}

void clsPNG::BlendBkgnd(const rt::ObjectRef& obj, rt::ByteArray& data, int32_t& x, int32_t& y) noexcept {
  const int32_t W = Width, H = Height;
  int32_t L = 0;
  Quietly([&] { L = LineBytes(W, 24); });
  rt::ByteArray background, result;
  // 1. no object: a solid background
  if (!obj) {
    Quietly([&] { background.ReDim(data.size()); });
    const int32_t colour = IsTrue(OwnBkgndOn) ? BackColor : BkgdColor;
    FillColorArray(background, colour, L);
    Quietly([&] { result.ReDim(static_cast<size_t>(rt::Mul<int32_t>(L, H))); });
  } else {
    // 2. the pixels already on the object, under the image
    int32_t hdc = 0;
    Quietly([&] { hdc = rt::GetProperty(obj, "hDC").ToLong(); });
    Quietly([&] {
      const int32_t need = rt::Mul<int32_t>(builder_->TwipsPerPixelX(), W);
      if (rt::GetProperty(obj, "Width").ToDouble() < need)
        rt::PutProperty(obj, "Width", rt::Variant(rt::Add<int32_t>(need, 100)));
    });
    Quietly([&] {
      const int32_t need = rt::Mul<int32_t>(builder_->TwipsPerPixelY(), H);
      if (rt::GetProperty(obj, "Height").ToDouble() < need)
        rt::PutProperty(obj, "Height", rt::Variant(rt::Add<int32_t>(need, 100)));
    });
    Quietly([&] { hdc = rt::GetProperty(obj, "hDC").ToLong(); });
    Quietly([&] { result.ReDim(static_cast<size_t>(rt::Mul<int32_t>(L, H))); });
    Quietly([&] { background.ReDim(data.size()); });
    Quietly([&] { builder_->CaptureBackground(hdc, x, y, W, H, background); });
  }
  // 3. the mix, row r of the pixels with row r of the background
  Quietly([&] {
    if (W <= 0 || H <= 0) return;
    const uint8_t* px = data.data();
    const uint8_t* bg = background.data();
    uint8_t* out = result.data();
    const int64_t pixels = static_cast<int64_t>(data.size() / 4);
    const int64_t bgSize = static_cast<int64_t>(background.size());
    const int64_t outSize = static_cast<int64_t>(result.size());
    int64_t i = 0;
    for (int32_t r = 0; r < H; ++r) {
      const int64_t rowAt = int64_t{r} * L;
      // the part of the row that every buffer holds
      int64_t cols = W;
      cols = std::min<int64_t>(cols, pixels - i);
      if (cols <= 0) break;
      if (rowAt + 3 * cols > outSize) cols = std::max<int64_t>(0, (outSize - rowAt) / 3);
      const bool bgWhole = rowAt + 3 * cols <= bgSize;
      const uint8_t* s = px + 4 * i;
      uint8_t* d = out + rowAt;
      for (int64_t c = 0; c < cols; ++c) {
        const uint32_t a = s[4 * c + 3];
        uint8_t* o = d + 3 * c;
        if (a == 255) {
          o[0] = s[4 * c];
          o[1] = s[4 * c + 1];
          o[2] = s[4 * c + 2];
          continue;
        }
        uint8_t g[3] = {0, 0, 0};
        if (bgWhole || rowAt + 3 * c + 3 <= bgSize) {
          g[0] = bg[rowAt + 3 * c];
          g[1] = bg[rowAt + 3 * c + 1];
          g[2] = bg[rowAt + 3 * c + 2];
        }
        if (a == 0) {
          o[0] = g[0];
          o[1] = g[1];
          o[2] = g[2];
        } else {
          for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>((s[4 * c + k] * a + g[k] * (255 - a) + 255) >> 8);
        }
      }
      i += W;
    }
  });
  // 4.
  data = std::move(result);
}

}  // namespace xp
