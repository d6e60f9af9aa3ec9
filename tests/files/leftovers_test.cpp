// What an unfinished write leaves: nothing. A write ended by a signal
// removes its temporary; one left by a process that died otherwise goes
// with the next write of the same target; a full disk is named as such.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ScratchFolder.h"
#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/runtime/Errors.h"

namespace fs = std::filesystem;
using namespace xp::platform;

using files_test::kOtherUser;

namespace {

// The tests plant files in a scratch folder, let a write fail or succeed there, and compare the
// complete list of names with what should remain. Two of them write in a forked child, one because
// the signal ends the process, the other because it changes its mounts; the parent waits and
// judges by the exit status and by what the child left on disk. The children leave through _exit
// or the signal, so they never go on into the test runner they were copied from.
class LeftoversTest : public files_test::ScratchFolderTest {
 protected:
  // The names in `dir`, sorted.
  static std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator gives names in no fixed order, so they are sorted before they are
    // compared with a list.
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

TEST_F(LeftoversTest, AWriteEndedByASignalRemovesItsTemporary) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    const fs::path target = dir_ / "out.bmp";
    // Each round starts from the old content again, which the write must leave alone since it is
    // never committed.
    xp::test::Spit(target, "old");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Called in the child only, so the signal handling of the test process itself stays as it
      // was.
      RemoveTemporariesOnSignals();
      ReplacementFile f;
      // When the signal comes, f is still open and uncommitted. A process ended by a signal runs
      // no destructors, so the removal cannot come from f going out of scope. Exit code 3 marks a
      // failed preparation.
      if (f.Open(target.string()) != FileFault::kNone || f.Write("half of the new") != FileFault::kNone) _exit(3);
      ::raise(sig);
      _exit(4);  // not reached: the signal ends the process as before
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child must die of the very signal it was sent. An ordinary exit, also one with code 3 or
    // 4, fails here, so cleaning up must not turn the signal into a normal end.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": status " << status;
    EXPECT_EQ(Names(dir_), std::vector<std::string>{"out.bmp"}) << sig;
    EXPECT_EQ(xp::test::Slurp(target), "old") << sig;
  }
}

TEST_F(LeftoversTest, TheNextWriteRemovesStaleTemporariesOfItsTargetOnly) {
  // The names show the pattern of a temporary: a dot, the target's name, a dot and six letters or
  // digits. Five characters, a hyphen among them or no leading dot make it someone's ordinary
  // file, which stays.
  struct Planted {
    const char* name;
    std::function<void(const fs::path&)> make;
    bool stays;
  };
  // The descriptor is kept outside the lambda because the lock lasts only while it is open; it is
  // closed after the write has been made.
  int held = -1;
  const Planted planted[] = {
      {".out.bmp.Ab12Cd", [](const fs::path& p) { xp::test::Spit(p, "stale"); }, false},
      {".out.bmp.zZ9yY8", [](const fs::path& p) { xp::test::Spit(p, "stale"); }, false},
      {".out.bmp.Held01",  // a writer still at work holds its lock
       [&held](const fs::path& p) {
         xp::test::Spit(p, "live");
         // flock belongs to the open file, not to the process, so a second open of the same file
         // meets this lock even though the writer runs in the same process.
         held = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
         ::flock(held, LOCK_EX);
       },
       true},
      {".out.bmp.Theirs", [](const fs::path& p) {
         xp::test::Spit(p, "another user's");
         // Only the superuser can give the file away. Otherwise it still belongs to the user
         // running the test and counts as stale, which is why the expected result below depends on
         // the same check.
         if (::geteuid() == 0) ::chown(p.c_str(), kOtherUser, kOtherUser);
       },
       ::geteuid() == 0},
      {".out.bmp.Link12", [](const fs::path& p) { fs::create_symlink(p.parent_path() / "keep.txt", p); }, true},
      {".out.bmp.Fold12", [](const fs::path& p) { fs::create_directory(p); }, true},
      {".other.bmp.Ab12Cd", [](const fs::path& p) { xp::test::Spit(p, "another target's"); }, true},
      {".out.bmp.Ab12C", [](const fs::path& p) { xp::test::Spit(p, "not a temporary name"); }, true},
      {".out.bmp.Ab1-Cd", [](const fs::path& p) { xp::test::Spit(p, "not a temporary name"); }, true},
      {"out.bmp.Ab12Cd", [](const fs::path& p) { xp::test::Spit(p, "not a temporary name"); }, true},
      {"keep.txt", [](const fs::path& p) { xp::test::Spit(p, "kept"); }, true},
  };
  for (const auto& p : planted) p.make(dir_ / p.name);
  // This one write does the cleaning up, so everything must be planted before it and the lock
  // still held while it runs.
  ASSERT_EQ(WriteRegularFile((dir_ / "out.bmp").string(), "new"), FileFault::kNone);
  if (held >= 0) ::close(held);
  // The target itself is expected besides the entries that stay: ten names for the superuser, nine
  // for others, whose ".out.bmp.Theirs" is removed.
  std::vector<std::string> expected{"out.bmp"};
  for (const auto& p : planted)
    if (p.stays) expected.push_back(p.name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(dir_), expected);
  EXPECT_EQ(xp::test::Slurp(dir_ / "out.bmp"), "new");
  // The planted link points at this file, so its content shows that the link was not written
  // through.
  EXPECT_EQ(xp::test::Slurp(dir_ / "keep.txt"), "kept");
}

// On a small file system of its own (a tmpfs in a mount namespace of the
// child's own, so nothing outside sees it): each writer fails saying the
// disk is full, and leaves only what was there.
TEST_F(LeftoversTest, AFullDiskIsNamedAndLeavesNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to mount a small file system";
  const fs::path small = dir_ / "small";
  fs::create_directories(small);
  // The report lies outside the small file system: that mount exists only in the child's
  // namespace, and the parent would find an empty folder there.
  const fs::path report = dir_ / "report.txt";
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The mounts are made private first, as a shared one would pass the new tmpfs on to the
    // parent's namespace. Exit code 3 tells the parent to skip the test, not to fail it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
      _exit(3);
    xp::test::Spit(small / "keep.txt", "kept");
    std::string out;
    // Four times the 64 KiB of the file system, so it cannot fit whatever else is there.
    const std::string big(256 * 1024, 'x');
    const Surface pixels(200, 200, 0x102030);  // 120,054 bytes as BMP
    FileFault f = FileFault::kNone;
    const bool bmp = WriteBmp24(pixels, (small / "a.bmp").string(), &f);
    out += std::string("WriteBmp24 ") + (bmp ? "written" : "refused") + ": " + FileFaultText(f) + "\n";
    out += std::string("WriteRegularFile ") + FileFaultText(WriteRegularFile((small / "b.txt").string(), big)) + "\n";
    // Turns the exception into its number so that it can go into the report; 0 would mean that the
    // save went through.
    const int32_t err = [&] {
      try {
        SavePicture(PictureFromSurface(pixels), (small / "c.bmp").string());
      } catch (const xp::rt::RuntimeError& e) {
        return e.Number();
      }
      return 0;
    }();
    out += "SavePicture error " + std::to_string(err) + "\n";
    // Set in the child, so the parent's environment is unchanged, while the tool started below
    // inherits it and uses the same store.
    setenv("OMBRIX_REGISTRY", (small / "registry.txt").c_str(), 1);
    const long rc = WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "Big", big);
    out += "store " + std::to_string(rc) + ": " + RegistryProblem() + "\n";
    // 100 KiB is more than the disk holds but less than the 128 KiB Linux allows for a single
    // argument, which the 256 KiB string would exceed.
    const auto tool = xp::test::Shell(std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix reg set 'HKCU\\Software\\Ombrix' Big " +
                                      std::string(100 * 1024, 'y'));
    out += "tool " + std::to_string(tool.code) + ": " + tool.out;
    // The rest of the space taken (16 pages of 4 KiB, one of them keep.txt's),
    // a script's shot and saved form have no room.
    xp::test::Spit(small / "filler", std::string(60 * 1024, 'f'));
    for (const char* line : {"shot \"SMALL/a.png\"", "save \"SMALL/a.frm\""}) {
      std::string script = std::string("form 100 100\n") + line + "\n";
      script.replace(script.find("SMALL"), 5, small.string());
      // The script is written outside the full file system; only the file it names lies on it.
      xp::test::Spit(dir_ / "s.txt", script);
      const auto r = xp::test::Shell(std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix script " + (dir_ / "s.txt").string());
      out += "script " + std::to_string(r.code) + ": " + r.out;
    }
    // Listed here because the mount goes away with the child.
    for (const auto& e : fs::directory_iterator(small)) out += "left " + e.path().filename().string() + "\n";
    xp::test::Spit(report, out);
    _exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child that crashed fails at this point, before its exit code is read; only then do 3 (skip)
  // and 0 (report written) have a meaning.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "no mount namespace here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const std::string store = (small / "registry.txt").string();
  const std::string lock = store + ".lock";
  const std::string got = xp::test::Slurp(report);
  EXPECT_NE(got.find("WriteBmp24 refused: no space left on device\n"), std::string::npos) << got;
  EXPECT_NE(got.find("WriteRegularFile no space left on device\n"), std::string::npos) << got;
  EXPECT_NE(got.find("SavePicture error 61\n"), std::string::npos) << got;
  EXPECT_NE(got.find("store 112: cannot write " + store + ": no space left on device\n"), std::string::npos) << got;
  EXPECT_NE(got.find("tool 1: ombrix reg: cannot write " + store + ": no space left on device\n"), std::string::npos)
      << got;
  for (const char* file : {"a.png", "a.frm"})
    EXPECT_NE(got.find("script 2: script error: line 2: cannot write '" + (small / file).string() +
                       "': no space left on device\n"),
              std::string::npos)
        << got;
  // only what was there, and the store's lock
  std::string left;
  // The match includes the line break before "left ", so the name starts 6 characters further on.
  // For "\nleft keep.txt\n" found at 0, the next break is at 14 and the name has 14 - 0 - 6 = 8
  // characters.
  for (size_t at = got.find("\nleft "); at != std::string::npos; at = got.find("\nleft ", at + 1))
    left += got.substr(at + 6, got.find('\n', at + 1) - at - 6) + " ";
  std::vector<std::string> names;
  // Each name was stored with a space after it, so the find always succeeds; a name containing a
  // space would be split in two.
  for (size_t at = 0; at < left.size();) {
    const size_t space = left.find(' ', at);
    names.push_back(left.substr(at, space - at));
    at = space + 1;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "keep.txt", "registry.txt.lock"})) << left;
}
