// Every writer of a file only replaces a regular file: a folder, FIFO,
// socket or device stays as it is and nothing is written; a symbolic link
// is written through to its regular file and stays a link; a link to
// nothing is refused; a replaced file keeps its permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <set>

#include "Nodes.h"
#include "tests/common/ErrorOf.h"
#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"
#include "tests/common/TestList.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/ImageFile.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"
#include "xpPicture/util/SpEv.h"

namespace fs = std::filesystem;
using namespace xp;
using namespace xp::platform;
using namespace files_test;

namespace {

// One way of writing a file, with a name for the failure trace. `write` folds each API's own
// report of success (a bool, a return code, an error number, a message box, an exit code) into one
// bool, so the tests below can put every writer through the same checks.
struct Writer {
  const char* name;
  // True when the writer reports that it wrote.
  std::function<bool(const std::string& path)> write;
};

// Gives each test an empty folder, a settings store of its own inside it, a known umask and a
// shown form for the writers that need one. The umask and the environment belong to the whole
// process, so a test that changes them must put them back.
class Writers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-writers-");
    store_ = (dir_ / "registry.txt").string();
    setenv("OMBRIX_REGISTRY", store_.c_str(), 1);
    // The SpEv writers are judged by the message boxes they raise, so each test starts with the
    // silent switch off.
    SilentSwitch() = False;
    // With mask 022 a file created with 0666 ends up 0644, the mode the last test expects of a new
    // file, whatever mask the test run was started with.
    oldMask_ = ::umask(022);
    xp::platform::headless::ResetDesktop();
    form_ = std::make_shared<Form>("Form1");
    form_->SetClientPixels(8, 6);
    form_->Show();
  }
  void TearDown() override {
    form_->Hide();
    form_.reset();
    ::umask(oldMask_);
    setenv("OMBRIX_REGISTRY", store_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // Builds the list anew at each call. Some of the lambdas hold `this` to reach form_ and store_,
  // so the list must not outlive the fixture.
  std::vector<Writer> AllWriters() {
    // Turns a call without a usable result into a bool: the boxes raised while f runs are
    // captured, and none means success. The lambdas below copy `boxed`, since it is gone once this
    // method returns.
    auto boxed = [](const std::function<void()>& f) {
      MessageBoxCapture boxes;
      f();
      return boxes.Boxes().empty();
    };
    return {
        {"WriteFileAtomically flushed",
         [](const std::string& p) {
           const uint8_t b[] = {'n', 'e', 'w'};
           return WriteFileAtomically(p, b, Flush::kToDisk);
         }},
        {"WriteFileAtomically renamed only",
         [](const std::string& p) {
           const uint8_t b[] = {'n', 'e', 'w'};
           return WriteFileAtomically(p, b, Flush::kRenameOnly);
         }},
        {"WriteBmp24", [](const std::string& p) { return WriteBmp24(Surface(2, 2, 0x102030), p); }},
        {"WritePng", [](const std::string& p) { return WritePng(Surface(2, 2, 0x102030), p); }},
        {"SpEv.TextSave", [boxed](const std::string& p) { return boxed([&] { SpEv().TextSave(p, "new"); }); }},
        {"SpEv.ListSave",
         [boxed](const std::string& p) {
           auto list = std::make_shared<xp::test::TestList>(std::vector<std::string>{"new"});
           return boxed([&] { SpEv().ListSave(rt::Variant(rt::ObjectRef(list)), p); });
         }},
        {"SavePicture",
         [](const std::string& p) {
           return xp::test::ErrorOf([&] { SavePicture(PictureFromSurface(Surface(2, 2, 0)), p); }) == 0;
         }},
        {"SaveForm", [this](const std::string& p) { return SaveForm(*form_, p); }},
        {"SaveScreenshot", [this](const std::string& p) { return SaveScreenshot(form_->hWnd(), p); }},
        {"settings store",
         [this](const std::string& p) {
           // The store finds its file through this variable, so it points at p for one write only.
           // It is put back before returning, or later writers would work with a store at p.
           setenv("OMBRIX_REGISTRY", p.c_str(), 1);
           const long rc = WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "new");
           setenv("OMBRIX_REGISTRY", store_.c_str(), 1);
           return rc == ERROR_SUCCESS;
         }},
        {"ombrix decode",
         [](const std::string& p) {
           // Runs the built program through the shell. The `--` ends its options, so p is taken as
           // the output path, and the timeout turns a hang, such as opening a FIFO that has no
           // reader, into a non-zero exit code and so a failed write.
           const auto r = xp::test::RunCommand("timeout 120 '" OMBRIX_BINARY_DIR "/bin/ombrix' decode '" OMBRIX_PNGSUITE_DIR
                                               "/basn0g08.png' -- '" + p + "' 2>/dev/null");
           return r.code == 0;
         }},
    };
  }

  // The names in the folder, but the lock files of the store.
  std::set<std::string> Names() const {
    // A write to the store may leave a lock file beside its target. Counting it would make the
    // before and after sets differ although the target itself was left alone.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      if (!n.ends_with(".lock")) names.insert(n);
    }
    return names;
  }

  fs::path dir_;
  std::string store_;
  mode_t oldMask_ = 0;
  FormRef form_;
};

// Tries every writer on every kind of node that is not a regular file. Each pair gets a target
// name of its own through n, so nothing left by one pair can affect the next.
TEST_F(Writers, OnlyARegularFileIsReplaced) {
  int n = 0;
  for (const Node node : {Node::kFolder, Node::kFifo, Node::kSocket, Node::kNullDevice, Node::kLinkToFifo}) {
    for (const Writer& w : AllWriters()) {
      SCOPED_TRACE(std::string(w.name) + " onto a " + NodeName(node));
      const fs::path target = dir_ / ("t" + std::to_string(n++));
      if (!MakeNode(node, target)) {
        ASSERT_EQ(node, Node::kNullDevice);  // only the superuser makes devices
        continue;
      }
      const mode_t kind = KindAt(target);
      // Taken after MakeNode, so the node itself, and the FIFO that a link points to, already
      // belong to the expected names.
      const std::set<std::string> before = Names();
      EXPECT_FALSE(w.write(target.string()));
      EXPECT_EQ(KindAt(target), kind);
      // The link staying a link is not enough: the FIFO behind it, at the target's name plus
      // ".fifo", must not have been swapped for a regular file either.
      if (node == Node::kLinkToFifo) {
        EXPECT_EQ(KindAt(target.string() + ".fifo"), static_cast<mode_t>(S_IFIFO));
      }
      EXPECT_EQ(Names(), before);  // no temporary file left, nothing new
    }
  }
}

TEST_F(Writers, ALinkIsWrittenThroughAndALinkToNothingIsRefused) {
  int n = 0;
  for (const Writer& w : AllWriters()) {
    SCOPED_TRACE(w.name);
    const fs::path real = dir_ / ("real" + std::to_string(n));
    const fs::path link = dir_ / ("link" + std::to_string(n));
    const fs::path gone = dir_ / ("gone" + std::to_string(n));
    const fs::path dangling = dir_ / ("dangling" + std::to_string(n++));
    xp::test::Spit(real, "old");
    // Mode 0640 differs from the 0644 that a new file gets under the fixture's umask, so a
    // replacement that lost the old permissions would show.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, link);
    fs::create_symlink(gone, dangling);

    EXPECT_TRUE(w.write(link.string()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), real);
    // The writers produce different contents (text, pictures, forms), so the test asks only that
    // the old text is gone and something took its place.
    const std::string now = xp::test::Slurp(real);
    EXPECT_FALSE(now.empty());
    EXPECT_NE(now, "old");
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    const std::set<std::string> before = Names();
    EXPECT_FALSE(w.write(dangling.string()));
    EXPECT_TRUE(fs::is_symlink(dangling));
    // `gone` was never created. It would exist now if the writer had created a file through the
    // dangling link.
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ(Names(), before);
  }
}

TEST_F(Writers, ANewFileTakesTheUmaskAndAReplacedOneKeepsItsMode) {
  int n = 0;
  for (const Writer& w : AllWriters()) {
    SCOPED_TRACE(w.name);
    const fs::path fresh = dir_ / ("new" + std::to_string(n));
    const fs::path old = dir_ / ("old" + std::to_string(n++));
    ASSERT_TRUE(w.write(fresh.string()));
    EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The old file is made 0600, narrower than the 0644 just checked for a new file, so the two
    // rules cannot be mistaken for each other.
    xp::test::Spit(old, "old");
    fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(w.write(old.string()));
    EXPECT_NE(xp::test::Slurp(old), "old");
    EXPECT_EQ(fs::status(old).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace
