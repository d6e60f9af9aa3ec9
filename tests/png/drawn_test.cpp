// SPDX-License-Identifier: MIT
// The whole path with the library's own drawing: every file of the suite
// drawn into a picture box of the desktop filled with the mask colour, as
// `ombrix decode` does, and the box's picture compared with the oracle; then
// the tool itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>

#include "decode_compare.h"
#include "oracle.h"
#include "png_writer.h"
#include "tests/common/FormPictureBox.h"
#include "tests/common/TestCommand.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/png/PictureBuilder.h"
#include "xpPicture/png/clsPNG.h"

namespace {

using namespace pngtest;
namespace fs = std::filesystem;

// Decodes PNG files into picture boxes and compares the boxes with pixels computed separately from
// the same file, then runs the command-line tool through a shell and checks its exit status and
// output. The in-process tests aim a decoder at a box that is also its background, so the fill
// colour shows wherever the picture lets it through. The tool tests share one output directory
// that outlives a run, so a test that checks for an output file first removes the old one. In
// these tests the tool exits with 0 on success, 2 for a command line it does not accept and 3 for
// a picture it cannot decode.
constexpr uint32_t kMask = 0xFF00FF;

// Drops the top byte of each pixel, so comparisons look at the colour alone and not at whatever
// the fourth byte holds.
std::vector<uint32_t> Pixels(const xp::platform::Surface& s) {
  std::vector<uint32_t> v(s.pixels.size());
  for (size_t i = 0; i < v.size(); ++i) v[i] = s.pixels[i] & 0xFFFFFF;
  return v;
}

TEST(Drawn, EveryValidFileForEverySetting) {
  int files = 0;
  for (const auto& e : fs::directory_iterator(OMBRIX_PNGSUITE_DIR)) {
    const std::string name = e.path().filename().string();
    // Names in this suite that begin with x are the deliberately broken files, which have no right
    // picture to compare with.
    if (e.path().extension() != ".png" || name[0] == 'x') continue;
    SCOPED_TRACE(name);
    const RawImage raw = ReadRaw(e.path().string());
    ASSERT_TRUE(raw.ok);
    for (int alpha = 0; alpha < 2; ++alpha)
      for (int trans = 0; trans < 2; ++trans) {
        xp::platform::MessageBoxCapture boxes;
        // A new box for each setting is needed because the box is also the background: a reused
        // one would mix the previous result into the next.
        xp::test::FormPictureBox target(int32_t(raw.width), int32_t(raw.height), kMask);
        const auto& box = target.box;
        xp::clsPNG png;
        png.SetPicBox(box);
        png.SetBackgroundPicture(box);
        png.SetToBkgrnd(xp::True);
        png.SetAlpha(xp::ToBoolean(alpha));
        png.SetTrans(xp::ToBoolean(trans));
        std::string path = e.path().string();
        ASSERT_EQ(png.OpenPNG(path), xp::True);
        EXPECT_TRUE(boxes.Boxes().empty());
        ASSERT_TRUE(box->Picture());
        EXPECT_EQ(Pixels(box->Picture()->Pixels()), ExpectedPixels(raw, alpha, trans, kMask))
            << "alpha " << alpha << " trans " << trans;
      }
    ++files;
  }
  // Guards against an empty or incomplete directory, where the loop would pass without comparing
  // everything.
  EXPECT_EQ(files, 161);
}

// Pictures large enough that a box of one colour keeps its pixels unmade
// until the picture is drawn: into a box sized by the header (as the tool
// does) and into a larger box, every colour type with and without the mix,
// the box's picture is libpng's and the rest of the box the fill colour.
TEST(Drawn, LargePicturesGiveLibpngsPixels) {
  // The odd width leaves rows that do not end on a whole unit: at 4 bits a row is 1204 bits, so
  // 151 bytes with half of the last one unused.
  constexpr uint32_t kW = 301, kH = 233;
  struct Case {
    const char* what;
    int depth, colorType, channels;
    Bytes extra;  // chunks before IDAT
  };
  Bytes palette, alphas;
  // The casts wrap on purpose, which keeps the tables irregular: alpha 51 is 255 and alpha 52 is
  // 260 - 256 = 4.
  for (int i = 0; i < 256; ++i) {
    palette.insert(palette.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)});
    alphas.push_back(uint8_t(i * 5));
  }
  // A tRNS key holds three 16-bit values, high byte first, so the 8-bit key colour is at indexes
  // 1, 3 and 5: 0x40, 0x80, 0xC0.
  const Bytes key = {0, 0x40, 0, 0x80, 0, 0xC0};
  const Case cases[] = {
      {"grey", 8, 0, 1, {}},
      {"RGB", 8, 2, 3, {}},
      {"RGB 16 bit", 16, 2, 3, {}},
      {"RGB with a key", 8, 2, 3, Chunk("tRNS", key)},
      {"palette 4 bit", 4, 3, 1, Chunk("PLTE", Bytes(palette.begin(), palette.begin() + 48))},
      {"palette with alphas", 8, 3, 1, Bytes()},
      {"grey and alpha", 8, 4, 2, {}},
      {"RGBA", 8, 6, 4, {}},
  };
  uint32_t v = 99;
  // Takes bits 16 to 23 because the low bits of such a generator repeat after a short cycle. The
  // fixed seed gives the same files on every run.
  auto next = [&v] { return uint8_t((v = v * 1103515245u + 12345u) >> 16); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t rowBytes = (size_t(kW) * c.depth * c.channels + 7) / 8;
    Bytes raw;
    for (uint32_t y = 0; y < kH; ++y) {
      raw.push_back(uint8_t(y % 5));  // every filter
      // These are filtered bytes, not samples, and any value is valid there. For 8-bit RGB every
      // third pixel gets the key bytes; rows with filter 0 then hold the key colour itself at x =
      // 0, 3, 6 and so on. Without a tRNS chunk the same bytes are an ordinary colour.
      for (size_t i = 0; i < rowBytes; ++i) raw.push_back(c.colorType == 2 && c.depth == 8 && i % 9 < 3 ? key[1 + 2 * (i % 3)] : next());
    }
    Bytes extra = c.extra;
    // This case needs two chunks, so its table entry stays empty and is built here. PLTE has to
    // come before tRNS in a PNG.
    if (c.colorType == 3 && c.depth == 8) {
      extra = Chunk("PLTE", palette);
      const Bytes t = Chunk("tRNS", alphas);
      extra.insert(extra.end(), t.begin(), t.end());
    }
    const std::string path = TempFile(Png({Ihdr(kW, kH, c.depth, c.colorType), extra, Chunk("IDAT", Zlib(raw)), Iend()}),
                                      "large.png");
    const RawImage im = ReadRaw(path);
    ASSERT_TRUE(im.ok);
    for (int mix = 0; mix < 2; ++mix)
      for (const bool sizedByHeader : {true, false}) {
        SCOPED_TRACE(std::string(mix ? "mixed" : "not mixed") + (sizedByHeader ? ", sized by the header" : ", larger box"));
        xp::platform::MessageBoxCapture boxes;
        // The 1 x 1 box depends on the header handler to grow to 301 x 233. The other is 310 x 237
        // from the start and keeps a margin that must stay the fill colour.
        xp::test::FormPictureBox target(sizedByHeader ? 1 : int32_t(kW) + 9, sizedByHeader ? 1 : int32_t(kH) + 4, kMask);
        xp::clsPNG png;
        AimAtBox(png, target, sizedByHeader, mix, mix);
        std::string in = path;
        ASSERT_EQ(png.OpenPNG(in), xp::True);
        EXPECT_TRUE(boxes.Boxes().empty());
        const xp::platform::Surface& got = target.Pixels();
        const std::vector<uint32_t> want = ExpectedPixels(im, mix, mix, kMask);
        // Has to hold before the loop, which tells picture from margin by x and y.
        ASSERT_EQ(got.width, sizedByHeader ? int32_t(kW) : int32_t(kW) + 9);
        size_t wrong = 0;
        for (int32_t y = 0; y < got.height; ++y)
          for (int32_t x = 0; x < got.width; ++x) {
            const bool in = x < int32_t(kW) && y < int32_t(kH);
            const uint32_t w = in ? want[size_t(y) * kW + size_t(x)] : pngtest::Rgb(0xFF, 0, 0xFF);
            // The count rises only on a mismatch, since && stops earlier otherwise. The first
            // three positions are reported and the total is checked after the loop.
            if ((got.Row(y)[x] & 0xFFFFFF) != w && wrong++ < 3) ADD_FAILURE() << "at " << x << ", " << y;
          }
        EXPECT_EQ(wrong, 0u);
      }
  }
}

// Rows written straight into a box of one colour give the box that the
// same pixels drawn as a bitmap give; every other box is refused unchanged,
// and rows given up leave the box as it was.
TEST(Drawn, RowsWrittenIntoTheBoxAreThePictureABitmapWouldDraw) {
  constexpr int32_t kW = 300, kH = 240;  // a box that keeps one colour unmade
  const auto builder = xp::DefaultPictureBuilder();
  uint32_t v = 5;
  // The shift and mask leave 24 bits, so the top byte of each generated pixel is zero.
  auto next = [&v] { return (v = v * 1103515245u + 12345u) >> 8 & 0xFFFFFF; };
  struct Place {
    int32_t w, h, x, y;
  };
  // The whole box, a place well inside it, and a single row in the bottom right corner: 3 + 297 =
  // 300 ends exactly at the right edge, and y = 239 is the last row.
  for (const Place at : {Place{kW, kH, 0, 0}, Place{100, 50, 7, 9}, Place{kW - 3, 1, 3, kH - 1}}) {
    SCOPED_TRACE(std::to_string(at.w) + "x" + std::to_string(at.h) + " at " + std::to_string(at.x) + "," +
                 std::to_string(at.y));
    std::vector<uint32_t> pixels(size_t(at.w) * size_t(at.h));
    for (auto& p : pixels) p = next();
    // CloseRows takes whether to keep the rows, so both endings are tried on new boxes.
    for (const bool giveUp : {false, true}) {
      xp::test::FormPictureBox rows(kW, kH, kMask), drawn(kW, kH, kMask);
      xp::PictureBuilder::Rows out;
      ASSERT_TRUE(builder->OpenRows(rows.box, rows.box, at.w, at.h, at.x, at.y, xp::True, out));
      EXPECT_EQ(out.background, pngtest::Rgb(0xFF, 0, 0xFF));
      // out.stride counts pixels, not bytes, and is used for the target alone; the source is
      // packed at at.w pixels a row.
      for (int32_t r = 0; r < at.h; ++r)
        for (int32_t c = 0; c < at.w; ++c) out.first[r * out.stride + c] = pixels[size_t(r) * at.w + size_t(c)];
      builder->CloseRows(!giveUp);
      if (!giveUp) {
        // the usual way: a 32-bit top-down bitmap of the same pixels, drawn
        xp::rt::ByteArray data;
        data.ReDim(pixels.size() * 4);
        // On a little-endian machine a 0x00RRGGBB value lies in memory as blue, green, red, zero,
        // the order of a 32-bit bitmap, so a plain copy is enough.
        std::memcpy(data.data(), pixels.data(), data.size());
        builder->CreateBitmap_24(data, at.w, at.h, xp::True, 0);
        builder->DrawBitmap(at.w, at.h, drawn.box, xp::True, at.x, at.y, xp::True);
      }
      // Kept rows become the box's picture; rows given up must leave it without one.
      ASSERT_EQ(rows.box->Picture() != nullptr, !giveUp);
      EXPECT_EQ(rows.box->ScaleMode(), drawn.box->ScaleMode());
      // When the rows were given up nothing was drawn into the second box either, so this compares
      // against the untouched fill colour.
      EXPECT_TRUE(Pixels(rows.Pixels()) == Pixels(drawn.Pixels())) << (giveUp ? "given up" : "drawn");
      if (giveUp) {
        // the usual way may follow on the box given back (a creator takes its buffer)
        for (const auto& box : {rows.box, drawn.box}) {
          xp::rt::ByteArray data;
          data.ReDim(pixels.size() * 4);
          std::memcpy(data.data(), pixels.data(), data.size());
          builder->CreateBitmap_24(data, at.w, at.h, xp::True, 0);
          builder->DrawBitmap(at.w, at.h, box, xp::True, at.x, at.y, xp::True);
        }
        EXPECT_TRUE(Pixels(rows.Pixels()) == Pixels(drawn.Pixels())) << "drawn after";
      }
    }
  }
  // Refused: the box unchanged, no picture.
  using Setup = std::function<void(xp::test::FormPictureBox&)>;
  auto other = std::make_shared<xp::platform::PictureBox>();
  const struct {
    const char* what;
    Setup setup;
    Place at;
    xp::rt::ObjectRef background;
    xp::Boolean setToBG;
  } refused[] = {
      {"a box with a picture", [](auto& t) { t.box->SetPicture(t.box->Image()); }, {10, 10, 0, 0}, {}, xp::True},
      {"a box drawn on", [](auto& t) { t.box->PSet(1, 1, 0x123456); }, {10, 10, 0, 0}, {}, xp::True},
      {"a box whose pixels are made", [](auto& t) { t.box->Pixels(); }, {10, 10, 0, 0}, {}, xp::True},
      {"past the right edge", [](auto&) {}, {10, 10, kW - 9, 0}, {}, xp::True},
      {"above the top", [](auto&) {}, {10, 10, 0, -1}, {}, xp::True},
      {"another background", [](auto&) {}, {10, 10, 0, 0}, other, xp::True},
      {"scaled to the box", [](auto&) {}, {10, 10, 0, 0}, {}, xp::False},
      {"a small box", [](auto& t) { t.Size(30, 20); }, {10, 10, 0, 0}, {}, xp::True},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    xp::test::FormPictureBox target(kW, kH, kMask);
    c.setup(target);
    const auto before = Pixels(*target.box->Pixels());
    // Remembered rather than assumed to be false, because the first setup gives its box a picture.
    const bool hadPicture = target.box->Picture() != nullptr;
    xp::PictureBuilder::Rows out;
    EXPECT_FALSE(builder->OpenRows(target.box, c.background, c.at.w, c.at.h, c.at.x, c.at.y, c.setToBG, out));
    // Closing after a refused open, even with a request to keep the rows, must not touch the box
    // either.
    builder->CloseRows(true);
    EXPECT_EQ(target.box->Picture() != nullptr, hadPicture);
    EXPECT_TRUE(Pixels(*target.box->Pixels()) == before);
  }
}

// The header's size reaches the caller once, before anything is drawn; a
// handler that refuses it ends the decode with False and draws nothing.
TEST(Drawn, HeaderSizeComesBeforeTheDrawing) {
  for (bool go : {true, false}) {
    SCOPED_TRACE(go ? "accepted" : "refused");
    xp::platform::MessageBoxCapture boxes;
    xp::test::FormPictureBox target(1, 1, kMask);
    xp::clsPNG png;
    std::vector<std::pair<int32_t, int32_t>> sizes;
    // Starts as true so that the check below also fails if the handler is not called at all.
    bool drawnBefore = true;
    png.SetHeaderHandler([&](int32_t w, int32_t h) {
      sizes.emplace_back(w, h);
      drawnBefore = target.box->Picture() != nullptr;
      // The box starts at 1 x 1, so the final width of 32 shows that a size set inside the handler
      // is in time for the drawing.
      if (go) target.Size(w, h);
      return go;
    });
    png.SetPicBox(target.box);
    png.SetBackgroundPicture(target.box);
    png.SetToBkgrnd(xp::True);
    std::string path = std::string(OMBRIX_PNGSUITE_DIR) + "/basn6a08.png";
    EXPECT_EQ(png.OpenPNG(path), go ? xp::True : xp::False);
    // Comparing the whole list checks the number of calls as well as the size: a second call would
    // add an entry.
    EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{32, 32}}));
    EXPECT_FALSE(drawnBefore);
    EXPECT_EQ(target.box->Picture() != nullptr, go);
    if (go) {
      EXPECT_EQ(target.Pixels().width, 32);
    }
  }
}

// The shell splits args, so file names with spaces need quotes from the caller. Both output
// streams are discarded and the exit status is taken out of the value system returns.
int RunTool(const std::string& args) {
  const std::string cmd = std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix " + args + " 2>/dev/null >/dev/null";
  const int rc = std::system(cmd.c_str());
  return WEXITSTATUS(rc);
}

// Makes the directory on each call, so callers can write to the path at once. The file itself may
// still exist from an earlier run.
std::string Out(const std::string& name) {
  const auto dir = fs::path(OMBRIX_BINARY_DIR) / "test-png" / "cli";
  fs::create_directories(dir);
  return (dir / name).string();
}

TEST(DecodeTool, WritesTheBoxPictureWithTheSwitches) {
  struct Case {
    const char* file;
    const char* options;
    bool alpha, trans;
    // Byte order is the reverse of the option's text: --background 102030 means red 0x10, green
    // 0x20, blue 0x30, expected here as 0x302010.
    uint32_t bg;
    const char* out;
  } cases[] = {
      {"basn6a08.png", "", true, true, kMask, "a.bmp"},
      {"basn6a08.png", "--no-alpha", false, true, kMask, "b.bmp"},
      {"tbrn2c08.png", "--background 102030", true, true, 0x302010, "c.bmp"},
      {"tbrn2c08.png", "--no-transparency", true, false, kMask, "d.png"},
      {"basi3p02.png", "", true, true, kMask, "e.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + std::string(" ") + c.options);
    const std::string out = Out(c.out);
    // A file left by an earlier run could otherwise pass for this run's output.
    fs::remove(out);
    const std::string in = std::string(OMBRIX_PNGSUITE_DIR) + "/" + c.file;
    ASSERT_EQ(RunTool(std::string("decode ") + c.options + " " + in + " " + out), 0);
    std::ifstream f(out, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const RawImage raw = ReadRaw(in);
    const auto want = ExpectedPixels(raw, c.alpha, c.trans, c.bg);
    // The output's extension tells how to read it back. The PNG must have three samples a pixel
    // and no alpha, so 32 x 32 pixels give 3072 samples; the size is asserted first because the
    // loop indexes by it.
    if (std::string(c.out).ends_with(".png")) {
      const RawImage back = ReadRaw(out);
      ASSERT_TRUE(back.ok);
      ASSERT_EQ(back.samples.size(), want.size() * 3);
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(pngtest::Rgb(back.samples[3 * i], back.samples[3 * i + 1], back.samples[3 * i + 2]), want[i]);
    } else {
      xp::platform::Surface s;
      ASSERT_TRUE(xp::platform::ReadBmp(bytes, s));
      EXPECT_EQ(Pixels(s), want);
    }
  }
}

TEST(DecodeTool, ExitStatus) {
  const std::string dir = OMBRIX_PNGSUITE_DIR;
  EXPECT_EQ(RunTool("decode " + dir + "/xs1n0g01.png " + Out("x.bmp")), 3);
  EXPECT_EQ(RunTool("decode " + dir + "/xdtn0g01.png " + Out("x.bmp")), 3);
  // colour type 9: opened, but the stages report failures on the way
  EXPECT_EQ(RunTool("decode " + dir + "/xc9n2c08.png " + Out("x.bmp")), 3);
  // The first command has a word where a hexadecimal colour belongs and the second has no output
  // name, so both end with 2 although the picture is good.
  EXPECT_EQ(RunTool("decode --background red " + dir + "/basn0g08.png " + Out("x.bmp")), 2);
  EXPECT_EQ(RunTool("decode " + dir + "/basn0g08.png"), 2);
}

// The library returns True for these files while the tool must exit with 3, so the return value
// alone cannot decide the tool's status. The short data is 16 * 49 / 2 = 392 bytes, eight rows of
// a filter byte and 48 sample bytes.
TEST(DecodeTool, FailuresOnTheWayExitThreeAndWriteNothing) {
  // Each opens (OpenPNG is True), and a later stage reports a failure.
  Bytes halfRows(16 * (1 + 16 * 3) / 2, 0);  // 16 x 16 RGB, half of the rows
  struct Case {
    const char* what;
    Bytes file;
  } cases[] = {
      {"short image data", Png({Ihdr(16, 16, 8, 2), Chunk("IDAT", Zlib(halfRows)), Iend()})},
      // a dynamic block whose code-length code is empty: the inflate's own message box
      {"a damaged code table", Png({Ihdr(4, 4, 8, 0), Chunk("IDAT", {0x78, 0x9C, 0x05, 0, 0, 0, 0, 0}), Iend()})},
      {"2^31-1 x 0 pixels", Png({Ihdr(0x7FFFFFFF, 0, 8, 0), Chunk("IDAT", Zlib(Bytes(10, 0))), Iend()})},
      {"2^31-1 x 1 pixels", Png({Ihdr(0x7FFFFFFF, 1, 8, 0), Chunk("IDAT", Zlib(Bytes(10, 0))), Iend()})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string in = TempFile(c.file, "fails-on-the-way.png");
    {
      // Takes the message boxes raised by the in-process decode. The block ends the capture and
      // the decoder before the tool runs.
      xp::platform::MessageBoxCapture quiet;
      xp::clsPNG png;
      EXPECT_EQ(png.OpenPNG(in), xp::True);  // the library's own result stays
    }
    const std::string out = Out("fails.bmp");
    fs::remove(out);
    EXPECT_EQ(RunTool("decode " + in + " " + out), 3);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(RunTool("info " + in), 3);
    EXPECT_EQ(RunTool("info --json " + in), 3);
  }
  // A good file still exits 0.
  EXPECT_EQ(RunTool("info " + std::string(OMBRIX_PNGSUITE_DIR) + "/basn0g08.png"), 0);
}

TEST(Tool, EveryCommandTakesFileNamesAfterDoubleDash) {
  const fs::path dir = fs::path(Out("x")).parent_path() / "dash";
  // Starting from an empty directory also empties the registry file kept in it, which the reg get
  // case below relies on.
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(std::string(OMBRIX_PNGSUITE_DIR) + "/basn0g08.png", dir / "-in.png");
  std::ofstream(dir / "-s.txt") << "print 1 + 2\n";
  const char* store = std::getenv("OMBRIX_REGISTRY");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  const std::string oldStore = store ? store : "";
  // Points the registry at a file of this test. The tool inherits the variable through the shell,
  // and the read at the end of the test uses the same store in this process.
  setenv("OMBRIX_REGISTRY", (dir / "registry.txt").c_str(), 1);
  // Running inside the directory lets the names start with a dash; a full path would start with a
  // slash and not look like an option.
  const std::string cd = "cd '" + dir.string() + "' && ";
  const std::string tool = std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix";
  auto run = [&](const std::string& args) {
    return WEXITSTATUS(std::system((cd + "'" + tool + "' " + args + " >/dev/null 2>&1").c_str()));
  };
  // The cases run in this order and share the registry: reg get expects 1 because the value is set
  // only further down.
  struct Case {
    std::string args;
    int code;
  } cases[] = {
      {"decode -- -in.png -out.bmp", 0},
      {"decode --no-alpha --background 102030 -- -in.png -out.png", 0},
      {"decode -in.png out.bmp", 2},  // without --, an unknown option
      {"info -- -in.png", 0},
      {"info --json -- -in.png", 0},
      {"info -in.png", 2},
      {"script -- -s.txt", 0},
      {"script -s.txt", 2},
      {"reg get -- 'HKCU\\Software\\Ombrix\\Dash' -name", 1},  // no such value, but understood
      {"reg set -- 'HKCU\\Software\\Ombrix\\Dash' -name -5 --type dword", 2},  // an option after --
      {"reg set 'HKCU\\Software\\Ombrix\\Dash' -name -5 --type dword", 0},
      {"reg set -- 'HKCU\\Software\\Ombrix\\Dash' -text -v", 0},
      {"regsvr --", 0},
      {"regsvr -u --", 0},
  };
  // EXPECT rather than ASSERT keeps going after a failure, so the variable is still restored at
  // the end.
  for (const auto& c : cases) EXPECT_EQ(run(c.args), c.code) << c.args;
  EXPECT_TRUE(fs::exists(dir / "-out.bmp"));
  EXPECT_TRUE(fs::exists(dir / "-out.png"));
  // The decode without the double dash was refused, so its output must not exist.
  EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  EXPECT_EQ(xp::platform::ReadRegistryString(xp::platform::HKEY_CURRENT_USER, "Software\\Ombrix\\Dash", "-text"),
            "-v");
  // An unset variable and an empty one both give an empty copy, and both end as unset.
  if (oldStore.empty()) unsetenv("OMBRIX_REGISTRY");
  else setenv("OMBRIX_REGISTRY", oldStore.c_str(), 1);
}

TEST(InfoTool, JsonHasEveryProperty) {
  const std::string out = Out("info.json");
  const std::string cmd = std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix info --json " + OMBRIX_PNGSUITE_DIR +
                          "/cm7n0g04.png > " + out;
  ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
  std::ifstream f(out);
  const std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The keys are matched letter for letter as the tool prints them. Text, zText and gama are
  // checked for presence alone, without a value.
  for (const char* key : {"\"Width\": 32", "\"Height\": 32", "\"Bitdepht\": 4", "\"ColorType\": 0", "\"Compression\": 0",
                          "\"Filter\": 0", "\"Interlacing\": 0", "\"ErrorNumber\": 0", "\"HaveAlpha\": false",
                          "\"HaveTransparence\": false", "\"HasBKGDChunk\": false", "\"BkgdColor\": 0", "\"Text\": ",
                          "\"zText\": ", "\"ModiTime\": \"01.01.1970 00:00:00\"", "\"gama\": "})
    EXPECT_NE(s.find(key), std::string::npos) << key << " in " << s;
  const std::string bad = std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix info " + OMBRIX_PNGSUITE_DIR +
                          "/xs2n0g01.png > " + out;
  // A file that fails still gets its properties printed, with the error number among them, before
  // the tool exits with 3.
  EXPECT_EQ(WEXITSTATUS(std::system(bad.c_str())), 3);
  std::ifstream g(out);
  const std::string t((std::istreambuf_iterator<char>(g)), std::istreambuf_iterator<char>());
  EXPECT_NE(t.find("ErrorNumber: 1"), std::string::npos);
}

// A header larger than the tool's boxes (too many pixels, or a side wider
// than a control takes) is refused with its size, whether the rest of the
// file is whole or cut short after the header; nothing is written.
TEST(DecodeTool, RefusesAHeaderTooLargeForABox) {
  // Builds length, type, data and four zero bytes in the CRC's place. The length is big-endian: 13
  // bytes of data give 00 00 00 0D.
  auto chunk = [](const std::string& type, const std::string& data) {
    std::string c;
    for (int i = 3; i >= 0; --i) c.push_back(static_cast<char>((data.size() >> (8 * i)) & 0xFF));
    return c + type + data + std::string(4, '\0');  // the CRC is never checked
  };
  auto be32 = [](uint32_t v) {
    std::string b;
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return b;
  };
  const std::string sig = "\x89PNG\r\n\x1a\n";
  // 16384 x 16385 is 16384 pixels more than 2^28. The other two have few pixels, 32770 and 40000,
  // but one long side.
  for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{16384, 16385}, {16385, 2}, {2, 20000}}) {
    // The explicit length 5 is needed because the literal contains zero bytes, at which a plain
    // conversion would stop. With two 4-byte sizes the header has its 13 bytes: depth 8, colour
    // type 2, then three zeros.
    const std::string ihdr = chunk("IHDR", be32(w) + be32(h) + std::string("\x08\x02\0\0\0", 5));
    // The cut file announces 0x20 = 32 bytes of image data and ends before the first of them, so
    // the refusal has to come from the header alone.
    const std::pair<const char*, std::string> files[] = {
        {"whole", sig + ihdr + chunk("IDAT", std::string("\x78\x01\x03\0\0\0\0\x01", 8)) + chunk("IEND", "")},
        {"cut short", sig + ihdr + std::string("\0\0\0\x20IDAT", 8)},
    };
    for (const auto& [name, bytes] : files) {
      SCOPED_TRACE(std::string(name) + " " + std::to_string(w) + " x " + std::to_string(h));
      const std::string in = Out(std::string("big-") + name + ".png"), out = Out("big.bmp");
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the tool opens it.
      std::ofstream(in, std::ios::binary) << bytes;
      fs::remove(out);
      const auto r = xp::test::RunCommand(std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix decode '" + in + "' '" + out +
                                          "' 2>&1");
      EXPECT_EQ(r.code, 3);
      // rfind with position 0 tests whether the output starts with this text. What follows the
      // bracket is left open, and 2>&1 above brings error output into the string.
      EXPECT_EQ(r.out.rfind("ombrix decode: " + in + ": too large: " + std::to_string(w) + " x " + std::to_string(h) +
                                " pixels (",
                            0),
                0u)
          << r.out;
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

}  // namespace
