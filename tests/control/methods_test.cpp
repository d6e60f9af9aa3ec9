// LoadPNG, ColorReplace and Point.
#include <unistd.h>

#include "tests/common/ControlFixture.h"

using namespace ctltest;
using xp::rt::Variant;

namespace {

const std::string kSuite = OMBRIX_PNGSUITE_DIR;

class MethodsTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("ctl_methods_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ControlTest::TearDown();
  }
  // The decoder's own rendering of a file over a background (RRGGBB), as
  // `ombrix decode` writes it.
  PngImage Decoded(const std::string& file, const char* background) {
    // Each call overwrites the same file, which is why the image is read back before returning.
    const std::string out = (dir / "decoded.png").string();
    const std::string cmd = "'" OMBRIX_BINARY_DIR "/bin/ombrix' decode --background " + std::string(background) +
                            " '" + file + "' '" + out + "' >/dev/null 2>&1";
    // An ASSERT cannot be used in a function that returns a value. If the tool wrote nothing,
    // ReadPng gives a 0 x 0 image and the size check in ExpectPicture fails.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return ReadPng(out);
  }
  void ExpectPicture(const pf::PictureRef& p, const PngImage& want) {
    // These assertions leave the helper early, so the loops below never read a missing picture or
    // run past its edges.
    ASSERT_TRUE(p);
    ASSERT_EQ(p->PixelWidth(), want.width);
    ASSERT_EQ(p->PixelHeight(), want.height);
    // Counts the mismatches in full but prints just the first three, so a wholly wrong image does
    // not flood the log.
    int bad = 0;
    for (int y = 0; y < want.height; ++y)
      for (int x = 0; x < want.width; ++x)
        if (At(p->Pixels(), x, y) != want.At(x, y) && bad++ < 3)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << At(p->Pixels(), x, y) << " want "
                        << want.At(x, y);
    EXPECT_EQ(bad, 0);
  }
  std::filesystem::path dir;
};

TEST_F(MethodsTest, MissingFileChangesNothing) {
  // SetPicture notifies too, so the record is cleared before the load. Comparing the references
  // then shows that the very same picture object is still in place, not merely an equal one.
  auto before = Solid(3, 3, 0x123456);
  pic->SetPicture(before);
  surface->ClearChangedProperties();
  EXPECT_EQ(pic->LoadPNG((dir / "missing.png").string()), xp::False);
  EXPECT_EQ(pic->GetPicture(), before);
  EXPECT_TRUE(surface->ChangedProperties().empty());
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The whole image becomes the picture, whatever size the buffer had: larger
// than the new control's 25 x 17, smaller, and with an alpha channel.
TEST_F(MethodsTest, WholeImageBecomesThePicture) {
  for (const char* name : {"basn2c08.png", "s05n3p02.png", "basn6a08.png", "tbrn2c08.png", "basi0g04.png"}) {
    SCOPED_TRACE(name);
    const std::string file = kSuite + "/" + name;
    surface->ClearChangedProperties();
    ASSERT_EQ(pic->LoadPNG(file), xp::True);
    EXPECT_EQ(surface->ChangedProperties(), std::vector<std::string>{"Picture"});
    // FF00FF is the default MaskColor, which fills the transparent parts unless the caller says
    // otherwise. It reads the same as RRGGBB and as COLORREF, whose red and blue bytes are
    // swapped.
    ExpectPicture(pic->GetPicture(), Decoded(file, "FF00FF"));
    EXPECT_EQ(surface->ScaleMode(), pf::vbPixels);
    EXPECT_EQ(pic->BufferPrev()->ScaleMode(), pf::vbPixels);
  }
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MethodsTest, WithoutTransparencyTheBackColourIsTheBackground) {
  pic->SetBackColor(0x00FF00);
  std::string file = kSuite + "/basn6a08.png";
  // With trans false the BackColor set above takes the place of the mask colour; 00FF00 is also
  // the same in both byte orders.
  xp::Boolean alpha = xp::True, trans = xp::False;
  ASSERT_EQ(pic->LoadPNG(file, alpha, trans), xp::True);
  ExpectPicture(pic->GetPicture(), Decoded(file, "00FF00"));
}

TEST_F(MethodsTest, FailedDecodeStillReplacesThePictureWithTheBuffer) {
  const std::string bad = (dir / "bad.png").string();
  {
    std::ofstream f(bad, std::ios::binary);
    // The eight signature bytes are correct but no valid chunk follows, so the file can be opened
    // and starts like a PNG, yet does not decode.
    f << "\x89PNG\r\n\x1a\n this is no image";
  }
  pic->SetBackColor(0x00FF00);
  for (xp::Boolean trans : {xp::True, xp::False}) {
    std::string file = bad;
    xp::Boolean alpha = xp::True;
    EXPECT_EQ(pic->LoadPNG(file, alpha, trans), xp::False);
    const pf::PictureRef p = pic->GetPicture();
    ASSERT_TRUE(p);
    // 25 x 17 is the new control's buffer size, so (0,0) and (24,16) are its first and last
    // pixels. They show the fill left in the buffer: the mask colour when trans is true, the
    // BackColor when it is false.
    EXPECT_EQ(p->PixelWidth(), 25);
    EXPECT_EQ(p->PixelHeight(), 17);
    const uint32_t want = xp::IsTrue(trans) ? 0xFF00FFu : 0x00FF00u;
    EXPECT_EQ(At(p->Pixels(), 0, 0), want);
    EXPECT_EQ(At(p->Pixels(), 24, 16), want);
  }
}

TEST_F(MethodsTest, FailureOnTheWaySetsTheScaleBackToPixels) {
  pic->SetMaskColor(static_cast<int32_t>(0x800000FFu));  // no such system colour
  // Drops anything the setter itself reported, so that the first box below belongs to the load.
  boxes.Clear();
  EXPECT_EQ(pic->LoadPNG(kSuite + "/basn2c08.png"), xp::False);
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_NE(boxes.Boxes()[0].text.find("/LoadPNG"), std::string::npos) << boxes.Boxes()[0].text;
  EXPECT_EQ(surface->ScaleMode(), pf::vbPixels);
  EXPECT_EQ(pic->BufferPrev()->ScaleMode(), pf::vbPixels);
  EXPECT_EQ(surface->ScalePixelWidth(), 60);
}

TEST_F(MethodsTest, NoGdiObjectLeaksOverManyLoads) {
  const std::string file = kSuite + "/basn6a08.png";
  // One load goes before the count, so objects made once and then kept are already in the baseline
  // and only growth per load would show.
  ASSERT_EQ(pic->LoadPNG(file), xp::True);
  const pf::GdiObjectCounts before = pf::LiveGdiObjects();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(pic->LoadPNG(file), xp::True);
  EXPECT_EQ(pf::LiveGdiObjects(), before);
}

TEST_F(MethodsTest, ColorReplaceAgreesWithThePixels) {
  // Surface pixels are 0xRRGGBB while ColorReplace and Point take COLORREF, 0xBBGGRR. 0x0000FF is
  // therefore blue here but red in the ColorReplace call below.
  pf::Surface s(40, 30, 0x0000FF);
  for (int y = 0; y < 30; y += 3)
    for (int x = y % 2; x < 40; x += 2) s.Row(y)[x] = 0xFF0000;  // red pixels among blue
  pic->SetPicture(pf::PictureFromSurface(s));
  surface->ClearChangedProperties();
  pic->ColorReplace(0x0000FF, 0x00FF00);  // COLORREF red -> green
  const pf::PictureRef p = pic->GetPicture();
  ASSERT_TRUE(p);
  ASSERT_EQ(p->PixelWidth(), 40);
  ASSERT_EQ(p->PixelHeight(), 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint32_t want = s.Row(y)[x] == 0xFF0000 ? 0x00FF00u : 0x0000FFu;
      ASSERT_EQ(At(p->Pixels(), x, y), want) << x << "," << y;
    }
  EXPECT_TRUE(surface->ChangedProperties().empty());  // stored without the setter
  EXPECT_EQ(At(surface->Picture()->Pixels(), 0, 0), 0x00FF00u);  // and redrawn
  // (0,0) was one of the red pixels, so Point has to see the replaced colour.
  Variant x(int16_t{0}), y(int16_t{0});
  EXPECT_EQ(pic->Point(x, y), 0x00FF00);
}

TEST_F(MethodsTest, ColorReplaceWithEqualOrSystemColoursKeepsThePixels) {
  const auto src = WithPixel(20, 20, 0x0000FF, 3, 4, 0x8000FF);
  pic->SetPicture(src);
  // As a COLORREF, 0xFF0000 is the blue that fills src, so the first pair does match pixels and
  // replaces them with themselves. The second pair looks for a system colour, which matches no
  // pixel.
  for (auto [find, repl] : {std::pair<int32_t, int32_t>{0xFF0000, 0xFF0000},
                            {static_cast<int32_t>(0x8000000F), 0x00FF00}}) {
    pic->ColorReplace(find, repl);
    for (int yy = 0; yy < 20; ++yy)
      for (int xx = 0; xx < 20; ++xx)
        ASSERT_EQ(At(pic->GetPicture()->Pixels(), xx, yy), At(src->Pixels(), xx, yy)) << xx << "," << yy;
    EXPECT_NE(pic->GetPicture(), src);  // a new picture all the same
  }
}

TEST_F(MethodsTest, PointReadsTheComposedPicture) {
  pf::Surface s(6, 4, 0x0000FF);
  s.Row(2)[5] = 0x123456;
  pic->SetPicture(pf::PictureFromSurface(s));
  // The pixel 0x123456 comes back as the COLORREF 0x563412. The coordinates may be of any
  // convertible type: 5.4 rounds to 5 and "2" becomes 2. In a picture 6 wide, x = 6 is one past
  // the edge and gives -1, as does a negative x.
  struct Case {
    Variant x, y;
    int32_t want;
  } cases[] = {{Variant(int16_t{5}), Variant(int16_t{2}), 0x563412},
               {Variant(5.4), Variant("2"), 0x563412},
               {Variant(int16_t{0}), Variant(int16_t{0}), 0xFF0000},
               {Variant(int16_t{6}), Variant(int16_t{0}), -1},
               {Variant(int16_t{-1}), Variant(int16_t{0}), -1}};
  for (auto& c : cases) EXPECT_EQ(pic->Point(c.x, c.y), c.want) << c.x.ToString() << "," << c.y.ToString();
  EXPECT_TRUE(boxes.Boxes().empty());
  Variant bad("left"), zero(int16_t{0});
  // A coordinate that does not convert is reported as error 13 and returns 0, which sets it apart
  // from the -1 of a point outside.
  EXPECT_EQ(pic->Point(bad, zero), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("Error no.: 13"), std::string::npos);
  EXPECT_NE(boxes.Boxes()[0].text.find("/Point"), std::string::npos);
}

}  // namespace
