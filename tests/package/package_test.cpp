// Builds the Debian packages of this tree, reads their control data, unpacks
// them into a scratch folder (dpkg -x) and runs programs from that tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestCommand.h"

namespace fs = std::filesystem;

namespace {

using Result = xp::test::CommandResult;

Result Shell(const std::string& cmd) { return xp::test::RunCommand(cmd + " 2>&1"); }
std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A program built against the unpacked tree. In a sanitizer build the
// library brings the sanitizer runtime, which the program was not built with.
std::string Program(const fs::path& exe) { return "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " + Q(exe); }

const std::string kVersion = OMBRIX_PROJECT_VERSION;

struct Expected {
  std::string package;
  std::vector<std::string> depends;  // parts of the Depends field
  std::vector<std::string> files;    // paths below /usr, "LIBDIR/" for the library folder
};

std::vector<Expected> ExpectedPackages() {
  std::vector<Expected> e = {
      // found by dpkg-shlibdeps from the library's own links
      {"libombrixpicture2", {"libc6 (>= ", "libstdc++6", "libpng16-16", "libgif7"}, {"LIBDIR/libOmbrixPicture.so.2"}},
      {"libombrixpicture-dev",
       {"libombrixpicture2 (= " + kVersion + ")"},
       {"include/OmbrixPicture/xpPicture/control/xpPicture.h", "LIBDIR/libOmbrixPicture.so",
        "LIBDIR/pkgconfig/OmbrixPicture.pc", "LIBDIR/cmake/OmbrixPicture/OmbrixPictureConfig.cmake"}},
      {"ombrix", {"libombrixpicture2 (= " + kVersion + ")", "libc6 (>= "}, {"bin/ombrix", "share/man/man1/ombrix.1.gz"}},
  };
  if (OMBRIX_PACKAGE_QT)
    e.push_back({"libombrixpicture-qt2",
                 {"libombrixpicture2 (= " + kVersion + ")", "libqt6widgets6", "libqt6core6"},
                 {"LIBDIR/libOmbrixPictureQt.so.2"}});
  return e;
}

class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("ombrix-package-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    tree_ = root_ / "tree";
    // One CPack at a time on a build tree: it runs the tree's preinstall step.
    cpack_ = Shell("flock " + Q(fs::path(OMBRIX_BINARY_DIR) / "package-test.lock") + " '" + OMBRIX_CPACK +
                   "' --config '" + OMBRIX_BINARY_DIR + "/CPackConfig.cmake' -B " + Q(root_ / "cpack"));
    for (const auto& e : fs::directory_iterator(root_ / "cpack"))
      if (e.path().extension() == ".deb") {
        const std::string name = FirstLine(Shell("dpkg-deb -f " + Q(e.path()) + " Package").out);
        debs_[name] = e.path();
        unpack_ = Shell("dpkg -x " + Q(e.path()) + " " + Q(tree_));
        if (unpack_.code != 0) break;
      }
    // The library folder: below /usr, where the package put libOmbrixPicture.
    for (const auto& e : fs::recursive_directory_iterator(tree_ / "usr"))
      if (e.path().filename() == "libOmbrixPicture.so.2") libdir_ = fs::relative(e.path().parent_path(), tree_ / "usr");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static std::string Field(const std::string& package, const std::string& field) {
    return FirstLine(Shell("dpkg-deb -f " + Q(debs_[package]) + " " + field).out);
  }
  static inline fs::path root_, tree_, libdir_;
  static inline Result cpack_, unpack_;
  static inline std::map<std::string, fs::path> debs_;
};

TEST_F(PackageTest, ControlDataNamesVersionsDependencies) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  ASSERT_EQ(unpack_.code, 0) << unpack_.out;
  const std::string arch = FirstLine(Shell("dpkg --print-architecture").out);
  const std::string licence = ReadFile(fs::path(OMBRIX_SOURCE_DIR) / "LICENSE");
  ASSERT_FALSE(licence.empty());
  const std::vector<Expected> expected = ExpectedPackages();
  EXPECT_EQ(debs_.size(), expected.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.package);
    ASSERT_TRUE(debs_.count(e.package));
    EXPECT_EQ(debs_[e.package].filename(), e.package + "_" + kVersion + "_" + arch + ".deb");
    const auto info = Shell("dpkg-deb -I " + Q(debs_[e.package]));
    ASSERT_EQ(info.code, 0) << info.out;
    EXPECT_NE(info.out.find(" Package: " + e.package + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Version: " + kVersion + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Architecture: " + arch + "\n"), std::string::npos) << info.out;
    const std::string depends = Field(e.package, "Depends");
    for (const std::string& d : e.depends) EXPECT_NE(depends.find(d), std::string::npos) << d << " in " << depends;
    EXPECT_EQ(depends.find(e.package + " "), std::string::npos) << depends;
    EXPECT_EQ(ReadFile(tree_ / "usr/share/doc" / e.package / "copyright"), licence);
    const std::string contents = Shell("dpkg-deb -c " + Q(debs_[e.package])).out;
    for (std::string f : e.files) {
      if (f.rfind("LIBDIR/", 0) == 0) f = (libdir_ / f.substr(7)).string();
      EXPECT_NE(contents.find(" ./usr/" + f), std::string::npos) << f << " in\n" << contents;
    }
  }
  // The shared library's own files are in its package only.
  EXPECT_EQ(Shell("dpkg-deb -c " + Q(debs_["libombrixpicture2"])).out.find("/include/"), std::string::npos);
}

TEST_F(PackageTest, UnpackedToolAndConsumerRun) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  ASSERT_EQ(unpack_.code, 0) << unpack_.out;
  const fs::path usr = tree_ / "usr";
  // The tool finds the library beside it in the tree, not the build's.
  const auto version = Shell(Program(usr / "bin/ombrix") + " --version");
  EXPECT_EQ(version.code, 0) << version.out;
  EXPECT_EQ(version.out, "ombrix " + kVersion + "\n");
  const auto ldd = Shell("ldd " + Q(usr / "bin/ombrix"));
  EXPECT_NE(ldd.out.find("libOmbrixPicture.so.2 => " + usr.string()), std::string::npos) << ldd.out;
  EXPECT_EQ(Shell("gzip -t " + Q(usr / "share/man/man1/ombrix.1.gz")).code, 0);
  // The consumer program, through the packaged CMake package.
  const fs::path build = root_ / "consumer";
  const auto conf = Shell(std::string("'") + OMBRIX_CMAKE + "' -S '" + OMBRIX_SOURCE_DIR + "/tests/install/consumer' -B " +
                          Q(build) + " -DCMAKE_PREFIX_PATH=" + Q(usr) + " -DCMAKE_CXX_COMPILER='" + OMBRIX_CXX + "'");
  ASSERT_EQ(conf.code, 0) << conf.out;
  const auto make = Shell(std::string("'") + OMBRIX_CMAKE + "' --build " + Q(build));
  ASSERT_EQ(make.code, 0) << make.out;
  const auto run = Shell(Program(build / "consumer"));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.rfind("OmbrixPicture " + kVersion + " silent=1\n", 0), 0u) << run.out;
  // The pkg-config file of the tree names the tree.
  const std::string pkgConfig = "PKG_CONFIG_PATH=" + Q(usr / libdir_ / "pkgconfig") + " '" + OMBRIX_PKG_CONFIG + "' ";
  EXPECT_EQ(Shell(pkgConfig + "--modversion OmbrixPicture").out, kVersion + "\n");
  const auto flags = Shell(pkgConfig + "--cflags --libs OmbrixPicture");
  EXPECT_EQ(flags.out.rfind("-I" + (usr / libdir_ / "pkgconfig").string(), 0), 0u) << flags.out;
}

}  // namespace
