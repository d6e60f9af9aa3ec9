// The settings store names a library by path, and loading a library runs
// its code: only a file that no one but root or the user could have put
// there is loaded, and never through a store in the working folder.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "tests/common/StoreFixture.h"
#include "xpPicture/platform/runtime/CreateObject.h"

using namespace xp;

namespace {

constexpr const char* kProgId = "OmbrixErrorHandler.ErrorHandler";
constexpr uid_t kOtherUser = 65534;

class UntrustedServerTest : public StoreTest {
 public:
  fs::path Dir() const { return dir_; }
  // A copy of `library` at dir_/folder/name, the folder made with `mode`.
  fs::path Plant(const std::string& folder, mode_t mode, const char* library = OMBRIX_TEST_PLANTED,
                 const std::string& name = "x.so") {
    const fs::path d = dir_ / folder;
    fs::create_directories(d);
    const fs::path file = d / name;
    fs::copy_file(library, file, fs::copy_options::overwrite_existing);
    ::chmod(file.c_str(), 0755);
    ::chmod(d.c_str(), mode);
    return file;
  }

 protected:
  void SetUp() override {
    StoreTest::SetUp();
    mark_ = dir_ / "planted-mark";
    setenv("OMBRIX_TEST_PLANTED_MARK", mark_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("OMBRIX_TEST_PLANTED_MARK");
    StoreTest::TearDown();
  }
  static void Install(const std::string& path) {
    ASSERT_EQ(platform::WriteRegistryString(platform::HKEY_CURRENT_USER, rt::ServerKey(kProgId), "", path), 0);
  }
  fs::path mark_;
};

struct Case {
  const char* what;
  bool needsRoot;  // to give a file to another user
  std::function<std::string(UntrustedServerTest&)> plant;  // the path to register
  const char* why;  // in the line on standard error
};

}  // namespace

TEST_F(UntrustedServerTest, FilesOthersCouldHaveChangedAreNeverLoaded) {
  const Case cases[] = {
      {"a .. part", false,
       [](UntrustedServerTest& t) { return (t.Plant("safe", 0755).parent_path() / ".." / "safe" / "x.so").string(); },
       "not a normalised path"},
      {"a . part", false,
       [](UntrustedServerTest& t) { return (t.Plant("safe", 0755).parent_path() / "." / "x.so").string(); },
       "not a normalised path"},
      {"a double slash", false,
       [](UntrustedServerTest& t) { return t.Plant("safe", 0755).parent_path().string() + "//x.so"; },
       "not a normalised path"},
      {"a world-writable folder", false, [](UntrustedServerTest& t) { return t.Plant("ww", 0777).string(); },
       "can be changed by other users"},
      {"a sticky world-writable folder holding it", false,
       [](UntrustedServerTest& t) { return t.Plant("sticky", 01777).string(); }, "can be changed by other users"},
      {"a group-writable folder", false, [](UntrustedServerTest& t) { return t.Plant("gw", 0775).string(); },
       "can be changed by other users"},
      {"a world-writable folder further up", false,
       [](UntrustedServerTest& t) {
         const fs::path f = t.Plant("up/inner", 0755);
         ::chmod((t.Dir() / "up").c_str(), 0777);
         return f.string();
       },
       "can be changed by other users"},
      {"a group-writable file", false,
       [](UntrustedServerTest& t) {
         const fs::path f = t.Plant("safe", 0755);
         ::chmod(f.c_str(), 0775);
         return f.string();
       },
       "can be changed by other users"},
      {"a link in a safe folder to a file in a world-writable one", false,
       [](UntrustedServerTest& t) {
         const fs::path target = t.Plant("ww", 0777);
         fs::create_directories(t.Dir() / "links");
         fs::create_symlink(target, t.Dir() / "links" / "x.so");
         return (t.Dir() / "links" / "x.so").string();
       },
       "can be changed by other users"},
      {"a file of another user", true,
       [](UntrustedServerTest& t) {
         const fs::path f = t.Plant("safe", 0755);
         EXPECT_EQ(::chown(f.c_str(), kOtherUser, kOtherUser), 0);
         return f.string();
       },
       "belongs to another user"},
      {"a folder of another user", true,
       [](UntrustedServerTest& t) {
         const fs::path f = t.Plant("theirs", 0755);
         EXPECT_EQ(::chown(f.parent_path().c_str(), kOtherUser, kOtherUser), 0);
         return f.string();
       },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    fs::remove_all(dir_ / "up");  // made writable by others above: cleared for the next case
    const std::string path = c.plant(*this);
    Install(path);
    ::testing::internal::CaptureStderr();
    const int32_t err = xp::test::ErrorOf([] { rt::CreateObject(kProgId); });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, rt::errCantCreateObject) << c.what;
    EXPECT_FALSE(fs::exists(mark_)) << c.what;
    EXPECT_NE(said.find("OmbrixPicture: the library " + path + " of the class " + kProgId + " is not loaded: "),
              std::string::npos)
        << c.what << ": " << said;
    EXPECT_NE(said.find(c.why), std::string::npos) << c.what << ": " << said;
  }
}

TEST_F(UntrustedServerTest, ASafeCopyLoadsBelowAStickyFolder) {
  // dir_ lies in the temporary folder (sticky, writable by all): above the
  // library's own folder that is no one else's way in.
  const fs::path lib = Plant("safe", 0755, OMBRIX_TEST_HANDLER_OK, "handler.so");
  fs::create_directories(dir_ / "links");
  fs::create_symlink(lib, dir_ / "links" / "handler.so");
  for (const fs::path& path : {lib, dir_ / "links" / "handler.so"}) {
    Install(path.string());
    EXPECT_EQ(xp::test::ErrorOf([] { rt::CreateObject(kProgId); }), 0) << path;
  }
}

// `env -i` (cron, services): no HOME, no XDG_CONFIG_HOME, no OMBRIX_REGISTRY.
// A store planted in the working folder, or under a relative
// XDG_CONFIG_HOME or HOME, names a library that would be loaded at the
// first error report.
TEST_F(UntrustedServerTest, NoStoreComesFromTheWorkingFolder) {
  const fs::path lib = Plant("planted", 0755);
  const fs::path here = lib.parent_path();
  const std::string store = "[HKEY_CURRENT_USER\\" + rt::ServerKey(kProgId) + "]\n\"\"=sz:\"" + lib.string() + "\"\n";
  for (const char* name : {".ombrix-registry.txt", "registry.txt", "cfg/Ombrix/registry.txt",
                           "home/.config/Ombrix/registry.txt"}) {
    fs::create_directories((here / name).parent_path());
    Spit(here / name, store);
  }
  Spit(here / "s.txt", "form 100 100\nadd xpPicture P 0 0 10 10\nprint P.ColorReplace(1, 2)\nprint \"after\"\n");
  const std::string ombrix = std::string(OMBRIX_BINARY_DIR) + "/bin/ombrix";
  struct Run {
    const char* env;
    const char* args;
    int code;
    const char* says;
  };
  const Run runs[] = {
      {"", "script s.txt", 0, "msgbox Error: Error no.: 5"},
      {"OMBRIX_REGISTRY=registry.txt", "script s.txt", 0, "msgbox Error: Error no.: 5"},
      {"XDG_CONFIG_HOME=cfg", "script s.txt", 0, "msgbox Error: Error no.: 5"},
      {"HOME=home", "script s.txt", 0, "msgbox Error: Error no.: 5"},
      {"", "reg get 'HKCU\\Software\\Ombrix' ErrorLog", 1, "ombrix reg: no settings store: "},
      {"", "reg set 'HKCU\\Software\\Ombrix' ErrorLog x", 1, "ombrix reg: no settings store: "},
  };
  for (const Run& r : runs) {
    const auto got = xp::test::Shell("cd " + xp::test::Quote(here) + " && env -i " + r.env + " " + ombrix + " " + r.args);
    EXPECT_EQ(got.code, r.code) << r.env << " " << r.args << ": " << got.out;
    EXPECT_NE(got.out.find(r.says), std::string::npos) << r.env << " " << r.args << ": " << got.out;
    EXPECT_FALSE(fs::exists(here / "planted-mark")) << r.env << " " << r.args;
  }
  // nothing was written beside the planted stores
  EXPECT_FALSE(fs::exists(here / ".ombrix-registry.txt.lock"));
}
