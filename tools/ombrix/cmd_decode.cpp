// SPDX-License-Identifier: MIT
// ombrix decode: draws a PNG file with the library's decoder into a picture
// box of the image's size and writes the box's picture as BMP or PNG.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Command.h"
#include "Failures.h"
#include "Input.h"
#include "PngTarget.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/threads.h"

namespace {

// Everything that goes wrong with the input ends here: a file that cannot be opened, a picture
// that is too large, or failures during decoding. Trouble with the output gives 1 instead.
constexpr int kExitNotOpened = 3;

int Usage(const std::string& what) { return ombrix::UsageError("decode", what); }

// The length and digit checks come first because strtoul alone would also take a sign, leading
// blanks or "0x". On false, colorRef keeps its old value.
bool ParseColour(const std::string& s, uint32_t& colorRef) {
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const uint32_t rgb = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
  // Swaps red and blue, since a COLORREF holds red in its lowest byte: "FF8000" becomes 0x0080FF.
  colorRef = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

// Only `s` is lowered, so `tail` must be given in lower case: "OUT.PNG" matches ".png".
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  std::string end = s.substr(s.size() - tail.size());
  for (auto& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == tail;
}

// A large picture goes out to the BMP file as the decoder makes its rows
// final, and their memory back as they are out, so that the whole picture
// never lies in memory beside the tool's own. From this many pixels.
constexpr int64_t kRowsOutFrom = int64_t{1} << 18;
// Pixels taken out at a time.
constexpr int64_t kRowsOutStep = int64_t{1} << 16;
// Below this many pixels the rows' memory goes back as they are out: there
// the tool's own few megabytes are a large part of the peak. A larger box
// keeps its huge pages (fewer faults), which the decoder's own worker
// faults in ahead of the rows anyway.
constexpr int64_t kRowsBackBelow = int64_t{1} << 21;
// How far the second thread faults the pages in ahead of the rows given to it (pixels).
constexpr size_t kRowsAhead = size_t{1} << 17;
// From this many pixels the rows are packed and written on a second thread
// while the decode goes on (where the decoder may use one: the same switch).
constexpr int64_t kRowsOutWorkerFrom = int64_t{1} << 19;

// The rows of the box taken out to a BMP file as they are drawn (a decoder
// that writes the box's rows itself tells them; others draw the picture
// whole, and then every row goes out at the end). The worker touches only
// the rows it was given, the file and their memory; it is joined before
// the box changes otherwise and before the decode's result is used.
class RowsOut {
 public:
  RowsOut(xp::platform::PictureBox& box, const std::string& path) : box_(box), path_(path) {}
  ~RowsOut() {
    Join();
    box_.WatchRows(nullptr);
  }
  RowsOut(const RowsOut&) = delete;
  RowsOut& operator=(const RowsOut&) = delete;

  // When the box gets the picture's size. A file that cannot be made here
  // is made again at the end, which then says why.
  void Start(int32_t w, int32_t h) {
    if (open_ || int64_t{w} * h < kRowsOutFrom || file_.Open(path_, w, h) != xp::platform::FileFault::kNone) return;
    open_ = true;
    changes_ = box_.PixelChanges();
    giveBack_ = int64_t{w} * h < kRowsBackBelow;
    box_.WatchRows([this](const xp::platform::Surface& s, int32_t top, int32_t bottom) { Take(s, top, bottom); },
                   giveBack_);
    // the worker is started by the first rows told (a picture drawn whole needs none)
    wantWorker_ = int64_t{w} * h >= kRowsOutWorkerFrom && xp::png_threads::Allowed();
  }
  bool Open() const { return open_; }
  // After the decode. Rows given back and drawn over since: the box no
  // longer holds the picture.
  bool Spoilt() {
    Join();
    return lost_ && box_.PixelChanges() != changes_;
  }
  bool DrawnOver() const { return box_.PixelChanges() != changes_; }
  // The rows not out yet (every row where the box was drawn on since), then the file in place.
  xp::platform::FileFault Finish(const xp::platform::Surface& s, bool drawnOver) {
    using xp::platform::FileFault;
    Join();
    if (fault_ != FileFault::kNone) return fault_;
    if (drawnOver) from_ = to_ = 0;
    if ((fault_ = file_.Rows(s, 0, from_)) != FileFault::kNone) return fault_;
    if ((fault_ = file_.Rows(s, to_, s.height)) != FileFault::kNone) return fault_;
    return fault_ = file_.Commit();
  }

 private:
  // On the drawing thread: top < 0, the box is about to change; top ==
  // bottom, its rows went back to the colour; otherwise rows made final.
  void Take(const xp::platform::Surface& s, int32_t top, int32_t bottom) {
    using xp::platform::FileFault;
    if (top < 0 || top == bottom) {
      Drain();
      if (top < 0) {
        // rows out may be drawn over: none more, and the end tells
        if (to_ > from_) stopped_ = true;
        return;
      }
      // the given-back rows are the colour again: all rows at the end
      from_ = to_ = 0;
      lost_ = false;
      changes_ = box_.PixelChanges();
      return;
    }
    if (stopped_ || fault_ != FileFault::kNone) return;
    if (from_ == to_) from_ = to_ = top;
    if (top > to_ || bottom <= to_) return;  // only rows that follow those out
    // in writes of some size (the rows not out yet are told again, with more)
    if (int64_t{bottom - to_} * s.width < kRowsOutStep && bottom < s.height) return;
    if (wantWorker_ && !worker_.joinable()) {
      wantWorker_ = false;
      done_ = given_ = to_;
      try {
        worker_ = std::thread([this] { Run(); });
      } catch (...) {
        // no thread: the rows go out on this one
      }
    }
    if (worker_.joinable()) {
      {
        const std::lock_guard<std::mutex> lock(m_);
        rows_ = &s;
        given_ = bottom;
      }
      more_.notify_one();
    } else {
      Out(s, to_, bottom);
    }
    to_ = bottom;
    lost_ = giveBack_;
    changes_ = box_.PixelChanges();
  }

  // Rows [top, bottom) to the file and their memory back.
  void Out(const xp::platform::Surface& s, int32_t top, int32_t bottom) {
    const xp::platform::FileFault f = file_.Rows(s, top, bottom);
    if (f == xp::platform::FileFault::kNone) {
      if (giveBack_) xp::platform::ReleasePages(s.Row(top), s.Row(bottom));
    } else {
      fault_ = f;
    }
  }

  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
      more_.wait(lock, [this] { return given_ > done_ || ending_; });
      if (given_ == done_) return;
      const int32_t top = done_, bottom = given_;
      const xp::platform::Surface& s = *rows_;
      lock.unlock();
      if (fault_ == xp::platform::FileFault::kNone) {
        Out(s, top, bottom);
        // the next rows' pages, so that the decode does not stop to fault them in
        if (giveBack_ && bottom < s.height) {
          const uint32_t* from = s.Row(bottom);
          const size_t left = s.pixels.size() - static_cast<size_t>(from - s.pixels.data());
          xp::platform::FaultInPages(from, from + std::min(left, kRowsAhead));
        }
      }
      lock.lock();
      done_ = bottom;
      idle_.notify_all();
    }
  }
  // Waits for the worker to have written all it was given.
  void Drain() {
    if (!worker_.joinable()) return;
    std::unique_lock<std::mutex> lock(m_);
    idle_.wait(lock, [this] { return done_ == given_; });
  }
  void Join() {
    if (!worker_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(m_);
      ending_ = true;
    }
    more_.notify_one();
    worker_.join();
  }

  xp::platform::PictureBox& box_;
  const std::string path_;
  xp::platform::Bmp24Writer file_;
  bool open_ = false, lost_ = false, stopped_ = false, giveBack_ = false, wantWorker_ = false;
  int32_t from_ = 0, to_ = 0;  // the rows out (given to the worker)
  uint64_t changes_ = 0;
  // shared with the worker: under m_, or atomic
  std::thread worker_;
  std::mutex m_;
  std::condition_variable more_, idle_;
  const xp::platform::Surface* rows_ = nullptr;
  int32_t given_ = 0, done_ = 0;
  bool ending_ = false;
  std::atomic<xp::platform::FileFault> fault_{xp::platform::FileFault::kNone};
};

struct DecodeJob {
  std::string in, out;
  bool alpha = true, trans = true, verbose = false;
  uint32_t background = 0xFF00FF;  // the control's mask colour
};

int DecodeAndWrite(const DecodeJob& job, bool rowsOut) {
  const std::string& out = job.out;
  std::string in = job.in;
  const bool bmp = !EndsWith(out, ".png");
  // The box gets the header's size before the picture is drawn; a size the
  // tool does not make ends the decode there.
  ombrix::DecodeTarget target(job.background);
  RowsOut streamed(*target.box, out);
  int32_t tooWide = 0, tooHigh = 0;
  xp::clsPNG png;
  png.SetHeaderHandler([&](int32_t w, int32_t h) {
    if (w < 1 || h < 1) return true;
    if (!ombrix::BoxSizeOk(w, h)) {
      tooWide = w;
      tooHigh = h;
      return false;
    }
    target.Size(w, h);
    if (bmp && rowsOut) streamed.Start(w, h);
    return true;
  });
  const auto& box = target.box;
  png.SetPicBox(box);
  png.SetBackgroundPicture(box);
  png.SetToBkgrnd(xp::True);
  png.SetAlpha(xp::ToBoolean(job.alpha));
  png.SetTrans(xp::ToBoolean(job.trans));
  const ombrix::FailureWatch failures(job.verbose);
  const bool opened = xp::IsTrue(png.OpenPNG(in));
  // A header read before the file failed counts too: too large is said first.
  if (!opened && !tooWide && png.GetWidth() >= 1 && png.GetHeight() >= 1 &&
      !ombrix::BoxSizeOk(png.GetWidth(), png.GetHeight())) {
    tooWide = png.GetWidth();
    tooHigh = png.GetHeight();
  }
  if (tooWide) {
    ombrix::SayWhy("decode", in,
                   "too large: " + std::to_string(tooWide) + " x " + std::to_string(tooHigh) +
                       " pixels (a picture takes at most " + std::to_string(xp::platform::kMaxWindowSide) +
                       " pixels a side and " + std::to_string(xp::platform::kMaxWindowPixels) + " in all)");
    return kExitNotOpened;
  }
  // Not opened, or a picture that the decoder or the drawing failed on: no result.
  if (!opened || failures.Failed()) {
    ombrix::SayWhy("decode", in, ombrix::WhyNotDecoded(in, png.GetErrorNumber(), failures.First()) + "; nothing written");
    return kExitNotOpened;
  }
  // Rows out were drawn over afterwards: made again without taking rows out.
  if (streamed.Spoilt()) return -1;
  const bool drawnOver = streamed.DrawnOver();
  const xp::platform::Surface& pixels = target.Pixels();
  xp::platform::FileFault fault = xp::platform::FileFault::kNone;
  const bool written = streamed.Open()  ? (fault = streamed.Finish(pixels, drawnOver)) == xp::platform::FileFault::kNone
                       : bmp            ? xp::platform::WriteBmp24(pixels, out, &fault)
                                        : xp::platform::WritePng(pixels, out, &fault);
  if (!written) {
    std::fprintf(stderr, "ombrix decode: cannot write %s: %s\n", out.c_str(), xp::platform::FileFaultText(fault));
    return 1;
  }
  return ombrix::kExitOk;
}

int RunDecode(const std::vector<std::string>& a) {
  // A picture half written when a signal ends the tool leaves no temporary.
  xp::platform::RemoveTemporariesOnSignals();
  DecodeJob job;
  const ombrix::Arguments args =
      ombrix::ParseArguments(a, {"--no-alpha", "--no-transparency", "--verbose"}, {"--background"});
  if (!args.error.empty()) return Usage(args.error);
  for (const auto& [option, value] : args.options) {
    if (option == "--verbose") job.verbose = true;
    else if (option == "--no-alpha") job.alpha = false;
    else if (option == "--no-transparency") job.trans = false;
    else if (!ParseColour(value, job.background)) return Usage("--background takes RRGGBB");
  }
  const std::vector<std::string>& files = args.operands;
  if (files.size() != 2) return Usage("expected IN.png OUT.bmp");
  job.in = files[0];
  job.out = files[1];
  const int status = DecodeAndWrite(job, true);
  return status >= 0 ? status : DecodeAndWrite(job, false);
}

const ombrix::Command kDecode(
    "decode", "draw a PNG file with the library's own decoder and write it as BMP or PNG",
    "decode [--no-alpha] [--no-transparency] [--background RRGGBB] [--verbose] [--] IN.png OUT.bmp|OUT.png\n"
    "\n"
    "Draws IN.png with the library's own decoder into a picture of the image's\n"
    "size filled with the background colour, and writes it as a 24-bit BMP, or\n"
    "as PNG when OUT ends in .png.\n"
    "  --no-alpha            draw without the alpha channel\n"
    "  --no-transparency     draw without the transparent colour (tRNS)\n"
    "  --background RRGGBB   the fill colour (default FF00FF, the mask colour)\n"
    "  --verbose             also show the library's own error messages\n"
    "A file that does not decode is named with its cause: no such file, empty\n"
    "file, not a PNG file, cut short at byte N, damaged chunk NAME, too large.\n"
    "Exit status: 0 written; 1 OUT cannot be written; 2 bad arguments; 3 the\n"
    "decoder did not open the file or reported a failure (nothing is written).",
    RunDecode);

}  // namespace
