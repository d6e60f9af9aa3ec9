/*
 * Checks what SpEv learns from the platform: file searches, Windows version and colour scheme,
 * mouse buttons, and the conversion of UTF-16 text to UTF-8. Tests plug in their own version and
 * visual style sources or feed key events, then ask SpEv and compare. Those sources and the key
 * state lie outside the fixture, so TearDown puts them back for the tests that follow. Asking for
 * a key or button also uses up its record of a past press, so the order of queries is part of what
 * the mouse tests check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/common/TestFiles.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/FileSearch.h"
#include "xpPicture/platform/desktop/Input.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/os/Version.h"
#include "xpPicture/util/SpEv.h"

namespace fs = std::filesystem;
using namespace xp;

namespace {

class SpEvPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-spevp-");
    // Must come before the loop, because ofstream creates no folders and sub/inner.png would
    // silently not be written.
    fs::create_directories(dir_ / "sub");
    for (const char* f : {"a.png", "b.txt", "README", "[ab].dat", "sub/inner.png", "\xC3\xA4.bin"})
      std::ofstream(dir_ / f) << "x";
    platform::ResetKeyState();
  }
  void TearDown() override {
    // An empty source brings back the platform's own answer, on which ThisPlatformHasNoXPStyle
    // relies. It also drops lambdas that refer to variables of the finished test.
    platform::SetVersionSource({});
    platform::SetVisualStyleSource({});
    platform::ResetKeyState();
    fs::remove_all(dir_);
  }
  std::string P(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
  SpEv spev_;
};

TEST_F(SpEvPlatform, FileExistsIsADirectorySearch) {
  const std::pair<std::string, Boolean> cases[] = {
      {P("a.png"), True},
      {P("sub"), True},                  // a folder counts
      {P("sub/"), True},
      {P("none.png"), False},
      {P("*.png"), True},                // a pattern with a match
      {P("*.gif"), False},
      {P("?.txt"), True},
      {P("??.txt"), False},
      {P("READ*"), True},
      {P("readme"), False},              // the file system tells case apart
      {P("*.*"), True},
      {P("README.*"), True},             // ".*" also matches a name without extension
      {P("?.bin"), True},                // one character, two bytes
      {P("[ab].dat"), True},             // brackets are plain characters
      {P("[ab].png"), False},
      {P("{a,b}.png"), False},           // no brace expansion
      {P("s*/inner.png"), False},        // the folder part is taken literally
      {P("sub/*.png"), True},
      {P("sub/*.txt"), False},
      {"~/" + fs::relative(dir_ / "a.png", fs::path(getenv("HOME") ? getenv("HOME") : "/")).string(), False},
      {"", False},
      {P("nul\0x").append(std::string(1, '\0')), False},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(spev_.FileExists(name), expected) << name;
}

TEST_F(SpEvPlatform, FileExistsNeverRunsAPattern) {
  // The marker lies in the fresh folder and does not exist yet. If a pattern were handed to a
  // shell, its touch command would create it, which the check after the loop would notice.
  const std::string marker = P("ran");
  for (const std::string& pattern :
       {P("$(touch " + marker + ")"), P("`touch " + marker + "`"), P("*; touch " + marker), "*|touch " + marker,
        P("a.png\"; touch \"" + marker)}) {
    EXPECT_EQ(spev_.FileExists(pattern), False) << pattern;
  }
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(SpEvPlatform, FileExistsFindsABrokenLinkAndAnEmptyFolderHasNoMatch) {
  // The search looks at folder entries, not at what they lead to, so a link with no target is
  // found, while fs::exists would follow it and say no.
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  EXPECT_EQ(spev_.FileExists(P("dangling")), True);
  fs::create_directories(dir_ / "empty");
  // The folder's own "." and ".." entries must not count as matches.
  EXPECT_EQ(spev_.FileExists(P("empty/*")), False);
  EXPECT_EQ(spev_.FileExists(P("empty/*.*")), False);
}

TEST(FilePattern, MatchTable) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*", "", true},           {"*", "abc", true},       {"a*c", "abbbc", true},   {"a*c", "abcd", false},
      {"*a*b*", "xxaybz", true}, {"*a*b*", "xxbya", false}, {"?", "", false},         {"?", "\xE2\x82\xAC", true},
      {"??", "\xE2\x82\xAC", false}, {"*.*", "noext", true}, {"*.txt", "a.txt.bak", false},
      {"a.*", "a", true},        {"**", "x", true},         {"abc", "abc", true},     {"abc", "ab", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::MatchesFilePattern(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
}

TEST_F(SpEvPlatform, VersionComparisonOfKnownPlatforms) {
  using platform::MakeVersionInfo;
  struct Case {
    const char* system;
    platform::OSVERSIONINFOA info;
    Boolean winXP;
  };
  // On platform id 2 the expected answers follow the minor number as well as the major: 5.1, 6.1
  // and 6.2 give True, 5.0, 6.0 and 10.0 give False. Windows 98 and Linux 6.1 have a minor number
  // above zero too, but another platform id, and give False.
  const Case cases[] = {
      {"Windows 98", MakeVersionInfo(platform::VER_PLATFORM_WIN32_WINDOWS, 4, 10, 2222), False},
      {"Windows 2000", MakeVersionInfo(2, 5, 0, 2195), False},
      {"Windows XP", MakeVersionInfo(2, 5, 1, 2600, "Service Pack 3"), True},
      {"Windows Server 2003", MakeVersionInfo(2, 5, 2, 3790), True},
      {"Windows Vista", MakeVersionInfo(2, 6, 0, 6002), False},
      {"Windows 7", MakeVersionInfo(2, 6, 1, 7601), True},
      {"Windows 10 without manifest", MakeVersionInfo(2, 6, 2, 9200), True},
      {"Windows 10", MakeVersionInfo(2, 10, 0, 19045), False},
      {"Linux 6.1", MakeVersionInfo(platform::VER_PLATFORM_LINUX, 6, 1, 0), False},
  };
  // The style stays Metallic for the whole loop, so only the version can turn the theme from
  // silver to classic.
  platform::SetVisualStyleSource([](platform::VisualStyle& s) {
    s = {u"C:\\WINDOWS\\Resources\\Themes\\Luna\\Luna.msstyles", u"Metallic", u"NormalSize"};
    return true;
  });
  for (const auto& c : cases) {
    // The source refers to c, so it may be asked only while this test body runs; the next round
    // replaces it.
    platform::SetVersionSource([&] { return c.info; });
    EXPECT_EQ(spev_.IsWinXP(), c.winXP) << c.system;
    EXPECT_EQ(spev_.ActiveXPTheme(), IsTrue(c.winXP) ? styleSilver : styleClassic) << c.system;
  }
}

TEST_F(SpEvPlatform, ColourSchemeNames) {
  // With the version fixed at 5.1, the colour name alone decides the theme.
  platform::SetVersionSource([] { return platform::MakeVersionInfo(2, 5, 1, 2600); });
  // Names are compared with case, so "normalcolor" is classic. A name ends at its first NUL: the
  // 13 units of "Metallic\0junk" are read as "Metallic" and give silver.
  const std::pair<std::u16string, cActiveXPTheme> cases[] = {
      {u"NormalColor", styleBlue},   {u"Metallic", styleSilver}, {u"HomeStead", styleOlive},
      {u"normalcolor", styleClassic}, {u"Royale", styleClassic},  {u"", styleClassic},
      {std::u16string(u"Metallic\0junk", 13), styleSilver},
      {std::u16string(300, u'M'), styleClassic},  // cut to its buffer, still no scheme of ours
  };
  for (const auto& [name, expected] : cases) {
    platform::SetVisualStyleSource([&](platform::VisualStyle& s) {
      s.colorName = name;
      return true;
    });
    EXPECT_EQ(spev_.ActiveXPTheme(), expected);
  }
  // Visual styles switched off: the classic look.
  platform::SetVisualStyleSource([](platform::VisualStyle&) { return false; });
  EXPECT_EQ(spev_.ActiveXPTheme(), styleClassic);
}

TEST_F(SpEvPlatform, ThisPlatformHasNoXPStyle) {
  platform::MessageBoxCapture boxes;
  // No source is set here, so the answers come from the running platform.
  EXPECT_EQ(spev_.IsWinXP(), False);
  EXPECT_EQ(spev_.ActiveXPTheme(), styleClassic);
  platform::OSVERSIONINFOA info{};
  EXPECT_FALSE(platform::GetVersionExA(&info));  // the record size must be set
  // 148 is the size of the Windows record: five 32-bit fields make 20 bytes, plus 128 for the
  // service pack text.
  info.dwOSVersionInfoSize = 148;
  ASSERT_TRUE(platform::GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, platform::VER_PLATFORM_LINUX);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SpEvPlatform, ConvUnicodeStopsAtTheFirstNul) {
  // The length 11 takes in the three NULs after the eight letters, like a fixed buffer that is
  // only partly filled.
  EXPECT_EQ(spev_.ConvUnicode(std::u16string(u"Metallic\0\0\0", 11)), "Metallic");
  EXPECT_EQ(spev_.ConvUnicode(std::u16string(10, u'\0')), "");
  EXPECT_EQ(spev_.ConvUnicode(u"Gr\u00fc\u00dfe \u20ac \U0001F600"),
            "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80");
  // Half a surrogate pair has no UTF-8 form. It becomes the replacement character EF BF BD, and
  // the text after it is kept.
  EXPECT_EQ(spev_.ConvUnicode(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
}

TEST_F(SpEvPlatform, MouseButtonPressedTakesTheFirstInOrder) {
  using namespace platform;
  struct Case {
    std::vector<int32_t> down;
    cMouseButton expected;
  };
  // The order is left, right, middle, whatever was pressed first: middle followed by right still
  // gives right. Other keys, such as F1, do not count.
  const Case cases[] = {
      {{}, mouseNone},
      {{VK_LBUTTON}, mouseLeft},
      {{VK_RBUTTON}, mouseRight},
      {{VK_MBUTTON}, mouseMiddle},
      {{VK_LBUTTON, VK_MBUTTON}, mouseLeft},
      {{VK_MBUTTON, VK_RBUTTON}, mouseRight},
      {{VK_F1}, mouseNone},
  };
  for (const auto& c : cases) {
    // Without this, buttons held in an earlier case would still be down and hide the later ones.
    ResetKeyState();
    for (int32_t vk : c.down) NotifyKeyState(vk, true);
    EXPECT_EQ(spev_.MouseButtonPressed(), c.expected);
    // Still held: the same answer again.
    EXPECT_EQ(spev_.MouseButtonPressed(), c.expected);
  }
}

TEST_F(SpEvPlatform, AClickSinceTheLastQueryCountsOnce) {
  platform::NotifyKeyState(platform::VK_RBUTTON, true);
  platform::NotifyKeyState(platform::VK_RBUTTON, false);
  // The low bit says the key went down since the last query, the high bit that it is down now.
  // After a click only the low bit is left, and this query clears it, so a second click is needed
  // before SpEv is asked.
  EXPECT_EQ(platform::GetAsyncKeyState(platform::VK_RBUTTON), 1);
  platform::NotifyKeyState(platform::VK_RBUTTON, true);
  platform::NotifyKeyState(platform::VK_RBUTTON, false);
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseRight);
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseNone);
  platform::NotifyKeyState(platform::VK_LBUTTON, true);
  // The cast is for the comparison, since 0x8001 in a signed 16-bit value is negative. The key
  // stays down, so the next query loses only the low bit and gives 0x8000.
  EXPECT_EQ(static_cast<uint16_t>(platform::GetAsyncKeyState(platform::VK_LBUTTON)), 0x8001u);
  EXPECT_EQ(static_cast<uint16_t>(platform::GetAsyncKeyState(platform::VK_LBUTTON)), 0x8000u);
  EXPECT_EQ(platform::GetAsyncKeyState(999), 0);
}

}  // namespace

#include "xpPicture/platform/headless/HeadlessDesktop.h"

namespace {

// The same rules hold for presses made through the headless desktop, which shows that it feeds the
// key state SpEv reads.
TEST_F(SpEvPlatform, ButtonsPressedOnTheDesktop) {
  namespace hl = platform::headless;
  hl::ResetDesktop();
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseNone);
  hl::PressButton(hl::kMiddle);
  hl::PressButton(hl::kLeft);
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseLeft);
  hl::ReleaseButton(hl::kLeft);
  // The query before the release has already used up the left press. Otherwise left would be
  // reported once more, as the right click is below.
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseMiddle);
  hl::ReleaseButton(hl::kMiddle);
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseNone);
  hl::ClickButton(hl::kRight);  // down and up again before the query
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseRight);
  EXPECT_EQ(spev_.MouseButtonPressed(), mouseNone);
  hl::ResetDesktop();
}

}  // namespace
