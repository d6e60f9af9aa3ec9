#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xpPicture/platform/gdi/Font.h"

using namespace xp::platform;

namespace {

TEST(Utf8, DecodesAndReplacesBadSequences) {
  struct Case {
    std::string in;
    std::u32string out;
  } cases[] = {
      {"", U""},
      {"Ab", U"Ab"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E4\u20AC\U0001F600"},
      {"\xC3", U"\uFFFD"},                    // truncated
      {"\xC3(", U"\uFFFD("},                  // bad continuation keeps the next byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},          // overlong lead
      {"\xE0\x80\xAF", U"\uFFFD"},            // overlong three-byte form
      {"\xED\xA0\x80", U"\uFFFD"},            // surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD"},        // beyond U+10FFFF
      {"\xFF" "a", U"\uFFFDa"},
  };
  for (const auto& c : cases) {
    auto got = DecodeUtf8(c.in);
    EXPECT_EQ(std::u32string(got.begin(), got.end()), c.out) << c.in;
  }
}

TEST(Font, DefaultIsTahomaOrDejaVuSans) {
  auto f = Font::Default();
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Family() == "Tahoma" || f->Family() == "DejaVu Sans") << f->Family();
  EXPECT_FALSE(f->FilePath().empty());
  EXPECT_GT(f->Ascent(), 0);
  EXPECT_GE(f->LineHeight(), f->Ascent() + f->Descent());
  EXPECT_LE(f->LineHeight(), 20);  // 11 pixels to the em
  EXPECT_EQ(Font::Default(), f);
}

TEST(Font, UnknownFamilyFallsBackToDejaVuSans) {
  auto f = Font::Open(FontSpec{"NoSuchFamilyAnywhere", 11, false});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Family(), "DejaVu Sans");
}

TEST(Font, MeasureIsAdditiveAndIgnoresBreaks) {
  auto f = Font::Default();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->MeasureWidth(""), 0);
  const int32_t a = f->MeasureWidth("Hello");
  const int32_t b = f->MeasureWidth(" world");
  EXPECT_GT(a, 0);
  EXPECT_EQ(f->MeasureWidth("Hello world"), a + b);
  EXPECT_EQ(f->MeasureWidth("Hello\r\n"), a);
  EXPECT_LT(f->MeasureWidth("iiii"), f->MeasureWidth("WWWW"));
  EXPECT_GT(f->MeasureWidth("\xE2\x82\xAC"), 0);
}

TEST(Font, DrawsInsideItsBoxAndClip) {
  auto f = Font::Default();
  ASSERT_TRUE(f);
  const uint32_t white = 0xFFFFFF;
  Surface s(100, 30, white);
  const std::string text = "Tip";
  f->Draw(s, 10, 5, text, 0x0000FF);  // COLORREF red
  const int32_t w = f->MeasureWidth(text);
  int inked = 0, fullRed = 0;
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) {
      const uint32_t p = s.Row(y)[x];
      if (p == white) continue;
      ++inked;
      EXPECT_GE(x, 10 - 1);
      EXPECT_LT(x, 10 + w + 1);
      EXPECT_GE(y, 5);
      EXPECT_LT(y, 5 + f->LineHeight());
      EXPECT_EQ(p >> 16, 0xFFu);  // only blends of red over white
      EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
      if (p == 0xFF0000) ++fullRed;
    }
  EXPECT_GT(inked, 10);
  EXPECT_GT(fullRed, 0);

  Surface c(100, 30, white);
  f->Draw(c, 10, 5, text, 0, 0, 0, 14, 30);
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 14; x < c.width; ++x) EXPECT_EQ(c.Row(y)[x], white);
  EXPECT_NE(c.Row(5 + f->Ascent() - 1)[12], white);  // the stem of the T
}

// Text that lies off the surface, or a clip larger than it, touches no
// pixel outside it and none that the text does not cover.
TEST(Font, DrawOutsideTheSurfaceIsHarmless) {
  auto f = Font::Default();
  Surface s(8, 8, 0);
  f->Draw(s, -50, -50, "Hello", 0xFFFFFF);
  EXPECT_EQ(s.pixels, Surface(8, 8, 0).pixels);
  f->Draw(s, 6, 6, "Hello", 0xFFFFFF, -10, -10, 100, 100);
  EXPECT_EQ(s.width, 8);
  EXPECT_EQ(s.height, 8);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(s.Row(y)[x], 0u) << x << "," << y;  // above the text's top
  Surface empty;
  f->Draw(empty, 0, 0, "Hello", 0);
  EXPECT_EQ(empty.width, 0);
  EXPECT_TRUE(empty.pixels.empty());
}

TEST(Font, BreakLinesAtBreaksAndWidth) {
  auto f = Font::Default();
  ASSERT_TRUE(f);
  using V = std::vector<std::string>;
  EXPECT_EQ(f->BreakLines("", 0), V{});
  EXPECT_EQ(f->BreakLines("one\r\ntwo", 0), (V{"one", "two"}));
  EXPECT_EQ(f->BreakLines("one\ntwo\rthree\r\n", 0), (V{"one", "two", "three"}));
  EXPECT_EQ(f->BreakLines("a\r\n\r\nb", 240), (V{"a", "", "b"}));
  EXPECT_EQ(f->BreakLines("  indented", 240), (V{"  indented"}));

  const int32_t space = f->MeasureWidth(" ");
  const int32_t ww = f->MeasureWidth("word");
  // Room for two words and a blank, not three.
  const int32_t max = 2 * ww + space + space / 2 + 1;
  EXPECT_EQ(f->BreakLines("word word word word word", max), (V{"word word", "word word", "word"}));
  EXPECT_EQ(f->BreakLines("word word    word", max), (V{"word word", "word"}));

  // A word wider than the limit breaks between characters.
  const std::string longWord(60, 'm');
  auto lines = f->BreakLines(longWord, 100);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (const auto& l : lines) {
    EXPECT_LE(f->MeasureWidth(l), 100);
    EXPECT_FALSE(l.empty());
    joined += l;
  }
  EXPECT_EQ(joined, longWord);

  // A limit narrower than one character still makes progress.
  EXPECT_EQ(f->BreakLines("ab", 1), (V{"a", "b"}));
  // Multi-byte characters are never split.
  EXPECT_EQ(f->BreakLines("\xC3\xA4\xC3\xA4", 1), (V{"\xC3\xA4", "\xC3\xA4"}));

  int32_t w = 0, h = 0;
  f->MeasureLines(V{"word", "word word"}, w, h);
  EXPECT_EQ(w, f->MeasureWidth("word word"));
  EXPECT_EQ(h, 2 * f->LineHeight());
}

}  // namespace
