// SPDX-License-Identifier: MIT
#include "xpPicture/platform/gdi/ImageFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/gdi/GdiInternal.h"
#include "xpPicture/platform/modules/images/ImagesModule.h"

namespace xp::platform {
namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

}  // namespace

bool ReadBmp(std::span<const uint8_t> bytes, Surface& out) {
  constexpr size_t kFileHeader = 14;
  // These 54 bytes cover the fixed-offset reads below and keep the subtraction of kFileHeader from
  // wrapping.
  if (bytes.size() < kFileHeader + 40 || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint8_t* p = bytes.data();
  const uint32_t offBits = Le32(p + 10);
  const uint32_t infoSize = Le32(p + 14);
  if (infoSize < 40 || infoSize > bytes.size() - kFileHeader || offBits > bytes.size()) return false;
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = static_cast<int32_t>(Le32(p + 18));
  h.biHeight = static_cast<int32_t>(Le32(p + 22));
  h.biPlanes = Le16(p + 26);
  h.biBitCount = Le16(p + 28);
  h.biCompression = Le32(p + 30);
  h.biClrUsed = Le32(p + 46);
  // 32-bit fields in the usual places are plain rows (the fourth byte is unused).
  constexpr uint32_t kBitfields = 3;
  // The three masks follow the first 40 header bytes, at 54, 58 and 62, hence the 66 bytes. Other
  // masks leave the compression as it was for DibImageBytes to judge.
  if (h.biCompression == kBitfields && h.biBitCount == 32 && bytes.size() >= 66 && Le32(p + 54) == 0x00FF0000 &&
      Le32(p + 58) == 0x0000FF00 && Le32(p + 62) == 0x000000FF)
    h.biCompression = BI_RGB;
  // Refuse a short file before allocating what its header claims.
  const size_t need = gdi::DibImageBytes(h);
  if (need == 0 || bytes.size() - offBits < need) return false;
  // The colour table lies between the header and the pixels, as far as the file has it.
  const size_t tableStart = kFileHeader + infoSize;
  // An 8-bit file with a 40-byte header and pixels at 1078 has (1078 - 54) / 4 = 256 entries.
  // Pixels placed before the table's start give an empty table rather than a wrapped difference.
  const size_t tableEnd = std::max<size_t>(tableStart, offBits);
  std::vector<RGBQUAD> colors(std::min<size_t>(gdi::DibColorCount(h), (tableEnd - tableStart) / 4));
  if (!colors.empty()) std::memcpy(colors.data(), p + tableStart, colors.size() * 4);
  Surface pixels(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight);
  if (!gdi::DecodeDib(h, colors, p + offBits, bytes.size() - offBits, pixels)) return false;
  out = std::move(pixels);
  return true;
}

namespace {

// The 54 bytes before the rows of a 24-bit bottom-up BMP of w x h pixels, and its row size.
std::vector<uint8_t> Bmp24Header(int32_t w, int32_t h, size_t& stride) {
  stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  const size_t image = stride * static_cast<size_t>(h);
  std::vector<uint8_t> v;
  v.reserve(54);
  v.push_back('B');
  v.push_back('M');
  Put32(v, static_cast<uint32_t>(54 + image));
  Put32(v, 0);
  Put32(v, 54);
  Put32(v, 40);
  Put32(v, static_cast<uint32_t>(w));
  Put32(v, static_cast<uint32_t>(h));
  Put16(v, 1);
  Put16(v, 24);
  Put32(v, BI_RGB);
  Put32(v, static_cast<uint32_t>(image));
  Put32(v, 3780);  // 96 dots per inch
  Put32(v, 3780);
  Put32(v, 0);
  Put32(v, 0);
  return v;
}

// Picture row r as a BMP row (the padding is left as it is).
void Bmp24Row(const Surface& s, int32_t r, uint8_t* d) { gdi::PackRow24(s.Row(r), s.width, d); }

}  // namespace

std::vector<uint8_t> EncodeBmp24(const Surface& s) {
  size_t stride = 0;
  std::vector<uint8_t> v = Bmp24Header(s.width, s.height, stride);
  v.resize(54 + stride * static_cast<size_t>(s.height), 0);
  for (int32_t r = 0; r < s.height; ++r) Bmp24Row(s, r, v.data() + 54 + stride * static_cast<size_t>(s.height - 1 - r));
  return v;
}

FileFault Bmp24Writer::Open(const std::string& path, int32_t width, int32_t height) {
  if (const FileFault f = file_.Open(path, Flush::kRenameOnly); f != FileFault::kNone) return f;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  const std::vector<uint8_t> head = Bmp24Header(width_, height_, stride_);
  // Bands of rows, each written as it is made: a sixteenth of the file,
  // from 128 KiB (a band lies beside the whole picture at a small one's
  // peak) to 1 MiB (larger writes cost fewer calls and fewer, larger pieces
  // of page cache).
  const size_t bytes = stride_ * static_cast<size_t>(height_);
  const size_t band = std::clamp(bytes / 16, size_t{128} << 10, size_t{1} << 20);
  perBand_ = static_cast<int32_t>(std::clamp<size_t>(band / std::max<size_t>(stride_, 1), 1, std::max(height_, 1)));
  // The band's memory is had here, on the opener's thread, and never again:
  // Rows may run on a thread of its own while the opener's thread maps and
  // moves memory (a decode's windows), which another thread's mapping must
  // not meet. Its pages are touched only as rows need them.
  try {
    band_.reserve(stride_ * static_cast<size_t>(perBand_));
  } catch (...) {
    return FileFault::kOther;
  }
  return file_.Write(std::string_view(reinterpret_cast<const char*>(head.data()), head.size()));
}

FileFault Bmp24Writer::Rows(const Surface& s, int32_t top, int32_t bottom) {
  if (s.width != width_ || s.height != height_ || top < 0 || bottom > height_) return FileFault::kOther;
  // no larger than the rows given need (rows given a few at a time are
  // given while the picture is being made); within what Open reserved
  const size_t need = stride_ * static_cast<size_t>(std::min(perBand_, std::max(bottom - top, 0)));
  if (band_.size() < need) band_.resize(need, 0);
  // from the bottom up, as the file holds them
  for (int32_t r = bottom - 1; r >= top;) {
    const int32_t n = std::min(perBand_, r + 1 - top);
    for (int32_t i = 0; i < n; ++i) Bmp24Row(s, r - i, band_.data() + stride_ * static_cast<size_t>(i));
    const int64_t at = 54 + static_cast<int64_t>(stride_) * (height_ - 1 - r);
    const std::string_view bytes(reinterpret_cast<const char*>(band_.data()), stride_ * static_cast<size_t>(n));
    if (const FileFault f = file_.WriteAt(at, bytes); f != FileFault::kNone) return f;
    r -= n;
  }
  return FileFault::kNone;
}

bool WriteBmp24(const Surface& s, const std::string& path, FileFault* fault) {
  FileFault ignored;
  FileFault& why = fault ? *fault : ignored;
  Bmp24Writer w;
  return (why = w.Open(path, s.width, s.height)) == FileFault::kNone &&
         (why = w.Rows(s, 0, s.height)) == FileFault::kNone && (why = w.Commit()) == FileFault::kNone;
}

namespace {

bool EncodePngTo(const Surface& s, images::ByteSink sink, void* context) {
  if (s.width <= 0 || s.height <= 0 || s.pixels.size() < static_cast<size_t>(s.width) * static_cast<size_t>(s.height))
    return false;
  const images::ModuleTable* module = images::Module();
  return module && module->encodePng(s.pixels.data(), s.width, s.height, sink, context);
}

// The encoder's many small pieces go to the file in blocks.
struct FileSink {
  ReplacementFile& file;
  FileFault& why;
  std::vector<uint8_t> block;
  static constexpr size_t kBlock = size_t{1} << 16;

  bool Flush() {
    if (block.empty()) return true;
    why = file.Write(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()));
    block.clear();
    return why == FileFault::kNone;
  }
  static bool Put(void* context, const uint8_t* bytes, size_t n) noexcept {
    auto& self = *static_cast<FileSink*>(context);
    try {
      if (self.block.size() + n > kBlock && !self.Flush()) return false;
      if (n >= kBlock) {
        self.why = self.file.Write(std::string_view(reinterpret_cast<const char*>(bytes), n));
        return self.why == FileFault::kNone;
      }
      self.block.insert(self.block.end(), bytes, bytes + n);
      return true;
    } catch (...) {
      self.why = FileFault::kOther;
      return false;
    }
  }
};

}  // namespace

bool EncodePng(const Surface& s, std::vector<uint8_t>& out) {
  std::vector<uint8_t> bytes;
  const images::ByteSink append = [](void* context, const uint8_t* d, size_t n) noexcept {
    try {
      auto& v = *static_cast<std::vector<uint8_t>*>(context);
      v.insert(v.end(), d, d + n);
      return true;
    } catch (...) {
      return false;
    }
  };
  if (!EncodePngTo(s, append, &bytes)) return false;
  out = std::move(bytes);
  return true;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes, Flush flush, FileFault* fault) {
  const FileFault f =
      WriteRegularFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), flush);
  if (fault) *fault = f;
  return f == FileFault::kNone;
}

bool WritePng(const Surface& pixels, const std::string& path, FileFault* fault) {
  FileFault ignored;
  FileFault& why = fault ? *fault : ignored;
  why = FileFault::kNone;
  // Nothing to encode (or no encoder): no file is made at all.
  if (pixels.width <= 0 || pixels.height <= 0 || !images::Module()) {
    why = FileFault::kOther;
    return false;
  }
  // Written as it is encoded; a failure on the way leaves no file behind.
  ReplacementFile f;
  if ((why = f.Open(path, Flush::kRenameOnly)) != FileFault::kNone) return false;
  FileSink sink{f, why, {}};
  sink.block.reserve(FileSink::kBlock);
  if (!EncodePngTo(pixels, &FileSink::Put, &sink) || !sink.Flush()) {
    if (why == FileFault::kNone) why = FileFault::kOther;
    return false;
  }
  return (why = f.Commit()) == FileFault::kNone;
}

}  // namespace xp::platform
