#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/about/Recorder.h"
#include "tests/about/ScratchTest.h"
#include "xpPicture/about/PlixAbout.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/os/Shell.h"
#include "xpPicture/platform/runtime/Library.h"

namespace fs = std::filesystem;
using namespace xp;
using xp::test::ReadRecord;
using xp::test::WriteRecorder;

namespace {

class AboutActions : public xp::test::ScratchTest {
 protected:
  AboutActions() : ScratchTest("ombrix-about-", true) {}
  void SetApplicationsPath(const std::string& v) {
    // A failing ASSERT returns from this helper only; the calling test goes on.
    ASSERT_EQ(platform::WriteRegistryString(platform::HKEY_CURRENT_USER, "SOFTWARE\\Ombrix", "ApplicationsPath", v),
              platform::ERROR_SUCCESS);
  }
};

TEST_F(AboutActions, Texts) {
  EXPECT_EQ(about::ComponentText(), "OmbrixPicture v2.8.0");
  for (int year : {2026, 2031}) {
    const std::string line = about::AuthorText(year);
    // The last five characters are the dash and the year, such as "-2026".
    EXPECT_EQ(line.substr(line.size() - 5), "-" + std::to_string(year));
  }
  EXPECT_EQ(about::LinkTarget(1).rfind("mailto:", 0), 0u);
  EXPECT_EQ(about::LinkTarget(0).rfind("https://", 0), 0u);
}

TEST_F(AboutActions, HelpStartsFromTheStoredFolderWithOrWithoutItsSlash) {
  // A shell would split or expand this name, so the recorded path matches only if it was passed on
  // literally.
  const fs::path apps = dir_ / "Apps with $(space) & 'quotes'";
  WriteRecorder(apps / "OmbrixHelp" / "OmbrixHelp.exe", dir_ / "help.rec");
  for (const std::string& stored : {apps.string(), apps.string() + "/"}) {
    // Without this the second round could pass on the record of the first.
    fs::remove(dir_ / "help.rec");
    SetApplicationsPath(stored);
    EXPECT_EQ(about::HelpFolder(), apps.string() + "/OmbrixHelp/");
    platform::MessageBoxCapture boxes;
    about::StartHelp(0);
    ASSERT_TRUE(platform::ReapShellChildren(5000));
    EXPECT_EQ(ReadRecord(dir_ / "help.rec"),
              (std::vector<std::string>{"arg:" + (apps / "OmbrixHelp" / "OmbrixHelp.exe").string(),
                                        "arg:/OmbrixPicture", "cwd:" + (apps / "OmbrixHelp").string()}))
        << stored;
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(AboutActions, NoHelpProgramNoMessage) {
  struct Case {
    const char* what;
    bool store;
    std::string value;
  };
  fs::create_directories(dir_ / "NoHelp" / "OmbrixHelp");
  fs::create_directories(dir_ / "NotRunnable" / "OmbrixHelp");
  // Written without an execute bit; if it did run in its own folder, it would leave a file named
  // ran there.
  std::ofstream(dir_ / "NotRunnable" / "OmbrixHelp" / "OmbrixHelp.exe") << "#!/bin/sh\ntouch ran\n";
  WriteRecorder(dir_ / "bin" / "xdg-open", dir_ / "xdg.rec");
  const Case cases[] = {
      {"no value", false, ""},
      {"empty value", true, ""},
      {"no such folder", true, (dir_ / "missing").string()},
      {"folder without the program", true, (dir_ / "NoHelp").string()},
      {"program that may not run", true, (dir_ / "NotRunnable").string()},
  };
  for (const auto& c : cases) {
    // Clears what the previous case stored, so each case sees its own value or none.
    platform::RegDeleteTreeA(platform::HKEY_CURRENT_USER, "SOFTWARE\\Ombrix");
    if (c.store) SetApplicationsPath(c.value);
    platform::MessageBoxCapture boxes;
    about::StartHelp(0);
    EXPECT_TRUE(platform::ReapShellChildren(5000)) << c.what;
    EXPECT_TRUE(boxes.Boxes().empty()) << c.what;
  }
  // The last case is still stored: the folder is derived from the setting alone, whether or not
  // its program can run.
  EXPECT_EQ(about::HelpFolder(), (dir_ / "NotRunnable").string() + "/OmbrixHelp/");
  platform::RegDeleteTreeA(platform::HKEY_CURRENT_USER, "SOFTWARE\\Ombrix");
  EXPECT_EQ(about::HelpFolder(), "");
  EXPECT_FALSE(fs::exists(dir_ / "NotRunnable" / "OmbrixHelp" / "ran"));
  EXPECT_FALSE(fs::exists(dir_ / "xdg.rec"));  // not handed to the desktop either
}

TEST_F(AboutActions, LinksOpenWithTheDefaultHandler) {
  WriteRecorder(dir_ / "bin" / "xdg-open", dir_ / "xdg.rec");
  for (int16_t i : {int16_t{0}, int16_t{1}}) {
    fs::remove(dir_ / "xdg.rec");
    about::OpenLink(0, about::LinkTarget(i));
    ASSERT_TRUE(platform::ReapShellChildren(5000));
    const auto rec = ReadRecord(dir_ / "xdg.rec");
    // Three lines: the script's own path, the link as one argument, and the working directory.
    ASSERT_EQ(rec.size(), 3u);
    EXPECT_EQ(rec[1], "arg:" + about::LinkTarget(i));
    EXPECT_EQ(rec[2], "cwd:" + fs::weakly_canonical(rt::LibraryFolder()).string());
  }
}

TEST_F(AboutActions, NoLinkHandlerNoMessage) {
  // This test puts no recorder in bin, so PATH leads to no programs; TearDown restores it.
  setenv("PATH", (dir_ / "bin").c_str(), 1);  // no xdg-open anywhere
  platform::MessageBoxCapture boxes;
  about::OpenLink(0, about::LinkTarget(0));
  EXPECT_TRUE(platform::ReapShellChildren(5000));
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
