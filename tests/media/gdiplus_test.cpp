/*
 * Checks a GDI+ style flat API, the GIF decoder beneath it and the picture loader by writing GIF
 * files to temporary directories and reading them back. The files come from three sources:
 * ImageMagick's convert, giflib through WriteGif, and raw bytes through HandMadeGif. Decoded
 * pixels are compared with ImageMagick's coalesced output or with small expected pictures worked
 * out by hand. Tests on the fixture run between a library startup and its shutdown, and Loaded
 * releases each image while the library is still up. The remaining tests cover status codes, cut
 * and altered files, size limits, drawing to a device context and the area that changes between
 * frames.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "tests/common/MediaTestUtil.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/gdiplus/GdiPlus.h"
#include "xpPicture/platform/gdiplus/GifImage.h"
#include "xpPicture/platform/runtime/Errors.h"

using namespace xp::platform;
using mediatest::RunTool;
using mediatest::TempDir;

namespace {

// Starts the library before each test and shuts it down with the same token afterwards. A Loaded
// local to a test body is destroyed before TearDown runs, so its handle is disposed of while the
// library is still started.
class GdiplusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GdiplusStartupInput in;
    ASSERT_EQ(GdiplusStartup(&token_, &in, nullptr), Ok);
    ASSERT_NE(token_, 0u);
  }
  void TearDown() override { GdiplusShutdown(token_); }
  uint32_t token_ = 0;
};

// Owns one image handle, with 0 meaning none, which is also what a failed load leaves behind. Do
// not copy it: both copies would dispose of the same handle.
struct Loaded {
  GpImage image = 0;
  ~Loaded() {
    if (image != 0) GdipDisposeImage(image);
  }
};

// Reads the delays by asking for the item's size, then fetching it into a buffer of exactly that
// size. There is one 32-bit value per frame, in hundredths of a second; an image without the item
// gives an empty vector.
std::vector<uint32_t> Delays(GpImage img) {
  uint32_t size = 0;
  if (GdipGetPropertyItemSize(img, PropertyTagFrameDelay, &size) != Ok) return {};
  // The size covers the PropertyItem header and the data that value points to, so the data must be
  // copied out before buf goes.
  std::vector<uint8_t> buf(size);
  auto* item = reinterpret_cast<PropertyItem*>(buf.data());
  EXPECT_EQ(GdipGetPropertyItem(img, PropertyTagFrameDelay, size, item), Ok);
  EXPECT_EQ(item->type, PropertyTagTypeLong);
  // The length counts bytes, so 12 means three frames.
  std::vector<uint32_t> out(item->length / 4);
  std::memcpy(out.data(), item->value, out.size() * 4);
  return out;
}

// Loop count as the file stores it, -1 when it stores none.
int32_t Loops(GpImage img) {
  uint32_t size = 0;
  GpStatus st = GdipGetPropertyItemSize(img, PropertyTagLoopCount, &size);
  if (st == PropertyNotFound) return -1;
  EXPECT_EQ(st, Ok);
  std::vector<uint8_t> buf(size);
  auto* item = reinterpret_cast<PropertyItem*>(buf.data());
  EXPECT_EQ(GdipGetPropertyItem(img, PropertyTagLoopCount, size, item), Ok);
  EXPECT_EQ(item->type, PropertyTagTypeShort);
  EXPECT_EQ(item->length, 2u);
  uint16_t n = 0;
  std::memcpy(&n, item->value, 2);
  // Widening from 16 bits keeps a stored count in 0 to 65535, so it cannot be mistaken for the -1
  // of a missing item.
  return n;
}

// The frames that ImageMagick coalesces, as RGBA bytes, one after another.
std::vector<uint8_t> Coalesced(const TempDir& dir, const std::string& gif) {
  // Coalescing makes each frame a full canvas, so frame f starts at f * width * height * 4 in the
  // result.
  std::string raw = dir / "coalesced.rgba";
  EXPECT_TRUE(RunTool({"convert", gif, "-coalesce", "-depth", "8", "RGBA:" + raw}));
  return mediatest::ReadBytes(raw);
}

// The number of passes ImageMagick plays: its "Iterations" (0 endless), or 1
// when the file has no looping extension; -1 when it cannot tell.
int32_t Passes(const TempDir& dir, const std::string& gif) {
  std::string txt = dir / "identify.txt";
  if (!RunTool({"identify", "-verbose", gif}, txt)) return -1;
  std::ifstream in(txt);
  std::string line;
  while (std::getline(in, line)) {
    auto at = line.find("Iterations: ");
    // The label with its colon and space is 12 characters long, and stoi stops at the end of the
    // number. The first match decides.
    if (at != std::string::npos) return std::stoi(line.substr(at + 12));
  }
  return 1;
}

// `loops` is the value the file stores (-1: no looping extension); convert's
// "-loop N" means N passes and stores N - 1.
struct Recipe {
  // Goes into the temporary directory's name as well as the trace, so keep it to characters that
  // suit a path.
  const char* name;
  std::vector<std::string> args;  // convert arguments before the output file
  // One entry per frame in hundredths of a second; its length is also the expected frame count.
  std::vector<uint32_t> delays;
  int32_t loops;
};

// The recipes vary disposal, transparency, frame offsets, interlacing and palettes. A convert
// setting such as "-delay 7" stays in force for the images after it, which is why one option
// yields {7, 7, 7}. The table is static, so the returned reference stays valid.
const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> r = {
      {"solid_delays_loop2",
       {"-size", "8x6", "-delay", "10", "xc:red", "-delay", "20", "xc:lime", "-delay", "0", "xc:blue", "-loop", "2"},
       {10, 20, 0},
       1},
      {"optimized_moving_box",
       {"-delay", "7", "-size", "24x16", "xc:white", "-fill", "red", "-draw", "rectangle 2,2 8,8", "(", "-size",
        "24x16", "xc:white", "-fill", "red", "-draw", "rectangle 6,4 12,10", ")", "(", "-size", "24x16", "xc:white",
        "-fill", "blue", "-draw", "circle 16,8 20,8", ")", "-loop", "0", "-layers", "Optimize"},
       {7, 7, 7},
       0},
      {"transparent_dispose_background",
       {"-dispose", "Background", "-delay", "5", "-size", "20x20", "xc:none", "-fill", "red", "-draw",
        "circle 10,10 14,10", "(", "-size", "20x20", "xc:none", "-fill", "green", "-draw", "rectangle 0,0 5,5", ")",
        "(", "-size", "7x5", "xc:blue", "-repage", "20x20+9+12", ")", "-loop", "3"},
       {5, 5, 5},
       2},
      {"dispose_previous_offsets",
       {"-size", "20x20", "xc:yellow", "-dispose", "Previous", "(", "-size", "6x6", "xc:red", "-repage",
        "20x20+2+2", ")", "(", "-size", "6x6", "xc:blue", "-repage", "20x20+10+10", ")", "(", "-size", "3x3",
        "xc:none", "-repage", "20x20+1+1", ")", "-loop", "1"},
       {0, 0, 0, 0},
       -1},
      {"interlaced_local_palettes",
       {"-size", "16x21", "gradient:red-blue", "(", "-size", "16x21", "gradient:green-yellow", ")", "(", "-size",
        "16x21", "plasma:", "-colors", "7", ")", "-interlace", "GIF", "-loop", "0"},
       {0, 0, 0},
       0},
  };
  return r;
}

}  // namespace

// Uses ImageMagick both to make each animation and to say what it should look like, so the
// expected pixels come from an independent decoder.
TEST_F(GdiplusTest, FramesDelaysAndLoopsMatchImageMagick) {
  for (const Recipe& r : Recipes()) {
    SCOPED_TRACE(r.name);
    TempDir dir(std::string("oracle-") + r.name);
    std::string gif = dir / "anim.gif";
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), r.args.begin(), r.args.end());
    argv.push_back(gif);
    ASSERT_TRUE(RunTool(argv));
    std::vector<uint8_t> oracle = Coalesced(dir, gif);

    // Declared inside the loop and after dir, so each image is released before its directory
    // object is destroyed.
    Loaded l;
    ASSERT_EQ(GdipLoadImageFromFile(gif, &l.image), Ok);
    uint32_t frames = 0;
    ASSERT_EQ(GdipImageGetFrameCount(l.image, &FrameDimensionTime, &frames), Ok);
    EXPECT_EQ(frames, r.delays.size());
    EXPECT_EQ(Delays(l.image), r.delays);
    EXPECT_EQ(Loops(l.image), r.loops);
    // Passes played: loop count + 1, endless for 0, one without the extension.
    int32_t passes = Passes(dir, gif);
    EXPECT_EQ(passes, r.loops < 0 ? 1 : r.loops == 0 ? 0 : r.loops + 1);
    RectF b{};
    int32_t unit = -1;
    ASSERT_EQ(GdipGetImageBounds(l.image, &b, &unit), Ok);
    EXPECT_EQ(unit, UnitPixel);
    const int w = static_cast<int>(b.Width), h = static_cast<int>(b.Height);
    // Guards the indexing below: a wrong size or frame count would read past the buffer. Three
    // frames of 8 x 6 need 8 * 6 * 4 * 3 = 576 bytes.
    ASSERT_EQ(oracle.size(), static_cast<size_t>(w) * h * 4 * frames);

    // Every frame, and again backwards, since selection may rewind.
    for (int pass = 0; pass < 2; ++pass)
      for (uint32_t k = 0; k < frames; ++k) {
        // With three frames the order is 0, 1, 2, then 2, 1, 0, so the second pass also selects
        // the frame that is already active.
        uint32_t f = pass == 0 ? k : frames - 1 - k;
        ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, f), Ok);
        int bad = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            ARGB c = 0;
            ASSERT_EQ(GdipBitmapGetPixel(l.image, x, y, &c), Ok);
            // Frames are stacked as one tall picture. For frame 1, pixel 2,3 of an 8 x 6 image the
            // offset is ((6 + 3) * 8 + 2) * 4 = 296.
            const uint8_t* o = oracle.data() + ((static_cast<size_t>(f) * h + y) * w + x) * 4;
            // A GIF pixel is either opaque or fully transparent. Under zero alpha the colour bytes
            // carry no meaning, so only the alpha is compared there.
            bool ok = o[3] == 0 ? (c >> 24) == 0
                                : c == ((0xFFu << 24) | (uint32_t{o[0]} << 16) | (uint32_t{o[1]} << 8) | o[2]);
            // Prints the first three mismatches of a frame but goes on counting, so the check
            // after the loops sees the full number.
            if (!ok && bad++ < 3) ADD_FAILURE() << "frame " << f << " pixel " << x << "," << y << " got " << std::hex << c;
          }
        EXPECT_EQ(bad, 0) << "frame " << f;
      }
  }
}

namespace {

// A GIF written with giflib: each frame a solid colour index with its own
// graphic control, optionally without the looping extension.
struct GifSpec {
  int width = 4, height = 3;
  bool netscape = false;
  // The raw 16-bit value to store, written only when netscape is set.
  int loops = 0;
  struct F {
    // The delay is in hundredths of a second. Disposal 1 keeps the frame and 2 clears its area
    // afterwards; transparent is a colour index, or negative for none.
    int left, top, width, height, colour, delay, disposal, transparent;
  };
  std::vector<F> frames;
};

// Returns void because the ASSERT macros need it. A fatal failure here leaves only this function,
// and the calling test carries on.
void WriteGif(const std::string& path, const GifSpec& s) {
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  ASSERT_NE(g, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Must come before the screen descriptor, since giflib writes the version stamp there and the
  // extensions used below belong to GIF89a.
  EGifSetGifVersion(g, true);
  ASSERT_EQ(EGifPutScreenDesc(g, s.width, s.height, 2, 0, map), GIF_OK);
  if (s.netscape) {
    EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(g, 11, "NETSCAPE2.0");
    // Sub-block id 1, then the count with its low byte first: 300 becomes 44, 1.
    uint8_t sub[3] = {1, static_cast<uint8_t>(s.loops), static_cast<uint8_t>(s.loops >> 8)};
    EGifPutExtensionBlock(g, 3, sub);
    EGifPutExtensionTrailer(g);
  }
  for (const auto& f : s.frames) {
    // Disposal sits from bit 2 upwards and the transparency flag is bit 0: disposal 2 without
    // transparency gives 8, disposal 0 with it gives 1.
    uint8_t gce[4] = {static_cast<uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)),
                      static_cast<uint8_t>(f.delay), static_cast<uint8_t>(f.delay >> 8),
                      static_cast<uint8_t>(f.transparent >= 0 ? f.transparent : 0)};
    // A graphic control applies to the image that follows it, so it has to precede the descriptor.
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, gce);
    ASSERT_EQ(EGifPutImageDesc(g, f.left, f.top, f.width, f.height, false, nullptr), GIF_OK);
    std::vector<GifPixelType> row(static_cast<size_t>(f.width), static_cast<GifPixelType>(f.colour));
    for (int y = 0; y < f.height; ++y) ASSERT_EQ(EGifPutLine(g, row.data(), f.width), GIF_OK);
  }
  // giflib took its own copy of the map with the screen descriptor, so this one is still ours to
  // free.
  GifFreeMapObject(map);
  ASSERT_EQ(EGifCloseFile(g, &err), GIF_OK);
}

// On the 4 x 3 canvas, frame 0 is solid red and stays. Frame 1 is a green 2 x 2 block at 1,1 that
// is cleared afterwards. Frame 2 covers the canvas with index 3, which is also its transparent
// index, so it paints nothing.
GifSpec ThreeFrames() {
  GifSpec s;
  s.frames = {{0, 0, 4, 3, 1, 10, 1, -1}, {1, 1, 2, 2, 2, 20, 2, -1}, {0, 0, 4, 3, 3, 0, 0, 3}};
  return s;
}

}  // namespace

TEST_F(GdiplusTest, LoopCountIsMissingWithoutTheLoopingExtension) {
  TempDir dir("noloop");
  WriteGif(dir / "a.gif", ThreeFrames());
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "a.gif", &l.image), Ok);
  uint32_t size = 0;
  EXPECT_EQ(GdipGetPropertyItemSize(l.image, PropertyTagLoopCount, &size), PropertyNotFound);
  std::vector<uint8_t> buf(64);
  // The missing item is reported as such whatever size is passed, so PropertyNotFound takes
  // precedence over a size mismatch.
  EXPECT_EQ(GdipGetPropertyItem(l.image, PropertyTagLoopCount, 64, reinterpret_cast<PropertyItem*>(buf.data())),
            PropertyNotFound);
  EXPECT_EQ(Delays(l.image), (std::vector<uint32_t>{10, 20, 0}));
  // A buffer of another size than the item needs is refused.
  ASSERT_EQ(GdipGetPropertyItemSize(l.image, PropertyTagFrameDelay, &size), Ok);
  // Three delays of four bytes each follow the header.
  EXPECT_EQ(size, sizeof(PropertyItem) + 12);
  buf.assign(size + 4, 0);
  EXPECT_EQ(GdipGetPropertyItem(l.image, PropertyTagFrameDelay, size - 1, reinterpret_cast<PropertyItem*>(buf.data())),
            InvalidParameter);
  EXPECT_EQ(GdipGetPropertyItemSize(l.image, 0x0320, &size), PropertyNotFound);
}

TEST_F(GdiplusTest, LoopingExtensionGivesItsCount) {
  TempDir dir("loop");
  GifSpec s = ThreeFrames();
  s.netscape = true;
  // Needs both bytes of the count; reading only the low one would give 44.
  s.loops = 300;
  WriteGif(dir / "a.gif", s);
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "a.gif", &l.image), Ok);
  EXPECT_EQ(Loops(l.image), 300);
}

TEST_F(GdiplusTest, HandMadeFramesComposeUnderTheirDisposal) {
  TempDir dir("compose");
  WriteGif(dir / "a.gif", ThreeFrames());
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "a.gif", &l.image), Ok);
  // Turns one canvas row into letters. Only the exact value 0 counts as a dot, and an unexpected
  // colour shows up as a question mark.
  auto row = [&](int y) {
    std::string s;
    for (int x = 0; x < 4; ++x) {
      ARGB c = 0;
      GdipBitmapGetPixel(l.image, x, y, &c);
      s += c == 0 ? '.' : c == 0xFFFF0000 ? 'R' : c == 0xFF00FF00 ? 'G' : c == 0xFF0000FF ? 'B' : '?';
    }
    return s;
  };
  // Selected without visiting frame 0 first, so the red border can only appear if the selection
  // composes the earlier frame itself.
  ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 1), Ok);
  EXPECT_EQ(row(0) + row(1) + row(2), "RRRR" "RGGR" "RGGR");
  // Frame 1 is cleared to transparent; frame 2 is wholly its transparent index.
  ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 2), Ok);
  EXPECT_EQ(row(0) + row(1) + row(2), "RRRR" "R..R" "R..R");
}

TEST_F(GdiplusTest, FramesOutsideTheCanvasAreCutOff) {
  TempDir dir("outside");
  GifSpec s;
  // Frame 1 reaches past the corner of the 4 x 3 canvas and leaves one visible pixel at 3,2; frame
  // 2 starts at column 9 and leaves none. Disposal 2 on the first three frames clears each before
  // the next is drawn.
  s.frames = {{0, 0, 4, 3, 1, 0, 2, -1}, {3, 2, 5, 5, 2, 0, 2, -1}, {9, 0, 2, 2, 3, 0, 2, -1}, {0, 0, 1, 1, 3, 0, 0, -1}};
  WriteGif(dir / "a.gif", s);
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "a.gif", &l.image), Ok);
  ARGB c = 0;
  ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 1), Ok);
  GdipBitmapGetPixel(l.image, 3, 2, &c);
  EXPECT_EQ(c, 0xFF00FF00u);
  GdipBitmapGetPixel(l.image, 2, 2, &c);
  // Frame 0's red was cleared before frame 1 was drawn, so its neighbour is transparent.
  EXPECT_EQ(c, 0u);
  ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 3), Ok);
  GdipBitmapGetPixel(l.image, 0, 0, &c);
  EXPECT_EQ(c, 0xFF0000FFu);
  GdipBitmapGetPixel(l.image, 3, 2, &c);
  EXPECT_EQ(c, 0u);
}

TEST_F(GdiplusTest, StatusValues) {
  TempDir dir("status");
  mediatest::WriteBytes(dir / "text.gif", {'h', 'e', 'l', 'l', 'o', '\n'});
  mediatest::WriteBytes(dir / "empty.gif", {});
  // A complete header for a 4 x 3 screen followed at once by the trailer: well formed, but with no
  // frame to show.
  mediatest::WriteBytes(dir / "header.gif", {'G', 'I', 'F', '8', '9', 'a', 4, 0, 3, 0, 0, 0, 0, 0x3B});
  struct Case {
    std::string path;
    GpStatus status;
  } cases[] = {
      {dir / "missing.gif", FileNotFound},
      {dir.path().string(), FileNotFound},
      {"", FileNotFound},
      {dir / "text.gif", UnknownImageFormat},
      {dir / "empty.gif", UnknownImageFormat},
      {dir / "header.gif", UnknownImageFormat},
  };
  for (const auto& c : cases) {
    // Starts non-zero so that the check below proves a failed load writes 0, which Loaded relies
    // on.
    GpImage img = 123;
    EXPECT_EQ(GdipLoadImageFromFile(c.path, &img), c.status) << c.path;
    EXPECT_EQ(img, 0u);
  }
  WriteGif(dir / "a.gif", ThreeFrames());
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "a.gif", &l.image), Ok);
  uint32_t n = 0;
  EXPECT_EQ(GdipImageGetFrameCount(l.image, &FrameDimensionPage, &n), InvalidParameter);
  EXPECT_EQ(GdipImageGetFrameCount(l.image + 1000, &FrameDimensionTime, &n), InvalidParameter);
  // Valid indices are 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 3), InvalidParameter);
  EXPECT_EQ(GdipDisposeImage(l.image + 1000), InvalidParameter);

  GdiplusStartupInput v3;
  v3.GdiplusVersion = 3;
  uint32_t t = 0;
  EXPECT_EQ(GdiplusStartup(&t, &v3, nullptr), UnsupportedGdiplusVersion);
}

// Uses no fixture, so the library is not started here. The not-started status must win over the
// missing file and the unknown handle, which would otherwise give statuses of their own. Tests
// that start the library must therefore shut it down again.
TEST(GdiplusNotStarted, FunctionsNeedAStartedLibrary) {
  GpImage img = 0;
  EXPECT_EQ(GdipLoadImageFromFile("/nonexistent.gif", &img), GdiplusNotInitialized);
  uint32_t n = 0;
  EXPECT_EQ(GdipImageGetFrameCount(1, &FrameDimensionTime, &n), GdiplusNotInitialized);
}

// Tries each proper prefix of a three-frame interlaced GIF, then the whole file with one byte
// altered at a time. The intact image stays loaded as the reference for the prefixes.
TEST_F(GdiplusTest, DamagedFilesGiveAStatusAndKeepTheirWholeFrames) {
  TempDir dir("damaged");
  ASSERT_TRUE(RunTool({"convert", "-size", "9x7", "-delay", "3", "xc:red", "(", "-size", "9x7", "plasma:", ")",
                       "-delay", "4", "(", "-size", "9x7", "gradient:", ")", "-interlace", "GIF", dir / "full.gif"}));
  std::vector<uint8_t> full = mediatest::ReadBytes(dir / "full.gif");
  Loaded whole;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "full.gif", &whole.image), Ok);
  uint32_t fullFrames = 0;
  GdipImageGetFrameCount(whole.image, &FrameDimensionTime, &fullFrames);
  ASSERT_EQ(fullFrames, 3u);
  std::string cut = dir / "cut.gif";
  for (size_t len = 0; len < full.size(); ++len) {
    mediatest::WriteBytes(cut, std::vector<uint8_t>(full.begin(), full.begin() + static_cast<ptrdiff_t>(len)));
    Loaded l;
    GpStatus st = GdipLoadImageFromFile(cut, &l.image);
    ASSERT_TRUE(st == Ok || st == UnknownImageFormat) << len;
    if (st != Ok) continue;
    uint32_t frames = 0;
    ASSERT_EQ(GdipImageGetFrameCount(l.image, &FrameDimensionTime, &frames), Ok);
    ASSERT_LE(frames, fullFrames);
    // The frames kept are the same pictures as in the whole file.
    for (uint32_t f = 0; f < frames; ++f) {
      GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, f);
      GdipImageSelectActiveFrame(whole.image, &FrameDimensionTime, f);
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
          // The different starting values make the comparison fail if neither call writes its
          // pixel.
          ARGB a = 1, b = 2;
          GdipBitmapGetPixel(l.image, x, y, &a);
          GdipBitmapGetPixel(whole.image, x, y, &b);
          ASSERT_EQ(a, b) << len << " frame " << f;
        }
    }
  }
  // Flipped bytes anywhere: a status, never a crash.
  for (size_t i = 0; i < full.size(); ++i) {
    std::vector<uint8_t> bad = full;
    // XOR with a non-zero value changes the byte for certain, and bad is a fresh copy, so exactly
    // one byte differs.
    bad[i] ^= 0xA5;
    mediatest::WriteBytes(cut, bad);
    Loaded l;
    GpStatus st = GdipLoadImageFromFile(cut, &l.image);
    // OutOfMemory is allowed here but not for the prefixes: an altered size field can declare a
    // picture past the limit, whereas cutting the file leaves its sizes as they were.
    ASSERT_TRUE(st == Ok || st == UnknownImageFormat || st == OutOfMemory) << i;
    uint32_t frames = 0;
    if (st == Ok) {
      GdipImageGetFrameCount(l.image, &FrameDimensionTime, &frames);
      for (uint32_t f = 0; f < frames; ++f) ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, f), Ok);
    }
  }
}

TEST(GdiplusGuid, FrameDimensionTextReadsAsTheTimeDimension) {
  GUID g{};
  ASSERT_EQ(CLSIDFromString(kFrameDimensionTimeText, &g), S_OK);
  EXPECT_TRUE(g == FrameDimensionTime);
  // Lower-case hex digits must parse to the same GUID. The rejected texts below include one
  // without braces, one with a letter that is no hex digit and one with a plus sign in place of a
  // hyphen.
  ASSERT_EQ(CLSIDFromString("{6aedbd6d-3fb5-418a-83a6-7f45229dc872}", &g), S_OK);
  EXPECT_TRUE(g == FrameDimensionTime);
  for (const char* bad : {"", "6AEDBD6D-3FB5-418A-83A6-7F45229DC872", "{6AEDBD6D-3FB5-418A-83A6-7F45229DC87G}",
                          "{6AEDBD6D+3FB5-418A-83A6-7F45229DC872}"})
    EXPECT_EQ(CLSIDFromString(bad, &g), CO_E_CLASSSTRING) << bad;
}

TEST_F(GdiplusTest, DrawingLeavesTransparentPixelsAsTheyWere) {
  TempDir dir("draw");
  WriteGif(dir / "a.gif", ThreeFrames());
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "a.gif", &l.image), Ok);
  HDC dc = CreateCompatibleDC(0);
  HBITMAP bmp = CreateColorBitmap(6, 5);
  // The previous object is kept because a bitmap must be deselected before it can be deleted; the
  // end of the test restores it first.
  HGDIOBJ old = SelectObject(dc, bmp);
  SurfaceRef px = DCSurface(dc);
  ASSERT_TRUE(px);
  // A colour that does not occur in the GIF, so a pixel that was never drawn can be recognised.
  // Surface pixels hold no alpha: opaque red reads as 0xFF0000.
  std::fill(px->pixels.begin(), px->pixels.end(), 0x123456u);
  GpGraphics g = 0;
  ASSERT_EQ(GdipCreateFromHDC(dc, &g), Ok);
  ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 2), Ok);
  ASSERT_EQ(GdipDrawImageRect(g, l.image, 0, 0, 4, 3), Ok);
  // A dot means the fill survived, either under a transparent GIF pixel or outside the 4 x 3
  // target.
  const char* want[5] = {"RRRR..", "R..R..", "R..R..", "......", "......"};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      uint32_t p = px->Row(y)[x];
      EXPECT_EQ(want[y][x] == 'R' ? 0xFF0000u : 0x123456u, p) << x << "," << y;
    }
  // Scaled to twice the size, and cut off at the bitmap's edge.
  ASSERT_EQ(GdipImageSelectActiveFrame(l.image, &FrameDimensionTime, 1), Ok);
  ASSERT_EQ(GdipDrawImageRect(g, l.image, 0, 0, 8, 6), Ok);
  // At twice the size a target pixel shows the source pixel at half its coordinates: 2,2 comes
  // from 1,1 and 5,4 from 2,2, both green, while 1,4 comes from 0,2, which is red. The 8 x 6
  // target overruns the 6 x 5 bitmap on both axes.
  EXPECT_EQ(px->Row(2)[2], 0x00FF00u);
  EXPECT_EQ(px->Row(4)[5], 0x00FF00u);
  EXPECT_EQ(px->Row(4)[1], 0xFF0000u);
  EXPECT_EQ(GdipDrawImageRect(g + 99, l.image, 0, 0, 4, 3), InvalidParameter);
  EXPECT_EQ(GdipDeleteGraphics(g), Ok);
  // The first delete retired the handle, so using it again is refused.
  EXPECT_EQ(GdipDeleteGraphics(g), InvalidParameter);
  EXPECT_EQ(GdipCreateFromHDC(0xDEAD, &g), OutOfMemory);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

TEST_F(GdiplusTest, LoadPictureGivesTheFirstFrameOfAGif) {
  TempDir dir("picture");
  ASSERT_TRUE(RunTool({"convert", "-size", "5x4", "xc:blue", "-fill", "red", "-draw", "point 1,2", "xc:lime",
                       dir / "a.gif"}));
  PictureRef pic = LoadPicture(dir / "a.gif");
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->PixelWidth(), 5);
  EXPECT_EQ(pic->PixelHeight(), 4);
  EXPECT_EQ(pic->Pixels().Row(2)[1], 0xFF0000u);
  EXPECT_EQ(pic->Pixels().Row(0)[0], 0x0000FFu);
  std::vector<uint8_t> bytes = mediatest::ReadBytes(dir / "a.gif");
  // Twenty bytes cannot hold a frame: the header and screen descriptor take 13, and an image
  // descriptor alone needs 10 more.
  mediatest::WriteBytes(dir / "bad.gif", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20));
  try {
    LoadPicture(dir / "bad.gif");
    ADD_FAILURE() << "a damaged GIF loaded";
  } catch (const xp::rt::RuntimeError& e) {
    EXPECT_EQ(e.Number(), errInvalidPicture);
  }
}

namespace {

// A GIF written byte by byte: a logical screen, a two-colour table (black,
// white) and frames of one colour each, given as left, top, width, height
// and index. Every frame's data is one pixel's worth: a frame larger than
// that is damaged after its first pixel.
struct GifFrame {
  uint16_t left, top, width, height;
  uint8_t index;
};
// Indices must be 0 or 1 to stay inside the colour table. No graphic control is written, so frames
// are opaque and have no delay or disposal of their own.
std::vector<uint8_t> HandMadeGif(uint16_t w, uint16_t h, const std::vector<GifFrame>& frames) {
  std::vector<uint8_t> g = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](uint16_t v) {
    g.push_back(static_cast<uint8_t>(v));
    g.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(w);
  put16(h);
  // The flag byte 0x80 announces a global table of two entries; after the background index and
  // aspect byte come black and white.
  g.insert(g.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});
  for (const auto& f : frames) {
    g.push_back(0x2C);
    for (uint16_t v : {f.left, f.top, f.width, f.height}) put16(v);
    g.push_back(0);
    // minimum code size 2: clear (4), the index, end (5), three bits each
    const uint32_t bits = 4u | (uint32_t{f.index} << 3) | (5u << 6);
    // The bytes are the minimum code size, a sub-block length of 2, the two data bytes and the
    // empty block that ends the data.
    g.insert(g.end(), {2, 2, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), 0});
  }
  g.push_back(0x3B);
  return g;
}

TEST_F(GdiplusTest, ALogicalScreenPastTheLimitIsRefusedBeforeAnyFrame) {
  struct Case {
    uint16_t w, h;
    int32_t status;
  } cases[] = {{8193, 8192, 3}, {65535, 65535, 3}, {8192, 8192, 0}};
  // The limit lies at 8192 x 8192, and one more column is refused. The product of 65535 x 65535
  // does not fit a signed 32-bit integer, so it also checks that the size is computed without
  // wrapping.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    // the only frame is damaged: with the screen read first, its size decides
    const auto bytes = HandMadeGif(c.w, c.h, {{0, 0, 1, 1, 1}});
    std::unique_ptr<gif::Image> img;
    EXPECT_EQ(gif::Image::LoadMemory(bytes.data(), bytes.size(), img), c.status);
  }
  // Without any frame the answer is still 3, so the screen size is judged before the lack of
  // frames is noticed.
  const auto none = HandMadeGif(65535, 65535, {});
  std::unique_ptr<gif::Image> img;
  EXPECT_EQ(gif::Image::LoadMemory(none.data(), none.size(), img), 3);
}

TEST_F(GdiplusTest, LoadPictureDecodesTheFirstFrameOnly) {
  // a second frame past the limit, or damaged, does not touch the picture
  TempDir dir("first-frame");
  const auto bytes = HandMadeGif(3, 2, {{1, 1, 1, 1, 1}, {0, 0, 8193, 8193, 0}});
  mediatest::WriteBytes(dir / "two.gif", bytes);
  PictureRef pic;
  ASSERT_NO_THROW(pic = LoadPicture(dir / "two.gif"));
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Pixels().Row(1)[1], 0xFFFFFFu);
  // No frame covers this pixel; the picture has no alpha, so it reads as black.
  EXPECT_EQ(pic->Pixels().Row(0)[0], 0x000000u);
  // the player still reads every frame, and refuses the one too large
  std::unique_ptr<gif::Image> img;
  EXPECT_EQ(gif::Image::LoadMemory(bytes.data(), bytes.size(), img), 3);
  // With the last argument set, decoding stops after the first frame and never reaches the
  // oversized second one, so the same bytes load and count as one frame.
  EXPECT_EQ(gif::Image::LoadMemory(bytes.data(), bytes.size(), img, true), 0);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->FrameCount(), 1u);
}

// Frame 0 has no disposal that clears it, so moving on to frame 1 changes only frame 1's own
// pixel.
TEST_F(GdiplusTest, TheChangeFromFrameToFrameIsTheFramesAreaAndWhatItsDisposalClears) {
  // an 8192 x 8192 screen with two frames of 1 x 1: the change is a pixel,
  // never the screen
  const auto big = HandMadeGif(8192, 8192, {{5, 6, 1, 1, 1}, {9, 9, 1, 1, 0}});
  TempDir dir("change");
  mediatest::WriteBytes(dir / "big.gif", big);
  Loaded l;
  ASSERT_EQ(GdipLoadImageFromFile(dir / "big.gif", &l.image), Ok);
  RectF r{};
  ASSERT_EQ(GdipImageGetFrameChangeBounds(l.image, 1, &r), Ok);
  EXPECT_EQ(r.X, 9);
  EXPECT_EQ(r.Y, 9);
  EXPECT_EQ(r.Width, 1);
  EXPECT_EQ(r.Height, 1);
  // frame 0 after the last: every pixel any frame painted
  ASSERT_EQ(GdipImageGetFrameChangeBounds(l.image, 0, &r), Ok);
  EXPECT_EQ(r.X, 5);
  EXPECT_EQ(r.Y, 6);
  // The box around pixels 5,6 and 9,9 counts both ends: 9 - 5 + 1 = 5 wide and 9 - 6 + 1 = 4 high.
  EXPECT_EQ(r.Width, 5);
  EXPECT_EQ(r.Height, 4);
  EXPECT_EQ(GdipImageGetFrameChangeBounds(l.image, 2, &r), InvalidParameter);
}

}  // namespace

