// The file reader: signature, chunk walk, header, text, time, gamma and background.
#include <gtest/gtest.h>

#include <filesystem>

#include "capture_builder.h"
#include "png_writer.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"

namespace {

using namespace pngtest;

// Feeds handmade PNG files to clsPNG and checks what it reports about them. Open writes the bytes
// to a file, reads them with a new reader and a new builder, and hands both back with the message
// boxes that appeared. Three results have to be told apart: the return value of OpenPNG, the
// reader's error number, and whether a picture was drawn. A bad header, for example, gives success
// and error 0, yet draws nothing and shows a box.
struct Opened {
  xp::Boolean ok;
  std::unique_ptr<xp::clsPNG> png;
  std::shared_ptr<CaptureBuilder> builder;
  size_t boxes;
  std::string firstBox;
};

Opened Open(const Bytes& file, const std::string& name) {
  // Declared first so that it is in place while the file is read. The boxes are copied into the
  // result because the capture ends with this function.
  xp::platform::MessageBoxCapture capture;
  Opened o;
  o.png = std::make_unique<xp::clsPNG>();
  o.builder = std::make_shared<CaptureBuilder>();
  o.png->SetPictureBuilder(o.builder);
  std::string path = TempFile(file, name);
  o.ok = o.png->OpenPNG(path);
  o.boxes = capture.Boxes().size();
  if (o.boxes) o.firstBox = capture.Boxes()[0].text;
  return o;
}

// A 2 x 1 grey image of depth 8: the pixels 10 and 20.
Bytes GreyIdat() { return Chunk("IDAT", Zlib({0, 10, 20})); }

// Error 1 stands for a file too short for the signature, 3 for a walk that runs out of file, and 4
// for a file without image data. The last two rows mark the boundary at IEND: one byte of its CRC
// is enough, none is not.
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
  // Removes any leftover from an earlier run, which would make the final check meaningless.
  std::filesystem::remove(path);
  EXPECT_EQ(png.OpenPNG(path), xp::False);
  EXPECT_EQ(png.GetErrorNumber(), 1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Reader, ChunksInAnyOrderWrongCrcsAndUnknownTypes) {
  // The compressed stream is cut after three bytes, with an empty IDAT and an unknown chunk
  // between the parts, so it can be inflated only if the reader joins all the IDAT data. The first
  // part also has a wrong CRC.
  const Bytes idat = Zlib({0, 10, 20});
  const Bytes file = Png({Chunk("tEXt", {'k', 0, 'v'}), Ihdr(2, 1, 8, 0), Chunk("abCd", {1, 2, 3}),
                          Chunk("IDAT", Bytes(idat.begin(), idat.begin() + 3), false), Chunk("IDAT", {}),
                          Chunk("QQQQ", {9}), Chunk("IDAT", Bytes(idat.begin() + 3, idat.end())), Iend()});
  const Opened o = Open(file, "order.png");
  ASSERT_EQ(o.ok, xp::True);
  // The length is the sum over the IDAT chunks, here 3 + 0 + the rest.
  EXPECT_EQ(o.png->IdatLength, static_cast<int32_t>(idat.size()));
  ASSERT_TRUE(o.builder->drawn);
  EXPECT_EQ(o.builder->pixels, (std::vector<uint32_t>{0x0A0A0A, 0x141414}));
}

TEST(Reader, TextsAreAppendedInFileOrderAndAcrossCalls) {
  const Bytes file = Png({Ihdr(2, 1, 8, 0), Chunk("tEXt", {'T', '1', 0, 'A'}), GreyIdat(),
                          Chunk("tEXt", {'T', '2', 0, 'B'}), Iend()});
  Opened o = Open(file, "text.png");
  // Keyword and text each end in a zero byte, so one entry takes five bytes. The explicit length
  // is needed because a plain C string would stop at the first zero.
  EXPECT_EQ(o.png->GetText(), std::string("T1\0A\0T2\0B\0", 10));
  std::string path = TempFile(file, "text.png");
  o.png->OpenPNG(path);
  // Opening a file again on the same reader adds to the text instead of replacing it, so 10 bytes
  // become 20.
  EXPECT_EQ(o.png->GetText(), std::string("T1\0A\0T2\0B\0T1\0A\0T2\0B\0", 20));
}

TEST(Reader, CompressedTextLatin1) {
  // The two zeros are the end of the keyword and the compression method. Latin-1 0xE9 has to come
  // out as the UTF-8 pair C3 A9, in the keyword as well as in the text, which makes 10 bytes in
  // all.
  Bytes z = {'K', 0xE9, 0, 0};
  const Bytes text = Zlib({'c', 'a', 'f', 0xE9});
  z.insert(z.end(), text.begin(), text.end());
  const Opened o = Open(Png({Ihdr(2, 1, 8, 0), Chunk("zTXt", z), GreyIdat(), Iend()}), "ztxt.png");
  EXPECT_EQ(o.png->GetzText(), std::string("K\xC3\xA9\0caf\xC3\xA9\0", 10));
}

TEST(Reader, CompressedTextEndingBeforeItsDataKeepsTheKeyword) {
  // 0x78 is only the first byte of a zlib stream. The text is lost with one message box, but the
  // keyword stays and the file still opens.
  const Opened o = Open(Png({Ihdr(2, 1, 8, 0), Chunk("zTXt", {'K', 0, 0, 0x78}), GreyIdat(), Iend()}), "zshort.png");
  EXPECT_EQ(o.ok, xp::True);
  EXPECT_EQ(o.png->GetzText(), std::string("K\0", 2));
  EXPECT_EQ(o.boxes, 1u);
}

TEST(Reader, TimeAndGamma) {
  // The year is two bytes, high byte first: 0x07D4 is 2004, while 99 is printed with two digits as
  // it stands. The gamma 0x0000B18F is 45455, stored as 100000 times the value, hence 0.45455.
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
  // Here OpenPNG fails while the error number stays 0, so a caller can't rely on the number alone
  // to notice a failure.
  EXPECT_EQ(o.png->GetErrorNumber(), 0);
  EXPECT_EQ(o.boxes, 0u);
}

TEST(Reader, BackgroundColour) {
  const Bytes plte = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  // Colours are expected as 0x00BBGGRR. In the second row red is 0x0100, which is capped at 255,
  // and green is 0x80, giving 0x0080FF. Index 4 picks the last palette entry, 13, 14, 15, so
  // 0x0F0E0D. Samples or indices out of range and chunks of the wrong length give 0.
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
    // The image data is filler; this test checks only what was read from bKGD.
    for (const Bytes& ch : {Chunk("bKGD", c.bkgd), Chunk("IDAT", Zlib(Bytes(8, 0))), Iend()})
      file.insert(file.end(), ch.begin(), ch.end());
    const Opened o = Open(file, "bkgd.png");
    // The flag reports that the chunk is present, even when its content is unusable and the colour
    // falls back to 0.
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
  // The 1 comes from the first file. After reusing a reader, only the return value tells whether
  // the latest call worked.
  EXPECT_EQ(png.GetErrorNumber(), 1);
}

TEST(Reader, ShortHeaderAndHugeSizesFailCleanly) {
  // IHDR of 5 bytes: the rest reads as 0; a width of 2^31 - 1 overflows the row size
  struct Case {
    Bytes ihdr;
  } cases[] = {{Chunk("IHDR", {0, 0, 0, 2, 0})}, {Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 6)}, {Ihdr(0x10000, 0x10000, 8, 6, 1)},
               {Ihdr(0xFFFFFFFF, 3, 16, 2)}};
  // The short header leaves width 2 and height 0. In all four cases the file itself opens, and the
  // refusal shows only in the missing picture.
  for (const auto& c : cases) {
    const Opened o = Open(Png({c.ihdr, GreyIdat(), Iend()}), "huge.png");
    EXPECT_EQ(o.ok, xp::True);
    EXPECT_FALSE(o.builder->drawn) << o.png->GetWidth() << " x " << o.png->GetHeight();
  }
}

// IHDR with every field given.
Bytes Header(uint32_t w, uint32_t h, int depth, int colorType, int compression, int filter, int interlace) {
  Bytes d;
  Put32(d, w);
  Put32(d, h);
  // Each value is stored as one byte without any check, so that fields the format forbids can
  // reach the reader.
  for (int v : {depth, colorType, compression, filter, interlace}) d.push_back(static_cast<uint8_t>(v));
  return Chunk("IHDR", d);
}

TEST(Reader, HeadersOutsideTheFormatAreReportedOnceAndNothingIsDecoded) {
  // Each header is reported as one failure of MakePicture, nothing is drawn,
  // and the header fields still read as stored.
  struct Case {
    // Error 9 goes with fields the format does not allow, error 7 with valid fields but too large
    // a picture. At four bytes a pixel, 8192 x 8193 takes 268,468,224 bytes, just over 2^28. The
    // 1-bit image needs only 8192 bytes per row in the file, but passes the same mark once its
    // pixels take 32 bits each.
    const char* what;
    Bytes ihdr;
    int error;
  } cases[] = {
      {"colour type 1", Header(2, 1, 8, 1, 0, 0, 0), 9},
      {"colour type 5", Header(2, 1, 8, 5, 0, 0, 0), 9},
      {"colour type 37", Header(2, 1, 8, 37, 0, 0, 1), 9},
      {"grey of depth 3", Header(2, 1, 3, 0, 0, 0, 0), 9},
      {"grey of depth 0", Header(2, 1, 0, 0, 0, 0, 0), 9},
      {"palette of depth 16", Header(2, 1, 16, 3, 0, 0, 0), 9},
      {"RGB of depth 4", Header(2, 1, 4, 2, 0, 0, 0), 9},
      {"grey and alpha of depth 2", Header(2, 1, 2, 4, 0, 0, 0), 9},
      {"RGBA of depth 1", Header(2, 1, 1, 6, 0, 0, 0), 9},
      {"compression 1", Header(2, 1, 8, 0, 1, 0, 0), 9},
      {"filter method 1", Header(2, 1, 8, 0, 0, 1, 0), 9},
      {"interlace method 2", Header(2, 1, 8, 0, 0, 0, 2), 9},
      {"width 0", Header(0, 1, 8, 0, 0, 0, 0), 9},
      {"height 0", Header(2, 0, 8, 0, 0, 0, 0), 9},
      {"width 2^31", Header(0x80000000u, 1, 8, 0, 0, 0, 0), 9},
      {"8192 x 8193 RGBA", Header(8192, 8193, 8, 6, 0, 0, 0), 7},
      {"8192 x 8192 RGB of 16 bits", Header(8192, 8192, 16, 2, 0, 0, 0), 7},
      {"65536 x 4097 1-bit grey (32-bit pixels may be built)", Header(65536, 4097, 1, 0, 0, 0, 0), 7},
      {"2^31 - 1 square", Header(0x7FFFFFFF, 0x7FFFFFFF, 8, 6, 0, 0, 0), 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Opened o = Open(Png({c.ihdr, GreyIdat(), Iend()}), "header.png");
    EXPECT_EQ(o.ok, xp::True);
    // The failure number appears only in the text of the message box; the reader's own error
    // number stays 0.
    EXPECT_EQ(o.png->GetErrorNumber(), 0);
    EXPECT_FALSE(o.builder->drawn);
    ASSERT_EQ(o.boxes, 1u);
    const std::string& text = o.firstBox;
    EXPECT_NE(text.find("Error no.: " + std::to_string(c.error)), std::string::npos) << text;
    EXPECT_NE(text.find("MakePicture"), std::string::npos) << text;
  }
}

TEST(Reader, HeadersAtTheLimitsAreDecoded) {
  // the largest depth of each colour type, and the smallest image
  const Opened one = Open(Png({Ihdr(1, 1, 16, 6), Chunk("IDAT", Zlib({0, 1, 2, 3, 4, 5, 6, 7, 8})), Iend()}), "a.png");
  EXPECT_TRUE(one.builder->drawn);
  EXPECT_EQ(one.boxes, 0u);
  // In an interlaced 2 x 1 image the first pixel belongs to pass 1 and the second to pass 6, so
  // each has a row of its own with a leading filter byte: 0, 10 and 0, 20.
  const Opened grey = Open(Png({Ihdr(2, 1, 8, 0, 1), Chunk("IDAT", Zlib({0, 10, 0, 20})), Iend()}), "b.png");
  EXPECT_TRUE(grey.builder->drawn);
  EXPECT_EQ(grey.boxes, 0u);
}

TEST(Reader, HostileInterlacedHeaderMakesNothingOfItsSize) {
  // Colour type 37, 8257568 x 32, interlaced, and a little image data: once
  // 1.29 GB made of the header's size alone.
  Bytes idat(200, 0);
  const Bytes file = Png({Header(8257568, 32, 8, 37, 0, 0, 1), Chunk("IDAT", Zlib(idat)), Iend()});
  const Opened o = Open(file, "hostile.png");
  EXPECT_EQ(o.ok, xp::True);
  // The getters return the header as stored, although it was refused for decoding.
  EXPECT_EQ(o.png->GetColorType(), 37);
  EXPECT_EQ(o.png->GetWidth(), 8257568);
  EXPECT_FALSE(o.builder->drawn);
  EXPECT_EQ(o.boxes, 1u);
}

TEST(Reader, SilentSwitchDecodesNothingOfABadHeader) {
  // With the messages off the failing check is skipped, but the decode
  // still ends there: a filter method the format does not have draws
  // nothing, though its rows could be read.
  xp::SilentSwitch() = xp::True;
  const Opened o = Open(Png({Header(2, 1, 8, 0, 0, 1, 0), GreyIdat(), Iend()}), "silent.png");
  // The switch is shared by the whole process, so it is put back before the checks; left on, it
  // would silence the boxes that other tests count.
  xp::SilentSwitch() = xp::False;
  EXPECT_EQ(o.ok, xp::True);
  EXPECT_FALSE(o.builder->drawn);
  EXPECT_EQ(o.boxes, 0u);
}

}  // namespace
