// SPDX-License-Identifier: MIT
// ombrix show and ombrix script --show as a person runs them.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/TestCommand.h"

namespace {

const std::string kOmbrix = std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix";
// One folder per test process: the tests also run at twice the density, at
// the same time.
const std::filesystem::path kDir =
    std::filesystem::path(OMBRIX_BINARY_DIR) / ("test-qt-show-" + std::to_string(::getpid()));
// ... and gone with it.
struct RemoveDirAtExit {
  ~RemoveDirAtExit() {
    std::error_code ec;
    std::filesystem::remove_all(kDir, ec);
  }
} gRemoveDirAtExit;

std::string Write(const std::string& name, const std::string& text) {
  std::filesystem::create_directories(kDir);
  const std::filesystem::path p = kDir / name;
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

// A saved form with one picture control, as `ombrix script` writes it.
std::string SavedForm() {
  const std::string frm = (kDir / "one.frm").string();
  const std::string script = Write("save.txt", "form 120 80\nadd xpPicture P1 10 10 40 30\nsave \"" + frm + "\"\n");
  EXPECT_EQ(xp::test::RunCommand(kOmbrix + " script " + script).code, 0);
  return frm;
}

TEST(OmbrixShow, WithoutADisplayItSaysSoAndEndsWithTwo) {
  const std::string frm = SavedForm();
  struct Case {
    const char* env;
    const char* says;
  };
  const Case cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM", "no display to show windows on"},
      {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:4711", "cannot open the display :4711"},
  };
  for (const Case& c : cases) {
    for (const std::string& command : {"show " + frm, "script --show " + Write("s.txt", "form 10 10\n")}) {
      const auto r = xp::test::RunCommand(std::string(c.env) + " " + kOmbrix + " " + command + " 2>&1");
      EXPECT_EQ(r.code, 2) << command;
      EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
  }
}

// Whether the process catches the signal yet (its handler is installed).
bool Catches(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
  return false;
}

TEST(OmbrixShow, SigintAndSigtermEndItWithZero) {
  const std::string frm = SavedForm();
  for (const int signal : {SIGINT, SIGTERM}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const char* argv[] = {kOmbrix.c_str(), "show", frm.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kOmbrix.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // Up once the form shows and the handler is in place; a few seconds at most.
    for (int i = 0; i < 500 && !Catches(pid, signal); ++i) usleep(10000);
    EXPECT_TRUE(Catches(pid, signal));
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 0) << signal;
  }
}

TEST(OmbrixShow, ADamagedFormFileNamesItsLine) {
  const std::string bad = Write("bad.frm", "this is no form\n");
  const auto r = xp::test::RunCommand("QT_QPA_PLATFORM=offscreen " + kOmbrix + " show " + bad + " 2>&1");
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("form file '" + bad + "', line 1"), std::string::npos) << r.out;
}

TEST(OmbrixScriptShow, WaitRunsTheRealLoopAndTheScriptsInputGoesIn) {
  // The first move starts the hover timer, its tick on the real clock sees
  // the pointer over the control, the next move enters (inside the 2-pixel border).
  const std::string script = Write("hover.txt",
                                   "form 120 80\nadd xpPicture P1 10 10 40 30\nmove 20 20\nwait 60\nmove 21 21\n"
                                   "down left\nup left\nprint \"done\"\n");
  const auto r = xp::test::RunCommand("QT_QPA_PLATFORM=offscreen " + kOmbrix + " script --show " + script + " 2>/dev/null");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "event P1.MouseMove 0 0 8 8\nevent P1.MouseEnter\nevent P1.MouseMove 0 0 9 9\n"
            "event P1.MouseDown 1 0 9 9\nevent P1.MouseUp 1 0 9 9\nevent P1.Click\ndone\n");
}

}  // namespace
