// Writers of the settings store: every write kept or plainly refused, never
// one written without the lock; a large store read once, in memory in
// proportion to its size.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "tests/common/StoreFixture.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/os/MessageBox.h"

using namespace xp;
using namespace xp::platform;

namespace {

constexpr uid_t kOtherUser = 65534;

class StoreWritersTest : public StoreTest {
 public:
  fs::path Lock() const { return store_.string() + ".lock"; }
  fs::path Dir() const { return dir_; }

 protected:
  // The tool as an ordinary user: the superuser would open any lock file.
  std::string AsUser() const {
    return ::geteuid() == 0 ? "setpriv --reuid=" + std::to_string(kOtherUser) + " --regid=" +
                                  std::to_string(kOtherUser) + " --clear-groups "
                            : "";
  }
  static std::string Tool() { return std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix"; }
  // Bytes this process has read so far.
  static uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t v = 0;
    while (io >> key >> v)
      if (key == "rchar:") return v;
    return 0;
  }
};

std::string Get(const std::string& sub, const std::string& name) {
  return basError::ReadRegistryValue(HKEY_CURRENT_USER, sub, name);
}

}  // namespace

// A lock that this writer cannot have: the write fails with status 2 after
// a bounded wait, saying why, and the store keeps what it held.
TEST_F(StoreWritersTest, ALockThatCannotBeTakenWritesNothing) {
  struct Case {
    const char* what;
    bool needsRoot;
    std::function<int(StoreWritersTest&)> setUp;  // returns a descriptor to close afterwards, or -1
    const char* says;
  };
  const Case cases[] = {
      {"held by another process", false,
       [](StoreWritersTest& t) {
         const int fd = ::open(t.Lock().c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
         EXPECT_EQ(::flock(fd, LOCK_EX), 0);
         return fd;
       },
       "stays locked by another process (waited 5 s for "},
      {"another user's lock file", true,
       [](StoreWritersTest& t) {
         Spit(t.Lock(), "");
         EXPECT_EQ(::chown(t.Lock().c_str(), kOtherUser, kOtherUser), 0);
         return -1;
       },
       "belongs to another user"},
      {"a link in place of the lock file", false,
       [](StoreWritersTest& t) {
         fs::create_symlink(t.Dir() / "elsewhere", t.Lock());
         return -1;
       },
       "cannot open the lock file"},
      {"a folder in place of the lock file", false,
       [](StoreWritersTest& t) {
         fs::create_directory(t.Lock());
         return -1;
       },
       "cannot open the lock file"},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    std::error_code ec;
    fs::remove_all(Lock(), ec);
    ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "/kept"), ERROR_SUCCESS);
    const std::string before = Slurp(store_);
    fs::remove_all(Lock(), ec);
    const int fd = c.setUp(*this);
    // A writer that waited forever is ended here, and counts as failing.
    const auto r = xp::test::Shell("timeout 60 " + Tool() + " reg set 'HKCU\\Software\\Ombrix' ErrorLog /new");
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(r.code, 2) << c.what << ": " << r.out;
    EXPECT_NE(r.out.find("ombrix reg: "), std::string::npos) << c.what << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.what << ": " << r.out;
    EXPECT_EQ(Slurp(store_), before) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "elsewhere")) << c.what;
  }
}

// 100 writers at once, each its own process and value: all 100 remain,
// also when the lock file may only be read (flock needs no more).
TEST_F(StoreWritersTest, ParallelWritersKeepEveryValue) {
  struct Case {
    const char* what;
    mode_t lockMode;  // 0: no lock file yet
  };
  const Case cases[] = {{"no lock file yet", 0}, {"a lock file of mode 444", 0444}};
  constexpr int kWriters = 100;
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(store_, ec);
    fs::remove(Lock(), ec);
    if (c.lockMode) {
      Spit(Lock(), "");
      ::chmod(Lock().c_str(), c.lockMode);
    }
    if (::geteuid() == 0) {
      for (const fs::path& p : {dir_, Lock()}) {
        if (fs::exists(p)) {
          EXPECT_EQ(::chown(p.c_str(), kOtherUser, kOtherUser), 0);
        }
      }
    }
    const std::string cmd = "cd " + xp::test::Quote(dir_) + " && rm -f failed && for i in $(seq " +
                            std::to_string(kWriters) + "); do (" + AsUser() + Tool() +
                            " reg set 'HKCU\\Software\\Ombrix\\Many' V$i $i || echo $i >> failed) & done; wait; "
                            "if [ -f failed ]; then cat failed; fi";
    const auto r = xp::test::Shell(cmd);
    EXPECT_EQ(r.out, "") << c.what;
    int kept = 0;
    for (int i = 1; i <= kWriters; ++i) kept += Get("Software\\Ombrix\\Many", "V" + std::to_string(i)) == std::to_string(i);
    EXPECT_EQ(kept, kWriters) << c.what;
  }
}

// A key whose name is long, with many values: each line of it costs its
// own bytes, not a copy of the key's name. The tool runs with far less
// address space than a copy per line would take (64 Ki lines of a 64 KiB
// name: 4 GiB), and one write reads the store once.
TEST_F(StoreWritersTest, ALargeStoreLoadsInProportionToItsSize) {
  const std::string key = "Software\\" + std::string(64 * 1024, 'K');
  std::string text = "[HKEY_CURRENT_USER\\" + key + "]\n";
  constexpr int kLines = 64 * 1024;
  for (int i = 0; i < kLines; ++i) text += "\"v" + std::to_string(i) + "\"=dword:00000001\n";
  Spit(store_, text);
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "ASAN_OPTIONS=detect_leaks=0:malloc_limit_mb=1024:allocator_may_return_null=0 ";
#else
  const std::string limit = "ulimit -v 1048576 && ";
#endif
  const auto r = xp::test::Shell(limit + Tool() + " reg set 'HKCU\\Software\\Ombrix' New 7 --type dword");
  EXPECT_EQ(r.code, 0) << r.out.substr(0, 2000);
  EXPECT_EQ(Get("Software\\Ombrix", "New"), "7");
  EXPECT_EQ(Get(key, "v0"), "1");
  EXPECT_EQ(Get(key, "v" + std::to_string(kLines - 1)), "1");

  // Bytes read per call: the store once (a call that reads a value used to
  // read it two or three times). Each case starts from a file rewritten
  // since the last read.
  struct Call {
    const char* what;
    std::function<void()> run;
  };
  platform::MessageBoxCapture boxes;
  const Call calls[] = {
      {"WriteRegistryString", [] { WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "Other", "x"); }},
      {"ReadRegistryValue", [] { Get("Software\\Ombrix", "New"); }},
      {"ErrorHandler", [] { basError::ErrorHandler(5, "x", "P", 0, "Modul", "m"); }},
  };
  for (const Call& c : calls) {
    const std::string now = Slurp(store_);
    fs::remove(store_);
    Spit(store_, now);
    const uint64_t before = BytesRead();
    c.run();
    const uint64_t read = BytesRead() - before;
    EXPECT_GE(read, now.size()) << c.what;
    EXPECT_LT(read, 2 * now.size()) << c.what;
  }
}
