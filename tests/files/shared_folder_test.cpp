// Symbolic links in a folder that others may write: another user's link is
// never followed, for reading or writing (else it points our write at a
// file of their choice: a section of the settings store into someone's
// private file), while the user's own links, and links in folders only the
// user writes, keep working.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ScratchFolder.h"
#include "tests/common/TestFiles.h"
#include "xpPicture/platform/os/Files.h"
#include "xpPicture/platform/os/Registry.h"

namespace fs = std::filesystem;
using namespace xp::platform;

using files_test::kOtherUser;

namespace {

class SharedFolderTest : public files_test::ScratchFolderTest {
 protected:
  void SetUp() override {
    ScratchFolderTest::SetUp();
    fs::create_directories(dir_ / "private");
    secret_ = dir_ / "private" / "secret.txt";
    xp::test::Spit(secret_, "secret\n");
  }
  fs::path secret_;
};

}  // namespace

TEST_F(SharedFolderTest, AnotherUsersLinkIsFollowedOnlyWhereOnlyTheUserWrites) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser to give a link to another user";
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a sticky folder all may write", 01777, 0, kOtherUser, false},
      {"another user's link in a folder all may write", 0777, 0, kOtherUser, false},
      {"the user's own link in a sticky folder all may write", 01777, 0, 0, true},
      {"the folder owner's link in a sticky folder all may write", 01777, kOtherUser, kOtherUser, true},
      {"another user's link in a folder only its owner writes", 0755, 0, kOtherUser, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path shared = dir_ / ("shared" + std::to_string(n++));
    fs::create_directories(shared);
    ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
    const fs::path link = shared / "registry.txt";
    fs::create_symlink(secret_, link);
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    xp::test::Spit(secret_, "secret\n");

    std::string read;
    const FileFault r = ReadRegularFile(link.string(), read);
    const FileFault w = WriteRegularFile(link.string(), "written\n");
    setenv("OMBRIX_REGISTRY", link.c_str(), 1);
    const long s = WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "/x");
    unsetenv("OMBRIX_REGISTRY");
    if (c.followed) {
      EXPECT_EQ(r, FileFault::kNone) << c.what;
      EXPECT_EQ(w, FileFault::kNone) << c.what;
      EXPECT_EQ(s, ERROR_SUCCESS) << c.what;
      EXPECT_TRUE(fs::is_symlink(link)) << c.what;  // written through, the link stays
      EXPECT_NE(xp::test::Slurp(secret_), "secret\n") << c.what;
    } else {
      EXPECT_EQ(r, FileFault::kForeignLink) << c.what;
      EXPECT_EQ(w, FileFault::kForeignLink) << c.what;
      EXPECT_NE(s, ERROR_SUCCESS) << c.what;
      EXPECT_NE(RegistryProblem().find("another user's symbolic link"), std::string::npos) << RegistryProblem();
      EXPECT_EQ(xp::test::Slurp(secret_), "secret\n") << c.what;
      EXPECT_TRUE(fs::is_symlink(link)) << c.what;
      EXPECT_EQ(FileFaultError(w), 70) << c.what;  // permission denied
    }
    // nothing was left beside the target or the link
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "private"), fs::directory_iterator()), 1) << c.what;
  }
}
