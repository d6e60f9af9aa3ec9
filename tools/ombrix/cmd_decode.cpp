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
#include "xpPicture/platform/Files.h"
#include "xpPicture/platform/ImageFile.h"
#include "xpPicture/png/clsPNG.h"

namespace {

// Everything that goes wrong with the input ends here: a file that cannot be opened, a picture
// that is too large, or failures during decoding. Trouble with the output gives 1 instead.
constexpr int kExitNotOpened = 3;

int Usage(const std::string& what) {
  std::fprintf(stderr, "ombrix decode: %s\n", what.c_str());
  std::fprintf(stderr, "usage: ombrix decode [--no-alpha] [--no-transparency] [--background RRGGBB] [--] IN.png OUT.bmp\n");
  return ombrix::kExitUsage;
}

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

int RunDecode(const std::vector<std::string>& a) {
  bool alpha = true, trans = true;
  uint32_t background = 0xFF00FF;  // the control's mask colour
  const ombrix::Arguments args = ombrix::ParseArguments(a, {"--no-alpha", "--no-transparency"}, {"--background"});
  if (!args.error.empty()) return Usage(args.error);
  // Options apply in the order given, so the last --background wins. ParseArguments lets only the
  // three listed names through, which is why the final branch needs no name test.
  for (const auto& [option, value] : args.options) {
    if (option == "--no-alpha") alpha = false;
    else if (option == "--no-transparency") trans = false;
    else if (!ParseColour(value, background)) return Usage("--background takes RRGGBB");
  }
  const std::vector<std::string>& files = args.operands;
  if (files.size() != 2) return Usage("expected IN.png OUT.bmp");
  std::string in = files[0];
  const std::string& out = files[1];
  if (!ombrix::CheckInput("decode", in)) return kExitNotOpened;

  int32_t w = 1, h = 1;
  // An unreadable header or a size below 1 falls back to a 1 x 1 box, so that OpenPNG still runs
  // and its ErrorNumber can be reported.
  if (!ombrix::ReadIhdrSize(in, w, h) || w < 1 || h < 1) w = h = 1;
  // The product is taken in 64 bits: 65536 x 65536 would not fit in 32.
  if (int64_t{w} * h > ombrix::kMaxBoxPixels) {
    std::fprintf(stderr, "ombrix decode: %d x %d pixels is too large a picture\n", w, h);
    return kExitNotOpened;
  }
  // Declared before `png`, so the box's owner is destroyed after the decoder that draws into it.
  ombrix::DecodeTarget target(w, h, background);
  const auto& box = target.box;
  xp::clsPNG png;
  png.SetPicBox(box);
  png.SetBackgroundPicture(box);
  png.SetToBkgrnd(xp::True);
  png.SetAlpha(xp::ToBoolean(alpha));
  png.SetTrans(xp::ToBoolean(trans));
  // Has to exist before OpenPNG, because Failed() is asked about what happened during that call.
  const ombrix::FailureWatch failures;
  if (!xp::IsTrue(png.OpenPNG(in))) {
    std::fprintf(stderr, "ombrix decode: %s: not opened, ErrorNumber %d\n", in.c_str(), png.GetErrorNumber());
    return kExitNotOpened;
  }
  // A picture that the decoder or the drawing failed on is no result.
  if (failures.Failed()) {
    std::fprintf(stderr, "ombrix decode: %s: the decoder reported failures; nothing written\n", in.c_str());
    return kExitNotOpened;
  }
  const xp::platform::Surface& pixels = target.Pixels();
  std::vector<uint8_t> bytes;
  // Any name that does not end in .png gets BMP data, whatever its extension.
  if (!EndsWith(out, ".png")) bytes = xp::platform::EncodeBmp24(pixels);
  else if (!xp::platform::EncodePng(pixels, bytes)) {
    std::fprintf(stderr, "ombrix decode: cannot encode the picture as PNG\n");
    return 1;
  }
  // Reached only with the whole picture encoded in memory, so a failed decode or encode does not
  // touch the output file.
  const xp::platform::FileFault fault = xp::platform::WriteRegularFile(
      out, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (fault != xp::platform::FileFault::kNone) {
    std::fprintf(stderr, "ombrix decode: cannot write %s: %s\n", out.c_str(), xp::platform::FileFaultText(fault));
    return 1;
  }
  return ombrix::kExitOk;
}

const ombrix::Command kDecode("decode", "decode [--no-alpha] [--no-transparency] [--background RRGGBB] [--] IN.png OUT.bmp|OUT.png",
                              RunDecode);

}  // namespace
