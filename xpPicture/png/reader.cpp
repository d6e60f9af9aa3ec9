// SPDX-License-Identifier: MIT
// clsPNG: the file reader (signature, chunk walk, header, text and
// background chunks) and the public properties.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <unistd.h>

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/rows.h"
#include "xpPicture/png/threads.h"
#include "xpPicture/png/inflate_tables.h"

namespace xp {
namespace {

constexpr const char* kModule = "clsPNG";

// The file's bytes as the walk reads them, a buffer at a time: `n` bytes at
// `pos` as a binary Get reads them (bytes past the end read as 0); a read
// error raises.
class FileBytes {
 public:
  explicit FileBytes(const png_rows::IdatFile& file) : file_(file), buf_(new uint8_t[kBuffer]) {}
  void Get(int64_t& pos, uint8_t* out, int64_t n) {
    if (n <= 0) return;
    Fetch(pos, out, n);
    pos += n;
  }

 private:
  // The reads grow from a page to kBuffer as the walk goes on: a small file
  // touches (and zeroes past its end) a page, not the whole buffer.
  static constexpr int64_t kBuffer = 65536;
  void Fetch(int64_t pos, uint8_t* out, int64_t n) {
    if (pos >= at_ && pos + n <= at_ + have_) {
      png_buffers::Copy(out, buf_.get() + (pos - at_), static_cast<size_t>(n));
      return;
    }
    if (n >= step_) {
      Read(pos, out, static_cast<size_t>(n));
      return;
    }
    Read(pos, buf_.get(), static_cast<size_t>(step_));
    at_ = pos;
    have_ = step_;
    step_ = std::min(step_ * 2, kBuffer);
    png_buffers::Copy(out, buf_.get(), static_cast<size_t>(n));
  }
  void Read(int64_t pos, uint8_t* out, size_t n) {
    if (pos < 0 || !file_.ReadAt(pos, out, n)) rt::Raise(platform::FileFaultError(platform::FileFault::kDeviceIO));
  }
  const png_rows::IdatFile& file_;
  std::unique_ptr<uint8_t[]> buf_;
  int64_t at_ = 0, have_ = 0, step_ = 4096;
};

int32_t BigEndian32(const uint8_t* b) {
  int32_t v;
  std::memcpy(&v, b, 4);
  clsPNG::SwapBytesLong(v);
  return v;
}

std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

}  // namespace

std::string Latin1ToUtf8(const uint8_t* p, size_t n) {
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t c = p[i];
    if (c < 0x80) {
      s.push_back(static_cast<char>(c));
    } else {
      s.push_back(static_cast<char>(0xC0 | (c >> 6)));
      s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return s;
}

namespace {
// The inflate tables of this thread's last decoder, for its next one: a
// decoder per file (as the control makes them) then finds their memory
// made. Only the memory carries over: every table is built before it is
// read, and the state that says what is built belongs to the decoder. A
// decoder that outlives the thread's own objects (one held by a static
// object) keeps its tables to itself.
struct SpareTables {
  std::unique_ptr<clsPNG::InflateTables> tables;
  bool gone = false;
  ~SpareTables() {
    tables.reset();
    gone = true;
  }
};
thread_local SpareTables spare;
}  // namespace

clsPNG::clsPNG() : builder_(DefaultPictureBuilder()) {
  if (!spare.gone) inflate_ = std::move(spare.tables);
}

clsPNG::~clsPNG() {
  if (inflate_ && !spare.gone && !spare.tables) spare.tables = std::move(inflate_);
}

Boolean clsPNG::IsValidSignature(const uint8_t (&sig)[8]) noexcept {
  static constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  return ToBoolean(std::memcmp(sig, kSignature, 8) == 0);
}

void clsPNG::SwapBytesLong(int32_t& v) noexcept {
  const uint32_t u = static_cast<uint32_t>(v);
  v = static_cast<int32_t>((u >> 24) | ((u >> 8) & 0xFF00u) | ((u << 8) & 0xFF0000u) | (u << 24));
}

void clsPNG::Swap(int16_t& v) noexcept {
  const uint16_t u = static_cast<uint16_t>(v);
  v = static_cast<int16_t>(static_cast<uint16_t>((u >> 8) | (u << 8)));
}

int32_t clsPNG::UnsignedInt(int16_t& v) noexcept { return static_cast<uint16_t>(v); }

int64_t clsPNG::FindNull(const rt::ByteArray& data, int64_t start) {
  for (int64_t i = start; i <= data.UBound(); ++i)
    if (data[i] == 0) return i - 1;
  return data.UBound();
}

void clsPNG::ReadIHDR(rt::ByteArray& chunk) noexcept {
  Procedure p("ReadIHDR", kKindClass, kModule);
  // A short header reads its missing bytes as 0.
  uint8_t h[13] = {};
  XP_STEP(p, png_buffers::Copy(h, chunk.data(), std::min<size_t>(13, chunk.size())));
  XP_STEP(p, Width = BigEndian32(h));
  XP_STEP(p, Height = BigEndian32(h + 4));
  XP_STEP(p, Bitdepht = h[8]);
  XP_STEP(p, ColorType = h[9]);
  XP_STEP(p, Compression = h[10]);
  XP_STEP(p, Filter = h[11]);
  XP_STEP(p, Interlacing = h[12]);
}

void clsPNG::CheckHeader() const {
  bool depthAllowed = false;
  int64_t samples = 0;
  switch (ColorType) {
    case 0:
      samples = 1;
      depthAllowed = Bitdepht == 1 || Bitdepht == 2 || Bitdepht == 4 || Bitdepht == 8 || Bitdepht == 16;
      break;
    case 3:
      samples = 1;
      depthAllowed = Bitdepht == 1 || Bitdepht == 2 || Bitdepht == 4 || Bitdepht == 8;
      break;
    case 2:
    case 4:
    case 6:
      samples = ColorType == 2 ? 3 : ColorType == 4 ? 2 : 4;
      depthAllowed = Bitdepht == 8 || Bitdepht == 16;
      break;
    default:
      break;
  }
  if (!depthAllowed || Width < 1 || Height < 1 || Compression != 0 || Filter != 0 ||
      (Interlacing != 0 && Interlacing != 1))
    rt::Raise(rt::errSubscript);
  const int64_t bytesPerPixel = std::max<int64_t>(4, (samples * Bitdepht + 7) / 8);
  if (int64_t{Width} * Height > kMaxImageBytes / bytesPerPixel) rt::Raise(rt::errOutOfMemory);
}

void clsPNG::DecompressText(rt::ByteArray& chunk) noexcept {
  Procedure p("DecompressText", kKindClass, kModule);
  int64_t k = -1;
  rt::ByteArray text;
  int32_t expected = 0;
  XP_STEP(p, k = FindNull(chunk, 0));
  XP_STEP(p, zText += Latin1ToUtf8(chunk.data(), static_cast<size_t>(k + 1)); zText.push_back('\0'));
  XP_STEP(p, {
    const int64_t first = k + 5;
    chunk[first];  // the compressed part starts inside the chunk
    text = rt::ByteArray(chunk.data() + first, chunk.size() - static_cast<size_t>(first));
    expected = rt::Mul<int32_t>(12, rt::ToInt32(text.UBound()));
  });
  XP_STEP(p, Decompress(text, expected));
  XP_STEP(p, zText += Latin1ToUtf8(text.data(), text.size()); zText.push_back('\0'));
}

void clsPNG::BackgroundColorRule(const rt::ByteArray& d) noexcept {
  // Any failure here leaves colour 0, unreported.
  try {
    const int64_t n = static_cast<int64_t>(d.size());
    const double max = std::pow(2.0, Bitdepht) - 1.0;
    auto u16 = [&](int64_t i) { return static_cast<int32_t>(d[i]) * 256 + d[i + 1]; };
    switch (ColorType) {
      case 0:
      case 4: {
        if (n != 2) { BkgdColor = 0; return; }
        int32_t g = u16(0);
        if (g > max) { BkgdColor = 0; return; }
        // 16-bit samples are reduced to their high byte, as the pixels are.
        if (Bitdepht == 16) g >>= 8;
        BkgdColor = 0;
        const rt::ByteArray table = builder_->InitColorTable_Grey(rt::ToInt16(Bitdepht), False);
        const int32_t level = table[static_cast<int64_t>(g) * 3];
        BkgdColor = level | (level << 8) | (level << 16);
        return;
      }
      case 2:
      case 6: {
        if (n != 6) { BkgdColor = 0; return; }
        BkgdColor = 0;
        int32_t c[3];
        for (int i = 0; i < 3; ++i) {
          const double v = rt::Div(u16(2 * i), max) * 255.0;
          c[i] = std::min<int32_t>(255, rt::RoundTo<int32_t>(v));
        }
        BkgdColor = c[0] + 256 * c[1] + 65536 * c[2];
        return;
      }
      case 3: {
        if (n != 1) { BkgdColor = 0; return; }
        const int64_t i = d[0];
        if (i >= static_cast<int64_t>(Palette.size() / 3)) { BkgdColor = 0; return; }
        BkgdColor = Palette[3 * i] | (Palette[3 * i + 1] << 8) | (Palette[3 * i + 2] << 16);
        return;
      }
      default:
        return;
    }
  } catch (...) {
    BkgdColor = 0;
  }
}

Boolean clsPNG::OpenPNG(std::string& Filename) {
  // Failures of the walk itself leave through here: False, no message.
  try {
    // 1.
    HasBKGDChunk = False;
    HaveTransparence = False;
    CurrentBitsPerPixel = 0;
    IdatData.Erase();
    IdatLength = 0;
    // 2. a missing file reads as zero bytes, and one that cannot be read (a
    // folder, device or FIFO, too large) is a read error. The file is read
    // where it lies as the walk goes (the image data later, as the picture
    // is made); one that shows no size (a pseudo-file) is read whole.
    int fd = -1;
    int64_t fileLength = 0;
    std::vector<uint8_t> whole;
    auto check = [](platform::FileFault f) {
      switch (f) {
        case platform::FileFault::kNone:
        case platform::FileFault::kNotFound:
        case platform::FileFault::kPathNotFound: break;
        default: rt::Raise(platform::FileFaultError(f));
      }
    };
    check(platform::OpenRegularFile(Filename, fd, fileLength));
    if (fd >= 0 && fileLength == 0) {
      ::close(fd);
      fd = -1;
      check(platform::ReadRegularFile(Filename, whole));
      fileLength = static_cast<int64_t>(whole.size());
    }
    auto file = std::make_unique<png_rows::IdatFile>(fd, std::move(whole));
    if (fileLength > INT32_MAX) rt::Raise(rt::errOverflow);
    FileBytes bytes(*file);
    int64_t pos = 0;
    // 3.
    uint8_t sig[8];
    bytes.Get(pos, sig, 8);
    if (!IsTrue(IsValidSignature(sig))) {
      ErrorNumber = 1;
      return False;
    }
    // 4. the chunks; the image data is noted where it lies
    for (;;) {
      uint8_t head[8];
      bytes.Get(pos, head, 8);
      const int32_t length = BigEndian32(head);
      const std::string type(reinterpret_cast<const char*>(head + 4), 4);
      if (rt::Add<int32_t>(rt::ToInt32(pos + 1), length) > fileLength) {
        ErrorNumber = 3;
        return False;
      }
      if (type == "IDAT") {
        IdatLength = rt::Add<int32_t>(IdatLength, std::max(length, 0));
        if (length > 0) {
          file->Add(pos, length);
          pos += length;
        }
        pos += 4;
        continue;
      }
      rt::ByteArray chunk;
      if (length > 0) {
        chunk.ReDim(static_cast<size_t>(length));
        bytes.Get(pos, chunk.data(), length);
      }
      pos += 4;  // the CRC, never checked
      if (type == "IHDR") {
        ReadIHDR(chunk);
      } else if (type == "PLTE") {
        Palette = chunk;
      } else if (type == "IEND") {
        break;
      } else if (type == "bKGD") {
        BackgroundData = chunk;
        BackgroundColorRule(BackgroundData);
        HasBKGDChunk = True;
      } else if (type == "gAMA") {
        uint8_t g[4] = {};
        png_buffers::Copy(g, chunk.data(), std::min<size_t>(4, chunk.size()));
        Gamma = BigEndian32(g);
      } else if (type == "tEXt") {
        Text += Latin1ToUtf8(chunk.data(), chunk.size());
        Text.push_back('\0');
      } else if (type == "zTXt") {
        DecompressText(chunk);
      } else if (type == "tIME") {
        chunk.CheckRange(0, 7);
        const int16_t year = static_cast<int16_t>((chunk[0] << 8) | chunk[1]);
        ModiTime = TwoDigits(chunk[3]) + "." + TwoDigits(chunk[2]) + "." + std::to_string(year) + " " +
                   TwoDigits(chunk[4]) + ":" + TwoDigits(chunk[5]) + ":" + TwoDigits(chunk[6]);
      } else if (type == "tRNS") {
        TransparencyData = chunk;
        HaveTransparence = True;
      }
    }
    // 5.
    if (IdatLength == 0) {
      ErrorNumber = 4;
      return False;
    }
    // A plain image is inflated from the file as the rows are made; the
    // other stages take the joined data whole. While the caller sizes its
    // target from the header, a worker makes the inflate's buffer (only for
    // a header the decoder takes: the sizes are those picture assembly will
    // ask for).
    struct Drop {
      clsPNG& png;
      ~Drop() {
        png.inflateBuffer_.reset();
        png.idatFile_.reset();  // the file is closed on every way out
      }
    } drop{*this};
    int32_t expected = -1;
    if (Compression == 0 && IdatLength >= 3 && (Interlacing == 0 || Interlacing == 1)) {
      try {
        CheckHeader();
        expected = Interlacing == 0 ? rt::Mul<int32_t>(DataPerRow(), Height) : InterlacedSize();
      } catch (...) {
        expected = -1;
      }
    }
    png_rows::RowPlan plan;
    if (expected >= 0 && png_rows::Streams(*this, expected, plan)) {
      idatFile_ = std::move(file);
      // the picture's buffer, which the rows go into (unless they may go
      // into the target itself)
      if (onHeader_ && !png_rows::IntoTargetForm(*this, plan)) {
        try {
          inflateBuffer_ = std::make_unique<png_threads::BufferMaker>();
          inflateBuffer_->Start(plan.dstBytes * static_cast<size_t>(plan.height));
        } catch (...) {
          inflateBuffer_.reset();
        }
      }
    } else {
      IdatData = file->All();
      file.reset();
      if (onHeader_ && expected >= 0) {
        try {
          inflateBuffer_ = std::make_unique<png_threads::BufferMaker>();
          inflateBuffer_->Start(static_cast<size_t>(InflateBufferSize(expected, static_cast<size_t>(IdatLength - 2))));
        } catch (...) {
          inflateBuffer_.reset();
        }
      }
    }
    if (onHeader_) {
      bool go = false;
      try {
        go = onHeader_(Width, Height);
      } catch (...) {
      }
      if (!go) return False;
    }
    MakePicture();
    return True;
  } catch (...) {
    return False;
  }
}

// --- properties and settings ---

void clsPNG::SetTrans(Boolean value) noexcept {
  Procedure p("SetTrans", kKindClass, kModule);
  XP_STEP(p, UseTransparency = value);
}

void clsPNG::SetAlpha(Boolean value) noexcept {
  Procedure p("SetAlpha", kKindClass, kModule);
  XP_STEP(p, UseAlpha = value);
}

void clsPNG::SetBackgroundPicture(rt::ObjectRef value) noexcept {
  Procedure p("BackgroundPicture", kKindClass, kModule);
  XP_STEP(p, BackgroundPicture = std::move(value));
}

void clsPNG::SetOwnBkgndColor(Boolean& OwnBkgndOn_, int32_t BackColor_) noexcept {
  Procedure p("SetOwnBkgndColor", kKindClass, kModule);
  XP_STEP(p, OwnBkgndOn = OwnBkgndOn_);
  XP_STEP(p, BackColor = BackColor_);
}

void clsPNG::SetPicBox(rt::ObjectRef NewPicBox) noexcept {
  Procedure p("PicBox", kKindClass, kModule);
  XP_STEP(p, PicBox = std::move(NewPicBox));
}

void clsPNG::SetToBkgrnd(Boolean& SetToBG_, int32_t& X_, int32_t& Y_) noexcept {
  Procedure p("SetToBkgrnd", kKindClass, kModule);
  XP_STEP(p, SetToBG = SetToBG_);
  XP_STEP(p, X = X_);
  XP_STEP(p, Y = Y_);
}

}  // namespace xp
