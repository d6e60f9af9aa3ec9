#include "xpPicture/platform/gdiplus/GifImage.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/modules/images/ImagesModule.h"

namespace xp::platform::gif {
namespace {

constexpr int32_t kOk = 0, kOutOfMemory = 3, kFileNotFound = 10, kAccessDenied = 12, kUnknownFormat = 13;
constexpr int64_t kMaxCanvasPixels = Image::kMaxCanvasPixels;

}  // namespace

int32_t Image::LoadFile(const std::string& path, std::unique_ptr<Image>& out) {
  out.reset();
  std::vector<uint8_t> bytes;
  try {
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

int32_t Image::LoadMemory(const uint8_t* data, size_t size, std::unique_ptr<Image>& out, bool firstFrameOnly) {
  out.reset();
  const images::ModuleTable* module = images::Module();
  if (!module) return kUnknownFormat;
  try {
    images::GifFile file;
    if (const int32_t status = module->readGif(data, size, firstFrameOnly, file); status != kOk) return status;
    auto img = std::make_unique<Image>();
    img->frames_ = std::move(file.frames);
    img->loopCount_ = file.loopCount;
    int64_t canvasW = file.width, canvasH = file.height;
    if (img->frames_.empty()) return kUnknownFormat;
    if (canvasW <= 0 || canvasH <= 0) {
      canvasW = int64_t{img->frames_[0].left} + img->frames_[0].width;
      canvasH = int64_t{img->frames_[0].top} + img->frames_[0].height;
    }
    if (canvasW * canvasH > kMaxCanvasPixels) return kOutOfMemory;
    img->width_ = static_cast<int32_t>(canvasW);
    img->height_ = static_cast<int32_t>(canvasH);
    img->painted_ = {img->width_, img->height_, 0, 0};
    for (uint32_t i = 0; i < img->FrameCount(); ++i) {
      const auto c = img->Clip(i);
      if (c[0] >= c[2] || c[1] >= c[3]) continue;
      auto& p = img->painted_;
      p = {std::min(p[0], c[0]), std::min(p[1], c[1]), std::max(p[2], c[2]), std::max(p[3], c[3])};
    }
    if (img->painted_[0] >= img->painted_[2]) img->painted_ = {0, 0, 0, 0};
    img->Select(0);
    out = std::move(img);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  }
}

void Image::Reset() {
  const size_t W = static_cast<size_t>(width_);
  if (canvas_.size() != W * static_cast<size_t>(height_)) {
    canvas_.assign(W * static_cast<size_t>(height_), 0);
  } else {
    // only frames ever painted the canvas
    for (int32_t y = painted_[1]; y < painted_[3]; ++y)
      std::fill(canvas_.begin() + static_cast<ptrdiff_t>(y * W + painted_[0]),
                canvas_.begin() + static_cast<ptrdiff_t>(y * W + painted_[2]), 0u);
  }
  saved_.clear();
  composed_ = -1;
}

std::array<int32_t, 4> Image::Clip(uint32_t index) const {
  const Frame& f = frames_[index];
  int32_t x0 = std::max(f.left, 0), y0 = std::max(f.top, 0);
  int32_t x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{f.left} + f.width, width_));
  int32_t y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{f.top} + f.height, height_));
  // A frame wholly outside the canvas covers nothing.
  if (x1 < x0 || y1 < y0) x1 = x0 = y1 = y0 = 0;
  return {x0, y0, x1, y1};
}

std::array<int32_t, 4> Image::ChangeFromPrevious(uint32_t index) const {
  if (index >= frames_.size()) return {0, 0, 0, 0};
  if (index == 0) return painted_;
  std::array<int32_t, 4> r = Clip(index);
  const int32_t disposal = frames_[index - 1].disposal;
  if (disposal == 2 || disposal == 3) {
    const auto p = Clip(index - 1);
    if (p[0] < p[2] && p[1] < p[3]) {
      if (r[0] >= r[2] || r[1] >= r[3]) r = p;
      else r = {std::min(r[0], p[0]), std::min(r[1], p[1]), std::max(r[2], p[2]), std::max(r[3], p[3])};
    }
  }
  return r;
}

void Image::Select(uint32_t index) {
  if (index >= frames_.size()) return;
  if (composed_ < 0 || static_cast<int64_t>(index) < composed_) Reset();
  while (composed_ < static_cast<int64_t>(index)) Apply(static_cast<uint32_t>(++composed_));
  active_ = index;
}

void Image::Apply(uint32_t index) {
  const size_t W = static_cast<size_t>(width_);
  int32_t x0, y0, x1, y1;
  if (index > 0) {
    const Frame& prev = frames_[index - 1];
    const auto c = Clip(index - 1);
    x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
    const size_t n = static_cast<size_t>(x1 - x0);
    if (prev.disposal == 2) {
      for (int32_t y = y0; y < y1; ++y)
        std::fill(canvas_.begin() + static_cast<ptrdiff_t>(y * W + x0),
                  canvas_.begin() + static_cast<ptrdiff_t>(y * W + x1), 0u);
    } else if (prev.disposal == 3 && saved_.size() == n * static_cast<size_t>(y1 - y0)) {
      // the previous frame painted only its area: that area comes back
      for (int32_t y = y0; y < y1; ++y)
        std::copy_n(saved_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y - y0) * n), n,
                    canvas_.begin() + static_cast<ptrdiff_t>(y * W + x0));
    }
  }
  const Frame& f = frames_[index];
  const auto c = Clip(index);
  x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
  if (f.disposal == 3) {
    const size_t n = static_cast<size_t>(x1 - x0);
    saved_.resize(n * static_cast<size_t>(y1 - y0));
    for (int32_t y = y0; y < y1; ++y)
      std::copy_n(canvas_.begin() + static_cast<ptrdiff_t>(y * W + x0), n,
                  saved_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y - y0) * n));
  }
  const uint32_t* pal = f.palette.data();
  const int32_t key = f.transparent;
  for (int32_t y = y0; y < y1; ++y) {
    const uint8_t* src = f.indices.data() + static_cast<size_t>(y - f.top) * static_cast<size_t>(f.width) +
                         static_cast<size_t>(x0 - f.left);
    uint32_t* dst = canvas_.data() + y * W + static_cast<size_t>(x0);
    const int32_t n = x1 - x0;
    if (key < 0) {
      for (int32_t x = 0; x < n; ++x) dst[x] = pal[src[x]];
    } else {
      for (int32_t x = 0; x < n; ++x)
        if (src[x] != key) dst[x] = pal[src[x]];
    }
  }
}

}  // namespace xp::platform::gif
