// ombrix decode: draws a PNG file with the library's decoder into a picture
// box of the image's size and writes the box's picture as BMP or PNG.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "Failures.h"
#include "Input.h"
#include "PngTarget.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/png/clsPNG.h"

namespace {

constexpr int kExitNotOpened = 3;

int Usage(const std::string& what) { return ombrix::UsageError("decode", what); }

bool ParseColour(const std::string& s, uint32_t& colorRef) {
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
  const uint32_t rgb = static_cast<uint32_t>(std::strtoul(s.c_str(), nullptr, 16));
  colorRef = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
  return true;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  std::string end = s.substr(s.size() - tail.size());
  for (auto& c : end) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == tail;
}

int RunDecode(const std::vector<std::string>& a) {
  // A picture half written when a signal ends the tool leaves no temporary.
  xp::platform::RemoveTemporariesOnSignals();
  bool alpha = true, trans = true;
  uint32_t background = 0xFF00FF;  // the control's mask colour
  const ombrix::Arguments args = ombrix::ParseArguments(a, {"--no-alpha", "--no-transparency"}, {"--background"});
  if (!args.error.empty()) return Usage(args.error);
  for (const auto& [option, value] : args.options) {
    if (option == "--no-alpha") alpha = false;
    else if (option == "--no-transparency") trans = false;
    else if (!ParseColour(value, background)) return Usage("--background takes RRGGBB");
  }
  const std::vector<std::string>& files = args.operands;
  if (files.size() != 2) return Usage("expected IN.png OUT.bmp");
  std::string in = files[0];
  const std::string& out = files[1];

  // The box gets the header's size before the picture is drawn; a size the
  // tool does not make ends the decode there.
  ombrix::DecodeTarget target(background);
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
    return true;
  });
  const auto& box = target.box;
  png.SetPicBox(box);
  png.SetBackgroundPicture(box);
  png.SetToBkgrnd(xp::True);
  png.SetAlpha(xp::ToBoolean(alpha));
  png.SetTrans(xp::ToBoolean(trans));
  const ombrix::FailureWatch failures;
  const bool opened = xp::IsTrue(png.OpenPNG(in));
  if (!opened && ombrix::SaidWhyUnreadable("decode", in)) return kExitNotOpened;
  // A header read before the file failed counts too: too large is said first.
  if (!opened && !tooWide && png.GetWidth() >= 1 && png.GetHeight() >= 1 &&
      !ombrix::BoxSizeOk(png.GetWidth(), png.GetHeight())) {
    tooWide = png.GetWidth();
    tooHigh = png.GetHeight();
  }
  if (tooWide) {
    std::fprintf(stderr, "ombrix decode: %d x %d pixels is too large a picture\n", tooWide, tooHigh);
    return kExitNotOpened;
  }
  if (!opened) {
    std::fprintf(stderr, "ombrix decode: %s: not opened, ErrorNumber %d\n", in.c_str(), png.GetErrorNumber());
    return kExitNotOpened;
  }
  // A picture that the decoder or the drawing failed on is no result.
  if (failures.Failed()) {
    std::fprintf(stderr, "ombrix decode: %s: the decoder reported failures; nothing written\n", in.c_str());
    return kExitNotOpened;
  }
  const xp::platform::Surface& pixels = target.Pixels();
  xp::platform::FileFault fault = xp::platform::FileFault::kNone;
  const bool written = EndsWith(out, ".png") ? xp::platform::WritePng(pixels, out, &fault)
                                             : xp::platform::WriteBmp24(pixels, out, &fault);
  if (!written) {
    std::fprintf(stderr, "ombrix decode: cannot write %s: %s\n", out.c_str(), xp::platform::FileFaultText(fault));
    return 1;
  }
  return ombrix::kExitOk;
}

const ombrix::Command kDecode(
    "decode",
    "decode [--no-alpha] [--no-transparency] [--background RRGGBB] [--] IN.png OUT.bmp|OUT.png\n"
    "\n"
    "Draws IN.png with the library's own decoder into a picture of the image's\n"
    "size filled with the background colour, and writes it as a 24-bit BMP, or\n"
    "as PNG when OUT ends in .png.\n"
    "  --no-alpha            draw without the alpha channel\n"
    "  --no-transparency     draw without the transparent colour (tRNS)\n"
    "  --background RRGGBB   the fill colour (default FF00FF, the mask colour)\n"
    "Exit status: 0 written; 1 OUT cannot be written; 2 bad arguments; 3 the\n"
    "decoder did not open the file or reported a failure (nothing is written).",
    RunDecode);

}  // namespace
