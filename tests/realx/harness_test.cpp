// SPDX-License-Identifier: MIT
// The harness itself, against a plain X client: what the end-to-end tests
// rely on has to hold before their findings mean anything.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>

#include "RealXTest.h"

namespace realx {
namespace {

using xp::test::ChildProcess;

constexpr uint32_t kProbeNormal = 0x3366CC, kProbePressed = 0xCC6633;

// True when the process is gone (or only a zombie no one has reaped yet).
bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The socket of a display (a server started with -displayfd keeps no lock
// file); one killed outright leaves it behind. Its identity tells it from the
// socket of a server that took the freed number at once (tests run in parallel).
struct Socket {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec changed{};  // an inode number may be reused, its change time not
  bool operator==(const Socket& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};
Socket SocketOf(const std::string& display) {
  struct stat st {};
  if (::stat(("/tmp/.X11-unix/X" + display.substr(1)).c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_ctim};
}

using Harness = RealXTest;

TEST_F(Harness, ServersStartedTogetherTakeTheirOwnDisplaysAndLeaveNothing) {
  std::string name;
  pid_t pid = -1;
  Socket socket;
  {
    XServer second(Dir());
    ASSERT_TRUE(second.Ok()) << second.Error();
    EXPECT_NE(second.Name(), X().Name());
    socket = SocketOf(second.Name());
    EXPECT_TRUE(socket.exists);
    EXPECT_EQ(second.Grab().width, 1024);
    name = second.Name();
    pid = second.Pid();
  }
  EXPECT_TRUE(Gone(pid));
  EXPECT_FALSE(SocketOf(name) == socket) << "Xvfb left its socket for " << name;
  EXPECT_TRUE(X().Ok());  // the first one is untouched
  EXPECT_EQ(X().Grab(0, 0, 4, 4).width, 4);
}

TEST_F(Harness, PointerAndButtonsReachAProgramAndTheScreenShowsIt) {
  ChildProcess& probe =
      Start("probe", {OMBRIX_REALX_PROBE, "Probe \xE2\x9C\x93 \xC3\xBC", "100", "80", "120", "90"});
  const auto w = X().WaitForWindow("Probe \xE2\x9C\x93 \xC3\xBC", &probe);  // _NET_WM_NAME, UTF-8
  ASSERT_TRUE(w) << probe.Out();
  EXPECT_EQ((std::vector<int32_t>{w->x, w->y, w->width, w->height}), (std::vector<int32_t>{100, 80, 120, 90}));
  ChildProcess& legacy = Start("legacy", {OMBRIX_REALX_PROBE, "Old name", "300", "80", "40", "30", "--legacy-title"});
  ASSERT_TRUE(X().WaitForWindow("Old name", &legacy));  // WM_NAME only
  ASSERT_TRUE(WaitUntil([&] { return X().Grab().Row(120)[150] == kProbeNormal; }, kPatience));
  // A part of the screen is the same pixels as the whole.
  EXPECT_EQ(X().Grab(140, 110, 20, 20).Row(10)[10], kProbeNormal);
  EXPECT_NE(X().Grab(90, 70, 20, 20).Row(0)[0], kProbeNormal);  // outside the window

  ASSERT_TRUE(X().MovePointer(110, 100));
  ASSERT_TRUE(probe.WaitForLine("enter 10 20", kPatience));
  ASSERT_TRUE(X().Button(1, true));
  EXPECT_TRUE(probe.WaitForLine("down 1 10 20", kPatience));
  EXPECT_TRUE(WaitUntil([&] { return X().Grab(150, 120, 1, 1).Row(0)[0] == kProbePressed; }, kPatience));
  ASSERT_TRUE(X().Button(1, false));
  EXPECT_TRUE(probe.WaitForLine("up 1 10 20", kPatience));
  EXPECT_TRUE(WaitUntil([&] { return X().Grab(150, 120, 1, 1).Row(0)[0] == kProbeNormal; }, kPatience));
  ASSERT_TRUE(X().MovePointer(600, 500));
  EXPECT_TRUE(probe.WaitForLine("leave", kPatience));
  EXPECT_EQ(probe.Lines(), (std::vector<std::string>{"enter 10 20", "down 1 10 20", "up 1 10 20", "leave"}));
  EXPECT_EQ(probe.Stop(), 0);  // SIGTERM: the probe ends normally
}

// Popups come and go between two requests about them; the listing must
// survive the errors the server answers with.
TEST_F(Harness, WindowsThatVanishWhileListedAreNoFailure) {
  ChildProcess& probe = Start("probe", {OMBRIX_REALX_PROBE, "Flicker", "10", "10", "40", "40", "--flicker"});
  ASSERT_TRUE(X().WaitForWindow("Flicker", &probe));
  const int before = X().ErrorsSeen();
  EXPECT_TRUE(WaitUntil(
      [&] {
        for (int i = 0; i < 50; ++i) X().Windows();
        return X().ErrorsSeen() > before;
      },
      kPatience, 0ms));
  EXPECT_TRUE(X().WaitForWindow("Flicker", &probe));
}

TEST_F(Harness, AStopEndsAProgramThatIgnoresTermAndWhatItStarted) {
  ChildProcess& stubborn = Start("stubborn", {OMBRIX_REALX_PROBE, "Stubborn", "10", "10", "40", "40", "--ignore-term"});
  ASSERT_TRUE(X().WaitForWindow("Stubborn", &stubborn));
  const pid_t pid = stubborn.Pid();
  EXPECT_EQ(stubborn.Stop(200ms), 128 + SIGKILL);
  EXPECT_TRUE(Gone(pid));
  ASSERT_TRUE(X().WaitForWindows([](const std::vector<TopWindow>& all) {
    for (const TopWindow& w : all)
      if (w.title == "Stubborn") return false;
    return true;
  }));

  ChildProcess& shell = Start("shell", {"sh", "-c", "sleep 1000 & echo $!; wait"});
  ASSERT_TRUE(WaitUntil([&] { return shell.Pump(), !shell.Lines().empty(); }, kPatience));
  const pid_t grandchild = std::stoi(shell.Lines()[0]);
  EXPECT_FALSE(Gone(grandchild));
  EXPECT_EQ(shell.Stop(), 128 + SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return Gone(grandchild); }, kPatience)) << "sleep " << grandchild << " left running";
}

}  // namespace
}  // namespace realx
