// The file reader: signature, chunk walk, header, text, time, gamma and background.
#include <gtest/gtest.h>

#include <filesystem>

#include "capture_builder.h"
#include "png_writer.h"
#include "xpPicture/platform/MessageBox.h"
#include "xpPicture/png/clsPNG.h"

namespace {

using namespace pngtest;

struct Opened {
  xp::Boolean ok;
  std::unique_ptr<xp::clsPNG> png;
  std::shared_ptr<CaptureBuilder> builder;
  size_t boxes;
};

Opened Open(const Bytes& file, const std::string& name) {
  xp::platform::MessageBoxCapture capture;
  Opened o;
  o.png = std::make_unique<xp::clsPNG>();
  o.builder = std::make_shared<CaptureBuilder>();
  o.png->SetPictureBuilder(o.builder);
  std::string path = TempFile(file, name);
  o.ok = o.png->OpenPNG(path);
  o.boxes = capture.Boxes().size();
  return o;
}

// A 2 x 1 grey image of depth 8: the pixels 10 and 20.
Bytes GreyIdat() { return Chunk("IDAT", Zlib({0, 10, 20})); }

TEST(Reader, FailuresOfTheWalk) {
  const Bytes sig = {137, 80, 78, 71, 13, 10, 26, 10};
  Bytes noIend = Png({Ihdr(2, 1, 8, 0), GreyIdat()});
  Bytes whole = Png({Ihdr(2, 1, 8, 0), GreyIdat(), Iend()});
  struct Case {
    const char* what;
    Bytes file;
    int32_t error;
  } cases[] = {
      {"fewer than 8 bytes", {137, 80, 78}, 1},
      {"signature only", sig, 3},
      {"last chunk IDAT", noIend, 3},
      {"IHDR and IEND only", Png({Ihdr(2, 1, 8, 0), Iend()}), 4},
      {"IEND without its CRC", Bytes(whole.begin(), whole.end() - 4), 3},
      {"IEND with one CRC byte", Bytes(whole.begin(), whole.end() - 3), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Opened o = Open(c.file, "walk.png");
    EXPECT_EQ(o.ok, xp::ToBoolean(c.error == 0));
    EXPECT_EQ(o.png->GetErrorNumber(), c.error);
    EXPECT_EQ(o.boxes, 0u);
  }
}

TEST(Reader, MissingFileIsNotCreated) {
  xp::clsPNG png;
  std::string path = std::string(OMBRIX_BINARY_DIR) + "/test-png/does-not-exist.png";
  std::filesystem::remove(path);
  EXPECT_EQ(png.OpenPNG(path), xp::False);
  EXPECT_EQ(png.GetErrorNumber(), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Reader, ChunksInAnyOrderWrongCrcsAndUnknownTypes) {
  const Bytes idat = Zlib({0, 10, 20});
  const Bytes file = Png({Chunk("tEXt", {'k', 0, 'v'}), Ihdr(2, 1, 8, 0), Chunk("abCd", {1, 2, 3}),
                          Chunk("IDAT", Bytes(idat.begin(), idat.begin() + 3), false), Chunk("IDAT", {}),
                          Chunk("QQQQ", {9}), Chunk("IDAT", Bytes(idat.begin() + 3, idat.end())), Iend()});
  const Opened o = Open(file, "order.png");
  ASSERT_EQ(o.ok, xp::True);
  EXPECT_EQ(o.png->IdatLength, static_cast<int32_t>(idat.size()));
  ASSERT_TRUE(o.builder->drawn);
  EXPECT_EQ(o.builder->pixels, (std::vector<uint32_t>{0x0A0A0A, 0x141414}));
}

TEST(Reader, TextsAreAppendedInFileOrderAndAcrossCalls) {
  const Bytes file = Png({Ihdr(2, 1, 8, 0), Chunk("tEXt", {'T', '1', 0, 'A'}), GreyIdat(),
                          Chunk("tEXt", {'T', '2', 0, 'B'}), Iend()});
  Opened o = Open(file, "text.png");
  EXPECT_EQ(o.png->GetText(), std::string("T1\0A\0T2\0B\0", 10));
  std::string path = TempFile(file, "text.png");
  o.png->OpenPNG(path);
  EXPECT_EQ(o.png->GetText(), std::string("T1\0A\0T2\0B\0T1\0A\0T2\0B\0", 20));
}

TEST(Reader, CompressedTextLatin1) {
  Bytes z = {'K', 0xE9, 0, 0};
  const Bytes text = Zlib({'c', 'a', 'f', 0xE9});
  z.insert(z.end(), text.begin(), text.end());
  const Opened o = Open(Png({Ihdr(2, 1, 8, 0), Chunk("zTXt", z), GreyIdat(), Iend()}), "ztxt.png");
  EXPECT_EQ(o.png->GetzText(), std::string("K\xC3\xA9\0caf\xC3\xA9\0", 10));
}

TEST(Reader, CompressedTextEndingBeforeItsDataKeepsTheKeyword) {
  const Opened o = Open(Png({Ihdr(2, 1, 8, 0), Chunk("zTXt", {'K', 0, 0, 0x78}), GreyIdat(), Iend()}), "zshort.png");
  EXPECT_EQ(o.ok, xp::True);
  EXPECT_EQ(o.png->GetzText(), std::string("K\0", 2));
  EXPECT_EQ(o.boxes, 1u);
}

TEST(Reader, TimeAndGamma) {
  struct Case {
    Bytes time;
    const char* text;
  } cases[] = {{{0x07, 0xD4, 3, 7, 14, 5, 9}, "07.03.2004 14:05:09"}, {{0, 99, 12, 31, 0, 0, 0}, "31.12.99 00:00:00"}};
  for (const auto& c : cases) {
    const Opened o = Open(Png({Ihdr(2, 1, 8, 0), Chunk("tIME", c.time), Chunk("gAMA", {0, 0, 0xB1, 0x8F}),
                               GreyIdat(), Iend()}),
                          "time.png");
    EXPECT_EQ(o.png->GetModiTime(), c.text);
    EXPECT_DOUBLE_EQ(o.png->gama(), 0.45455);
  }
  // a tIME chunk shorter than 7 bytes ends the walk quietly
  const Opened o = Open(Png({Ihdr(2, 1, 8, 0), Chunk("tIME", {7, 0xD4}), GreyIdat(), Iend()}), "time.png");
  EXPECT_EQ(o.ok, xp::False);
  EXPECT_EQ(o.png->GetErrorNumber(), 0);
  EXPECT_EQ(o.boxes, 0u);
}

TEST(Reader, BackgroundColour) {
  const Bytes plte = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  struct Case {
    const char* what;
    int depth, colorType;
    Bytes plte, bkgd;
    int32_t colour;
  } cases[] = {
      {"RGB 16", 16, 2, {}, {0xFF, 0xFF, 0, 0, 0x80, 0}, 0x8000FF},
      {"RGB 8, sample above 255", 8, 2, {}, {1, 0, 0, 0x80, 0, 0}, 0x0080FF},
      {"palette without PLTE", 8, 3, {}, {0}, 0},
      {"palette index 5 of 5", 8, 3, plte, {5}, 0},
      {"palette index 4 of 5", 8, 3, plte, {4}, 0x0F0E0D},
      {"grey 4", 4, 0, {}, {0, 5}, 0x555555},
      {"grey 4, sample above 15", 4, 0, {}, {0, 16}, 0},
      {"grey 16 takes the high byte", 16, 0, {}, {0x80, 0x10}, 0x808080},
      {"wrong length", 8, 2, {}, {0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes file = Png({Ihdr(1, 1, c.depth, c.colorType)});
    if (!c.plte.empty()) {
      const Bytes p = Chunk("PLTE", c.plte);
      file.insert(file.end(), p.begin(), p.end());
    }
    for (const Bytes& ch : {Chunk("bKGD", c.bkgd), Chunk("IDAT", Zlib(Bytes(8, 0))), Iend()})
      file.insert(file.end(), ch.begin(), ch.end());
    const Opened o = Open(file, "bkgd.png");
    EXPECT_EQ(o.png->GetHasBKGDChunk(), xp::True);
    EXPECT_EQ(o.png->GetBkgdColor(), c.colour);
  }
}

TEST(Reader, ErrorNumberIsNotResetByALaterSuccess) {
  xp::clsPNG png;
  png.SetPictureBuilder(std::make_shared<CaptureBuilder>());
  std::string bad = TempFile({1, 2, 3}, "bad.png");
  std::string good = TempFile(Png({Ihdr(2, 1, 8, 0), GreyIdat(), Iend()}), "good.png");
  EXPECT_EQ(png.OpenPNG(bad), xp::False);
  EXPECT_EQ(png.OpenPNG(good), xp::True);
  EXPECT_EQ(png.GetErrorNumber(), 1);
}

TEST(Reader, ShortHeaderAndHugeSizesFailCleanly) {
  // IHDR of 5 bytes: the rest reads as 0; a width of 2^31 - 1 overflows the row size
  struct Case {
    Bytes ihdr;
  } cases[] = {{Chunk("IHDR", {0, 0, 0, 2, 0})}, {Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 6)}, {Ihdr(0x10000, 0x10000, 8, 6, 1)},
               {Ihdr(0xFFFFFFFF, 3, 16, 2)}};
  for (const auto& c : cases) {
    const Opened o = Open(Png({c.ihdr, GreyIdat(), Iend()}), "huge.png");
    EXPECT_EQ(o.ok, xp::True);
    EXPECT_FALSE(o.builder->drawn) << o.png->GetWidth() << " x " << o.png->GetHeight();
  }
}

}  // namespace
