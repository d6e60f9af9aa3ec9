// SPDX-License-Identifier: MIT
// The shared name and key helpers.
#include <gtest/gtest.h>

#include "xpPicture/platform/runtime/Text.h"

using namespace xp::rt;

TEST(Text, IEqualsIgnoresCaseButNotLength) {
  EXPECT_TRUE(IEquals("OmbrixPicture.xpPicture", "ombrixpicture.XPPICTURE"));
  EXPECT_TRUE(IEquals("", ""));
  // One string is a prefix of the other, tried in both orders, so a comparison that stops at the
  // shorter end would be caught.
  EXPECT_FALSE(IEquals("open", "opens"));
  EXPECT_FALSE(IEquals("open", "ope"));
  EXPECT_FALSE(IEquals("a", ""));
  // Bytes above 127 compare as they are.
  EXPECT_FALSE(IEquals("\xC4", "\xE4"));
}

TEST(Text, LowerAndUpperChangeOnlyAsciiLetters) {
  EXPECT_EQ(Lower("HKEY_Current_User\\A1"), "hkey_current_user\\a1");
  // The two bytes after the x are one UTF-8 letter and must pass through unchanged.
  EXPECT_EQ(Upper("f12-x\xC3\xA4"), "F12-X\xC3\xA4");
}

TEST(Text, TrimTakesOnlyTheGivenCharactersFromBothEnds) {
  struct Case {
    const char* in;
    const char* chars;
    const char* want;
  } cases[] = {
      {"  True\t", " \t", "True"}, {" \t ", " \t", ""},        {"", " ", ""},
      {"\\\\a\\b\\", "\\", "a\\b"}, {" a b ", " ", "a b"},      {"\ta ", " ", "\ta"},
  };
  // The second argument is a set of characters. "\\a\b\" loses two leading and one trailing
  // backslash but keeps the inner one.
  for (const auto& c : cases) EXPECT_EQ(Trim(c.in, c.chars), c.want) << "[" << c.in << "]";
}
