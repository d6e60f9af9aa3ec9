// SPDX-License-Identifier: MIT
// Under the sanitizers, the tool's first use of the font libraries leaks
// nothing the leak checker reports, with no suppression file at all.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"

namespace {

TEST(LeakChecker, TheToolsFirstFontUseNeedsNoSuppression) {
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "only the sanitizer build checks for leaks";
#endif
  namespace fs = std::filesystem;
  const fs::path dir = xp::test::FreshTestDir("ombrix-leaks-");
  // A control with a tooltip: its window measures and draws text.
  xp::test::Spit(dir / "font.txt",
                 "form 120 80\nadd xpPicture P1 10 10 40 30\nP1.PlixToolTip = \"two\" & vbCrLf & \"lines\"\n"
                 "move 20 20\nwait 10\nmove 21 20\nwait 2000\nshot \"" + (dir / "tip.png").string() + "\"\n");
  const auto r = xp::test::RunCommand("LSAN_OPTIONS=detect_leaks=1 ASAN_OPTIONS=detect_leaks=1 '" OMBRIX_BINARY_DIR
                                      "/bin/ombrix' script '" + (dir / "font.txt").string() + "' 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(r.out.find("LeakSanitizer"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(dir / "tip.png"));
  fs::remove_all(dir);
}

}  // namespace
