// SPDX-License-Identifier: MIT
// ombrix info: the read-only properties of the decoder after OpenPNG.
#include <cstdio>
#include <string>
#include <vector>

#include "Command.h"
#include "Failures.h"
#include "Input.h"
#include "PngTarget.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/png/clsPNG.h"

namespace {

// Not opened, or the decoder reported failures on the way.
constexpr int kExitNotOpened = 3;

std::string JsonString(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') o += '\\', o += static_cast<char>(c);
    else if (c < 0x20) {
      // The escape takes six characters and its terminator, so 8 bytes are enough.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      o += buf;
    } else o += static_cast<char>(c);
  }
  return o + "\"";
}

// Plain text: control characters (the NUL separators) as \0 and \xNN.
std::string Visible(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    // NUL is tested ahead of the general control range, or it would come out as \x00. The
    // backslash is doubled in the next branch so that a real backslash followed by 0 in the text
    // cannot be taken for a NUL separator.
    if (c == 0) o += "\\0";
    else if (c == '\\') o += "\\\\";
    else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      o += buf;
    } else o += static_cast<char>(c);
  }
  return o;
}

int RunInfo(const std::vector<std::string>& a) {
  const ombrix::Arguments args = ombrix::ParseArguments(a, {"--json", "--verbose"}, {});
  if (!args.error.empty()) return ombrix::UsageError("info", args.error);
  bool json = false, verbose = false;
  // ParseArguments has already rejected other options, so whatever is not --json here must be
  // --verbose.
  for (const auto& [option, value] : args.options) (option == "--json" ? json : verbose) = true;
  const std::vector<std::string>& files = args.operands;
  if (files.size() != 1) return ombrix::UsageError("info", "expected one IN.png");
  std::string in = files[0];
  ombrix::DecodeTarget target(0xFF00FF);
  const auto& box = target.box;
  // The header handler below keeps a reference to target, so target is declared first and is
  // destroyed after the decoder.
  xp::clsPNG png;
  // A size the tool does not make leaves the box at 1 x 1.
  png.SetHeaderHandler([&](int32_t w, int32_t h) {
    if (ombrix::BoxSizeOk(w, h)) target.Size(w, h);
    return true;
  });
  png.SetPicBox(box);
  png.SetBackgroundPicture(box);
  png.SetToBkgrnd(xp::True);
  png.SetAlpha(xp::True);
  png.SetTrans(xp::True);
  // The watch must exist before OpenPNG runs. Its verdict is taken once, straight after the
  // decode, and decides both the message below and the exit status.
  const ombrix::FailureWatch failures(verbose);
  const xp::Boolean opened = png.OpenPNG(in);
  const bool failed = failures.Failed();
  // What was read is printed all the same; the cause goes to standard error.
  if (!xp::IsTrue(opened) || failed) {
    ombrix::SayWhy("info", in, ombrix::WhyNotDecoded(in, png.GetErrorNumber(), failures.First()));
    // One that cannot be read as a file (a folder, a device) has nothing to
    // print; a missing one reads as no bytes, as the decoder reads it.
    std::string bytes;
    // The file is read again just for its fault code; the bytes themselves are not used.
    const xp::platform::FileFault fault = xp::platform::ReadRegularFile(in, bytes);
    // With no fault, or with a missing file, control goes on to print the fields, and the last
    // return still gives 3.
    if (fault != xp::platform::FileFault::kNone && fault != xp::platform::FileFault::kNotFound &&
        fault != xp::platform::FileFault::kPathNotFound)
      return kExitNotOpened;
  }

  // A value is rendered twice up front, for JSON and for plain text, so the output code at the end
  // just picks one of the two strings.
  struct Field {
    const char* name;
    std::string json, text;
  };
  auto num = [](long long v) { return Field{nullptr, std::to_string(v), std::to_string(v)}; };
  // JSON needs lower-case true and false, while the plain text uses True and False.
  auto flag = [](xp::Boolean b) { return Field{nullptr, xp::IsTrue(b) ? "true" : "false", xp::IsTrue(b) ? "True" : "False"}; };
  auto str = [](const std::string& s) { return Field{nullptr, JsonString(s), Visible(s)}; };
  char gama[32];
  // 15 significant digits keep binary rounding noise out: a double of 0.45455 prints as 0.45455.
  // The longest finite result, such as -1.23456789012345e+308, has 22 characters and fits the
  // buffer.
  std::snprintf(gama, sizeof gama, "%.15g", png.gama());
  // A vector keeps this order in both output forms. The names are printed exactly as spelled here
  // and are the JSON keys, so respelling one changes the output that scripts read.
  std::vector<std::pair<const char*, Field>> fields = {
      {"Width", num(png.GetWidth())},
      {"Height", num(png.GetHeight())},
      {"Bitdepht", num(png.GetBitdepht())},
      {"ColorType", num(png.GetColorType())},
      {"Compression", num(png.GetCompression())},
      {"Filter", num(png.GetFilter())},
      {"Interlacing", num(png.GetInterlacing())},
      {"ErrorNumber", num(png.GetErrorNumber())},
      {"HaveAlpha", flag(png.GetHaveAlpha())},
      {"HaveTransparence", flag(png.GetHaveTransparence())},
      {"HasBKGDChunk", flag(png.GetHasBKGDChunk())},
      {"BkgdColor", num(png.GetBkgdColor())},
      {"Text", str(png.GetText())},
      {"zText", str(png.GetzText())},
      {"ModiTime", str(png.GetModiTime())},
      {"gama", Field{nullptr, gama, gama}},
  };
  if (json) {
    std::printf("{");
    // The separator goes before every field but the first, which leaves no trailing comma. Names
    // are not escaped, so they must stay free of quotes and backslashes.
    for (size_t i = 0; i < fields.size(); ++i)
      std::printf("%s\"%s\": %s", i ? ", " : "", fields[i].first, fields[i].second.json.c_str());
    std::printf("}\n");
  } else {
    // %s stops at the first NUL, which is harmless because Visible, like JsonString, has already
    // turned NULs into escapes.
    for (const auto& [name, f] : fields) std::printf("%s: %s\n", name, f.text.c_str());
  }
  return xp::IsTrue(opened) && !failed ? ombrix::kExitOk : kExitNotOpened;
}

const ombrix::Command kInfo("info", "print what the decoder read from a PNG file (header, texts, time, gamma)",
                            "info [--json] [--verbose] [--] IN.png\n"
                            "\n"
                            "Prints what the library's decoder read from IN.png: the header,\n"
                            "transparency, background, texts, time and gamma.\n"
                            "  --json      as one JSON object (its keys: man ombrix)\n"
                            "  --verbose   also show the library's own error messages\n"
                            "A file that does not decode is named with its cause on standard error.\n"
                            "Exit status: 0 read; 2 bad arguments; 3 the decoder did not open the file\n"
                            "or reported a failure (what was read is printed, unless IN is no\n"
                            "regular file).",
                            RunInfo);

}  // namespace
