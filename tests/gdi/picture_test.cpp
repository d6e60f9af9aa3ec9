// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "GdiFixture.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/TestFiles.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/gdi/Picture.h"

using namespace gditest;
namespace fs = std::filesystem;
namespace rt = xp::rt;
using xp::test::ErrorOf;

namespace {

// Gives each test a directory of its own, so that tests can check which files exist or were left
// behind, and removes it with its contents afterwards.
class PictureTest : public GdiTest {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-pic-");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    GdiTest::TearDown();
  }
  std::string P(const char* name) const { return (dir_ / name).string(); }
  // The stream is a temporary that is closed at the end of the statement, so the file is complete
  // when this returns.
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // The command goes through the shell, which is what makes redirections work, and 0 means
  // success. Paths are put in unquoted, so they must not contain blanks or shell characters.
  static int Run(const std::string& cmd) { return std::system(cmd.c_str()); }
  fs::path dir_;
};

// A test image whose red depends only on the column and green only on the row, with blue fixed at
// 0x40. Swapped axes, rows or channels therefore show up. Values wrap at 256: column 7 has 7 * 37
// = 259, stored as 3.
Surface Sample(int32_t w, int32_t h) {
  Surface s(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) s.Row(y)[x] = uint32_t((x * 37) & 0xFF) << 16 | uint32_t((y * 11) & 0xFF) << 8 | 0x40;
  return s;
}

TEST_F(PictureTest, PictureIsAnImmutableCopyWithItsSize) {
  MemBitmap m(100, 50, false, 0x112233);
  PictureRef pic = PictureFromDC(m.dc);
  ASSERT_TRUE(pic);
  m.At(0, 0) = 0xFFFFFF;  // later drawing leaves the picture alone
  // The picture holds the colour from before the write to m. The second picture, taken further
  // down from the same bitmap, sees the new white pixel.
  EXPECT_EQ(pic->Pixels().Row(0)[0], 0x112233u);
  EXPECT_EQ(pic->PixelWidth(), 100);
  EXPECT_EQ(pic->PixelHeight(), 50);
  EXPECT_EQ(LiveGdiObjects().pictures, 1);
  rt::ObjectRef obj = pic;
  // Width and Height are in hundredths of a millimetre at 96 dots per inch: 100 * 2540 / 96 =
  // 2645.8, rounded to 2646, and 50 pixels give 1323. The lower-case name on the next line shows
  // that case does not matter.
  EXPECT_EQ(rt::GetProperty(obj, "Width").ToLong(), 2646);
  EXPECT_EQ(rt::GetProperty(obj, "height").ToLong(), 1323);
  EXPECT_EQ(rt::GetProperty(obj, "Type").ToInteger(), 1);
  EXPECT_EQ(rt::GetProperty(obj, "Handle").ToLong(), static_cast<int32_t>(pic->Handle()));
  EXPECT_THROW(rt::PutProperty(obj, "Width", rt::Variant(int32_t{5})), rt::RuntimeError);
  PictureRef other = PictureFromBitmap(m.bmp);
  EXPECT_NE(other->Handle(), pic->Handle());
  EXPECT_EQ(other->Pixels().Row(0)[0], 0xFFFFFFu);
  EXPECT_EQ(AsPicture(rt::Variant(obj)), pic);
  // A value that is not an object, like a bitmap handle that does not exist, gives a null picture
  // and raises no error.
  EXPECT_EQ(AsPicture(rt::Variant(int32_t{3})), nullptr);
  EXPECT_EQ(PictureFromBitmap(0xBAD), nullptr);
  // A region, with the parts outside the context black.
  PictureRef part = PictureFromDC(m.dc, 98, 0, 4, 1);
  EXPECT_EQ(part->Pixels().pixels, (xp::platform::PixelVector{0x112233, 0x112233, 0, 0}));
  // obj shares ownership with pic, so the count can reach 0 only when both have been released
  // along with the other two pictures.
  pic.reset();
  obj.reset();
  other.reset();
  part.reset();
  EXPECT_EQ(LiveGdiObjects().pictures, 0);
}

TEST_F(PictureTest, RenderAndBitmapOfAPicture) {
  Surface s(2, 1);
  s.pixels = {1, 2};
  PictureRef pic = PictureFromSurface(s);
  MemBitmap m(4, 2, false, 9);
  // The picture is stretched to the target rectangle: two pixels over four columns, and its one
  // row over both rows.
  EXPECT_EQ(RenderPicture(m.dc, 0, 0, 4, 2, *pic), 1);
  EXPECT_EQ(m.Row(1), (std::vector<uint32_t>{1, 1, 2, 2}));
  const HBITMAP b = CreateBitmapFromPicture(*pic);
  EXPECT_EQ(BitmapSurface(b)->pixels, s.pixels);
  DeleteObject(b);
  // A surface without pixels makes no picture, so callers have to expect null here.
  EXPECT_EQ(PictureFromSurface(Surface()), nullptr);
}

TEST_F(PictureTest, SaveAndLoadRoundTripAs24BitBmp) {
  PictureRef pic = PictureFromSurface(Sample(5, 3));
  SavePicture(pic, P("a.bmp"));
  PictureRef back = LoadPicture(P("a.bmp"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Pixels().pixels, pic->Pixels().pixels);
  // ImageMagick agrees on the file: a 24-bit image of those pixels.
  ASSERT_EQ(Run("convert " + P("a.bmp") + " -depth 8 rgb:" + P("a.rgb")), 0);
  std::ifstream f(P("a.rgb"), std::ios::binary);
  const std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // 5 * 3 pixels of three bytes each, with no row padding in this raw format.
  ASSERT_EQ(rgb.size(), 45u);
  for (size_t i = 0; i < 15; ++i) {
    const uint32_t p = pic->Pixels().pixels[i];
    // The raw file runs from the top row down in the order red, green, blue, so it matches the
    // surface's pixels index by index.
    EXPECT_EQ(rgb[3 * i], uint8_t(p >> 16));
    EXPECT_EQ(rgb[3 * i + 1], uint8_t(p >> 8));
    EXPECT_EQ(rgb[3 * i + 2], uint8_t(p));
  }
}

// The BMP written straight from the rows is the file EncodeBmp24 makes, over
// several bands of rows and with row padding; an unwritable path leaves nothing.
TEST_F(PictureTest, BmpWrittenFromTheRowsIsTheEncodedFile) {
  // Rows of 3, 15 and 3003 bytes each need one byte of padding to reach a multiple of four. The
  // last size makes a file of about 3 MB.
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{5, 3}, std::pair{1001, 1000}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const Surface s = Sample(w, h);
    ASSERT_TRUE(WriteBmp24(s, P("rows.bmp")));
    std::ifstream f(P("rows.bmp"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, EncodeBmp24(s));
  }
  // The writer does not create a missing directory. It returns false, and the check below makes
  // sure that none appeared.
  EXPECT_FALSE(WriteBmp24(Sample(2, 2), P("missing/x.bmp")));
  EXPECT_FALSE(fs::exists(P("missing")));
}

// Rows given in any order, in pieces of any size, make the same file; without
// every row given and the Commit, nothing is in place.
TEST_F(PictureTest, BmpWrittenRowsInAnyOrderIsTheEncodedFile) {
  const Surface s = Sample(1001, 700);
  // Each pair is a top row and a bottom row, with the bottom one excluded, so {0, 1} is a single
  // row. Together the pieces of each list cover all 700 rows.
  const std::vector<std::vector<std::pair<int32_t, int32_t>>> orders = {
      {{0, 700}},
      {{0, 1}, {1, 2}, {2, 699}, {699, 700}},
      {{600, 700}, {0, 300}, {300, 301}, {301, 600}},
      {{350, 351}, {0, 350}, {351, 700}, {10, 20}},  // a piece given twice
  };
  for (size_t i = 0; i < orders.size(); ++i) {
    SCOPED_TRACE(i);
    Bmp24Writer w;
    ASSERT_EQ(w.Open(P("any.bmp"), s.width, s.height), FileFault::kNone);
    for (const auto& [top, bottom] : orders[i]) ASSERT_EQ(w.Rows(s, top, bottom), FileFault::kNone);
    // All rows have been handed over by now, but nothing may appear under the final name until
    // Commit succeeds.
    EXPECT_FALSE(fs::exists(P("any.bmp")));
    ASSERT_EQ(w.Commit(), FileFault::kNone);
    std::ifstream f(P("any.bmp"), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes == EncodeBmp24(s));
    // The file has to go before the next round, whose check before Commit would otherwise find
    // this one.
    fs::remove(P("any.bmp"));
  }
  {
    // The block ends the writer's life without a Commit. Its destruction must also clear away
    // whatever it had written so far, which the checks after the block look at.
    Bmp24Writer w;
    ASSERT_EQ(w.Open(P("none.bmp"), s.width, s.height), FileFault::kNone);
    ASSERT_EQ(w.Rows(s, 0, 100), FileFault::kNone);
    EXPECT_NE(w.Rows(Sample(5, 5), 0, 5), FileFault::kNone);  // not the picture it was opened for
  }
  EXPECT_FALSE(fs::exists(P("none.bmp")));
  EXPECT_TRUE(xp::test::EntryNames(dir_).empty());  // no temporary either
}

TEST_F(PictureTest, LoadsBmpFilesOfOtherDepthsAsImageMagickWritesThem) {
  // A palette image and a true-colour one, compared with ImageMagick's pixels.
  struct Case {
    // The options end in a format prefix such as BMP3:, and the output path is joined straight
    // onto it. That prefix and the other options decide which kind of BMP is written.
    const char* name;
    const char* options;
  } cases[] = {{"p8.bmp", "-size 30x20 gradient:red-blue -colors 200 -type Palette -compress None -define bmp:format=bmp3 BMP3:"},
               {"p4.bmp", "-size 30x20 gradient:red-blue -colors 8 -type Palette -define bmp:format=bmp3 BMP3:"},
               {"bw.bmp", "-size 30x20 gradient:red-blue -type Bilevel -define bmp:format=bmp3 BMP3:"},
               {"tc.bmp", "-size 30x20 gradient:red-blue -type TrueColor -define bmp:format=bmp3 BMP3:"},
               {"v5.bmp", "-size 30x20 gradient:red-blue -type TrueColor BMP:"},
               {"a32.bmp", "-size 30x20 gradient:red-blue -alpha on -type TrueColorAlpha BMP:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run("convert " + std::string(c.options) + P(c.name) + " 2>/dev/null"), 0);
    // The reference comes from decoding the finished BMP and not from the gradient, so colours
    // lost to a small palette are the same on both sides.
    ASSERT_EQ(Run("convert " + P(c.name) + " -depth 8 rgb:" + P("ref.rgb")), 0);
    std::ifstream f(P("ref.rgb"), std::ios::binary);
    const std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    PictureRef pic = LoadPicture(P(c.name));
    ASSERT_TRUE(pic);
    ASSERT_EQ(rgb.size(), 30u * 20 * 3);
    for (size_t i = 0; i < 600; ++i) {
      const uint32_t p = pic->Pixels().pixels[i];
      // The whole 32-bit value is compared, so the top byte must be 0 even for the file that has
      // an alpha channel.
      ASSERT_EQ(p, (uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2]) << i;
    }
  }
}

// Error 53 is a file that is not found, 75 a path that cannot be accessed, here a directory or a
// missing folder, and 481 an invalid picture. An empty name is no error and gives null.
TEST_F(PictureTest, LoadPictureFailures) {
  EXPECT_EQ(LoadPicture(""), nullptr);
  EXPECT_EQ(ErrorOf([&] { LoadPicture(P("missing.bmp")); }), 53);
  EXPECT_EQ(ErrorOf([&] { LoadPicture(dir_.string()); }), 75);
  Write(P("junk.xyz"), {1, 2, 3, 4, 5});
  EXPECT_EQ(ErrorOf([&] { LoadPicture(P("junk.xyz")); }), 481);
  // A BMP cut short in its pixels.
  auto bmp = EncodeBmp24(Sample(9, 9));
  // A row of 9 pixels takes 27 bytes and one of padding, so the byte removed here is the padding
  // of the last row. Even that counts as a cut file.
  bmp.resize(bmp.size() - 1);
  Write(P("short.bmp"), bmp);
  EXPECT_EQ(ErrorOf([&] { LoadPicture(P("short.bmp")); }), 481);
  // A pixel offset past the end of the file.
  bmp = EncodeBmp24(Sample(2, 2));
  // Bytes 10 to 13 hold the offset of the pixels, low byte first. It becomes 65535, while the file
  // has only 54 + 2 * 8 = 70 bytes.
  bmp[10] = 0xFF;
  bmp[11] = 0xFF;
  Write(P("offset.bmp"), bmp);
  EXPECT_EQ(ErrorOf([&] { LoadPicture(P("offset.bmp")); }), 481);
  // A null picture is refused before a file is made, which the last check of this test confirms.
  EXPECT_EQ(ErrorOf([&] { SavePicture(nullptr, P("none.bmp")); }), 481);
  EXPECT_EQ(ErrorOf([&] { SavePicture(PictureFromSurface(Sample(1, 1)), P("no/such/dir/x.bmp")); }), 75);
  EXPECT_FALSE(fs::exists(P("none.bmp")));
}

TEST_F(PictureTest, RegisteredLoaderTakesItsOwnFormat) {
  RegisterPictureLoader("test", [](const std::string&, std::span<const uint8_t> bytes) -> PictureRef {
    // Returning null tells LoadPicture that the data is not in this loader's format. The size is
    // tested first because the three bytes are read directly: a mark, the width and the height.
    if (bytes.size() < 3 || bytes[0] != 'X') return nullptr;
    Surface s(bytes[1], bytes[2], 0x00ABCDEF);
    return PictureFromSurface(s);
  });
  Write(P("a.x"), {'X', 3, 2});
  PictureRef pic = LoadPicture(P("a.x"));
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->PixelWidth(), 3);
  EXPECT_EQ(pic->Pixels().Row(1)[2], 0x00ABCDEFu);
  pic.reset();
  // Registering null under the same name takes the loader away, after which the same file is no
  // longer recognised.
  RegisterPictureLoader("test", nullptr);
  EXPECT_THROW(LoadPicture(P("a.x")), rt::RuntimeError);
}

// A picture of noise, so that its PNG is many blocks long.
Surface Noise(int32_t w, int32_t h) {
  Surface s(w, h);
  uint32_t v = 12345;
  // A generator with a fixed seed that wraps at 32 bits, so each run gets the same pixels. The low
  // 8 bits are dropped because they repeat after short periods. Such data hardly compresses, so
  // 300 x 200 pixels stay near 180000 bytes.
  for (auto& p : s.pixels) p = (v = v * 1103515245u + 12345u) >> 8 & 0xFFFFFF;
  return s;
}

// The PNG is written as it is encoded, in blocks: libpng reads back the
// pixels, from one block or many; a path that cannot be written, an empty
// picture and a write that fails part way leave no file.
TEST_F(PictureTest, WritePngGivesWhatLibpngReadsBack) {
  for (const Surface& s : {Sample(6, 4), Noise(300, 200)}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    ASSERT_TRUE(WritePng(s, P("shot.png")));
    // 2u << 16 is 131072 bytes. It makes sure that the noise image really takes the path with
    // several blocks, while the small one only has to be non-empty.
    ASSERT_GT(fs::file_size(P("shot.png")), s.width > 100 ? 2u << 16 : 0u);
    png_image img{};
    // libpng's simplified interface needs the version set and the rest zeroed before reading
    // begins. The format is chosen after the header has been read, and PNG_IMAGE_SIZE depends on
    // it.
    img.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&img, P("shot.png").c_str()));
    img.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(img));
    ASSERT_TRUE(png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr));
    ASSERT_EQ(img.width, uint32_t(s.width));
    ASSERT_EQ(img.height, uint32_t(s.height));
    for (size_t i = 0; i < s.pixels.size(); ++i)
      ASSERT_EQ((uint32_t(rgb[3 * i]) << 16) | (uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2], s.pixels[i]) << i;
  }
  EXPECT_FALSE(WritePng(Sample(6, 4), P("no/dir/shot.png")));
  EXPECT_FALSE(WritePng(Surface(), P("empty.png")));
  EXPECT_FALSE(fs::exists(P("empty.png")));
  // Files of this process may not pass 100000 bytes: the write fails in the third block.
  const auto keep = std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
  // back afterwards.
  small.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  FileFault fault = FileFault::kNone;
  const bool written = WritePng(Noise(300, 200), P("cut.png"), &fault);
  // The limit and the signal handling are restored before any result is checked, so a failed
  // expectation cannot leave them in force for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, keep);
  EXPECT_FALSE(written);
  EXPECT_NE(fault, FileFault::kNone);
  EXPECT_FALSE(fs::exists(P("cut.png")));
  // Looks at the whole directory, because a temporary file left by the failed write could have any
  // name. Only the image from the first part may remain.
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_TRUE(e.path().filename() == "shot.png") << "left behind: " << e.path();
}

}  // namespace

namespace {

// Damaged headers and cut files: each is refused or read within its bytes
// (the sanitizer build checks the reads).
TEST(BmpReader, DamagedFilesAreRefusedOrReadWithinTheirBytes) {
  Surface s(7, 5);
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = uint32_t(i * 0x010203);
  const std::vector<uint8_t> good = EncodeBmp24(s);
  uint32_t seed = 12345;
  // The seed is fixed, so the same 3000 damaged files come up in each run and a failure can be
  // repeated.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = good;
    const int flips = 1 + int(next() % 4);
    // The first 54 bytes are the headers, so damage falls on sizes, offsets and depths and not on
    // pixels. One to four bytes are replaced in each round.
    for (int f = 0; f < flips; ++f) bytes[next() % 54] = uint8_t(next() >> 16);
    // Every third file is also cut to a random length, from 0 up to one byte less than the full
    // size.
    if (round % 3 == 0) bytes.resize(next() % bytes.size());
    Surface out;
    if (ReadBmp(bytes, out)) {
      ++accepted;
      // An accepted file may have other dimensions than the original, but the pixel count must
      // match them. The product is formed in size_t so that large values do not overflow 32 bits.
      EXPECT_EQ(out.pixels.size(), size_t(out.width) * size_t(out.height));
      EXPECT_GT(out.width, 0);
    }
  }
  EXPECT_GT(accepted, 0);  // flips in unused fields leave readable files
}

}  // namespace
