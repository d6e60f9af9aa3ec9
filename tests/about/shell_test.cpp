/*
 * Runs ShellExecuteA with real child processes and checks both its result and what the child
 * received. Recorder scripts stand in for programs and for xdg-open, and each writes its arguments
 * and working folder to a file. A test starts something, reaps the children and only then reads
 * the record or checks that there is none. As in Win32, a result above 32 means started and the
 * SE_ERR values name the failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/about/Recorder.h"
#include "tests/about/ScratchTest.h"
#include "xpPicture/platform/os/Shell.h"

namespace fs = std::filesystem;
using namespace xp;
using xp::test::ReadRecord;
using xp::test::WriteRecorder;

namespace {

class ShellTest : public xp::test::ScratchTest {
 protected:
  ShellTest() : ScratchTest("ombrix-shell-", false) {}
  void SetUp() override {
    ScratchTest::SetUp();
    // Addresses and documents are handed to the xdg-open found through PATH, where the scratch bin
    // folder comes first.
    WriteRecorder(dir_ / "bin" / "xdg-open", dir_ / "xdg.rec");
  }
};

TEST_F(ShellTest, StartsAProgramWithItsParameterAndFolder) {
  WriteRecorder(dir_ / "help" / "prog.exe", dir_ / "prog.rec");
  // A folder other than the program's own, so the recorded cwd can only come from the folder
  // argument.
  fs::create_directories(dir_ / "work");
  const int32_t r = platform::ShellExecuteA(0, "Open", (dir_ / "help" / "prog.exe").string(),
                                            "/OmbrixPicture", (dir_ / "work").string(), platform::SW_SHOWMAXIMIZED);
  EXPECT_GT(r, 32);
  ASSERT_TRUE(platform::ReapShellChildren(5000));
  EXPECT_EQ(ReadRecord(dir_ / "prog.rec"),
            (std::vector<std::string>{"arg:" + (dir_ / "help" / "prog.exe").string(), "arg:/OmbrixPicture",
                                      "cwd:" + (dir_ / "work").string()}));
}

TEST_F(ShellTest, ParametersAreOneArgumentAndNeverRun) {
  WriteRecorder(dir_ / "prog", dir_ / "prog.rec");
  const std::string marker = (dir_ / "ran").string();
  // A shell would split this at the blanks and run touch twice over. Here it must arrive whole as
  // one argument, and the marker file must not appear.
  const std::string params = "/a b; touch " + marker + " $(touch " + marker + ")";
  EXPECT_GT(platform::ShellExecuteA(0, "", (dir_ / "prog").string(), params, "", 1), 32);
  ASSERT_TRUE(platform::ReapShellChildren(5000));
  const auto rec = ReadRecord(dir_ / "prog.rec");
  ASSERT_EQ(rec.size(), 3u);
  EXPECT_EQ(rec[1], "arg:" + params);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ShellTest, AddressesAndDocumentsGoToTheDefaultHandler) {
  struct Case {
    std::string file;
    std::string target;
  };
  // A document has to exist to reach the handler; the temporary stream closes the file at the end
  // of this statement.
  std::ofstream(dir_ / "doc.txt") << "x";
  const Case cases[] = {
      {"https://www.ombrix.example/", "https://www.ombrix.example/"},
      {"mailto:info@ombrix.example", "mailto:info@ombrix.example"},
      {"https://x.example/?a=1&b=$(touch no)", "https://x.example/?a=1&b=$(touch no)"},
      {(dir_ / "doc.txt").string(), (dir_ / "doc.txt").string()},
  };
  for (const auto& c : cases) {
    // Each case must write its own record, not pass on the one before.
    fs::remove(dir_ / "xdg.rec");
    EXPECT_GT(platform::ShellExecuteA(0, "Open", c.file, "", dir_.string(), 1), 32) << c.file;
    ASSERT_TRUE(platform::ReapShellChildren(5000));
    EXPECT_EQ(ReadRecord(dir_ / "xdg.rec"),
              (std::vector<std::string>{"arg:" + (dir_ / "bin" / "xdg-open").string(), "arg:" + c.target,
                                        "cwd:" + dir_.string()}))
        << c.file;
  }
  // The working folder is dir_, so a shell that ran the $(touch no) in the third address would
  // have left the file here.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(ShellTest, WhatCannotStartGivesAnErrorResultOnly) {
  fs::create_directories(dir_ / "empty");
  std::ofstream(dir_ / "doc.txt") << "x";
  struct Case {
    const char* what;
    std::string verb, file, folder, path;
    int32_t result;
  };
  // When program and working folder are both missing, the folder's error wins: the root help case
  // gives SE_ERR_PNF, while a missing program with no folder named gives SE_ERR_FNF.
  const Case cases[] = {
      {"missing program", "Open", (dir_ / "none.exe").string(), "", "", platform::SE_ERR_FNF},
      {"missing folder", "Open", (dir_ / "no" / "prog.exe").string(), "", "", platform::SE_ERR_FNF},
      {"root help folder", "Open", "/OmbrixHelp/OmbrixHelp.exe", "/OmbrixHelp/", "", platform::SE_ERR_PNF},
      {"missing working folder", "Open", "https://x.example/", (dir_ / "gone").string(), "", platform::SE_ERR_PNF},
      {"no handler for an address", "Open", "https://x.example/", "", (dir_ / "empty").string(), platform::SE_ERR_FNF},
      {"no handler for a document", "Open", (dir_ / "doc.txt").string(), "", (dir_ / "empty").string(),
       platform::SE_ERR_FNF},
      {"other verb", "print", "https://x.example/", "", "", platform::SE_ERR_NOASSOC},
      {"empty", "Open", "", "", "", platform::SE_ERR_FNF},
  };
  for (const auto& c : cases) {
    // Only the cases about a missing handler replace PATH, with an empty folder; PutBinFirstOnPath
    // brings the recorder back for the next case.
    if (!c.path.empty()) setenv("PATH", c.path.c_str(), 1);
    EXPECT_EQ(platform::ShellExecuteA(0, c.verb, c.file, "", c.folder, 1), c.result) << c.what;
    PutBinFirstOnPath();
  }
  ASSERT_TRUE(platform::ReapShellChildren(5000));
  EXPECT_FALSE(fs::exists(dir_ / "xdg.rec"));
}

}  // namespace

namespace {

TEST_F(ShellTest, AProgramThatMayNotRunIsNotOpenedAsADocument) {
  // The stream creates the file without execute permission. The equally plain doc.txt goes to the
  // handler, but this one must be refused and not fall through to xdg-open.
  std::ofstream(dir_ / "prog.exe") << "#!/bin/sh\n";
  EXPECT_EQ(platform::ShellExecuteA(0, "Open", (dir_ / "prog.exe").string(), "/x", "", 3),
            platform::SE_ERR_ACCESSDENIED);
  ASSERT_TRUE(platform::ReapShellChildren(5000));
  EXPECT_FALSE(fs::exists(dir_ / "xdg.rec"));
}

}  // namespace
