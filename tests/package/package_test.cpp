// SPDX-License-Identifier: MIT
// Builds the Debian packages of this tree, reads their control data, unpacks
// them into a scratch folder (dpkg -x) and runs programs from that tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/CMakeProject.h"
#include "tests/common/TestCommand.h"
#include "tests/common/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using Result = xp::test::CommandResult;
using xp::test::Consumer;
using xp::test::Quote;
using xp::test::Shell;
using xp::test::Slurp;

std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

const std::string kVersion = OMBRIX_PROJECT_VERSION;

struct Expected {
  std::string package;
  std::vector<std::string> depends;  // parts of the Depends field
  // paths below /usr, "LIBDIR/" for the library folder, "*/" for any folder
  std::vector<std::string> files;
};

std::vector<Expected> ExpectedPackages() {
  std::vector<Expected> e = {
      // found by dpkg-shlibdeps from the library's own links
      {"libombrixpicture2", {"libc6 (>= ", "libstdc++6", "libpng16-16", "libgif7"}, {"LIBDIR/libOmbrixPicture.so.2"}},
      {"libombrixpicture-dev",
       {"libombrixpicture2 (= " + kVersion + ")"},
       {"include/OmbrixPicture/xpPicture/control/xpPicture.h", "LIBDIR/libOmbrixPicture.so",
        "LIBDIR/pkgconfig/OmbrixPicture.pc", "LIBDIR/cmake/OmbrixPicture/OmbrixPictureConfig.cmake",
        "include/OmbrixPicture/xpPicture/widgets/PictureWidget.h"}},
      {"ombrix", {"libombrixpicture2 (= " + kVersion + ")", "libc6 (>= "}, {"bin/ombrix", "share/man/man1/ombrix.1.gz", "share/bash-completion/completions/ombrix"}},
  };
  if (OMBRIX_TOOL_BUILT_IN && OMBRIX_PACKAGE_QT) e[2].files.push_back(OMBRIX_DESKTOP_PROGRAM_PATH);
  if (OMBRIX_PACKAGE_QT) {
    for (const char* f : {"LIBDIR/libOmbrixPictureWidgets.so", "LIBDIR/pkgconfig/OmbrixPictureWidgets.pc",
                          "LIBDIR/cmake/OmbrixPicture/OmbrixPictureWidgetsTargets.cmake"})
      e[1].files.push_back(f);
    e.push_back({"libombrixpicture-qt2",
                 {"libombrixpicture2 (= " + kVersion + ")", "libqt6widgets6", "libqt6core6"},
                 {"LIBDIR/libOmbrixPictureQt.so.2", "LIBDIR/libOmbrixPictureWidgets.so.2",
                  "*/qt6/plugins/designer/libOmbrixPictureDesigner.so"}});
  }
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
    cpack_ = Shell("flock " + Quote(fs::path(OMBRIX_BINARY_DIR) / "package-test.lock") + " '" + OMBRIX_CPACK +
                   "' --config '" + OMBRIX_BINARY_DIR + "/CPackConfig.cmake' -B " + Quote(root_ / "cpack"));
    for (const auto& e : fs::directory_iterator(root_ / "cpack"))
      if (e.path().extension() == ".deb") {
        const std::string name = FirstLine(Shell("dpkg-deb -f " + Quote(e.path()) + " Package").out);
        debs_[name] = e.path();
        unpack_ = Shell("dpkg -x " + Quote(e.path()) + " " + Quote(tree_));
        if (unpack_.code != 0) break;
      }
    // The library folder: below /usr, where the package put libOmbrixPicture.
    for (const auto& e : fs::recursive_directory_iterator(tree_ / "usr"))
      if (e.path().filename() == "libOmbrixPicture.so.2") libdir_ = fs::relative(e.path().parent_path(), tree_ / "usr");
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static std::string Field(const std::string& package, const std::string& field) {
    return FirstLine(Shell("dpkg-deb -f " + Quote(debs_[package]) + " " + field).out);
  }
  static inline fs::path root_, tree_, libdir_;
  static inline Result cpack_, unpack_;
  static inline std::map<std::string, fs::path> debs_;
};

TEST_F(PackageTest, ControlDataNamesVersionsDependencies) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  ASSERT_EQ(unpack_.code, 0) << unpack_.out;
  const std::string arch = FirstLine(Shell("dpkg --print-architecture").out);
  const std::string copyright = Slurp(fs::path(OMBRIX_SOURCE_DIR) / "cmake/copyright");
  ASSERT_FALSE(copyright.empty());
  const std::vector<Expected> expected = ExpectedPackages();
  EXPECT_EQ(debs_.size(), expected.size());
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.package);
    ASSERT_TRUE(debs_.count(e.package));
    EXPECT_EQ(debs_[e.package].filename(), e.package + "_" + kVersion + "_" + arch + ".deb");
    const auto info = Shell("dpkg-deb -I " + Quote(debs_[e.package]));
    ASSERT_EQ(info.code, 0) << info.out;
    EXPECT_NE(info.out.find(" Package: " + e.package + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Version: " + kVersion + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find(" Architecture: " + arch + "\n"), std::string::npos) << info.out;
    const std::string depends = Field(e.package, "Depends");
    for (const std::string& d : e.depends) EXPECT_NE(depends.find(d), std::string::npos) << d << " in " << depends;
    EXPECT_EQ(depends.find(e.package + " "), std::string::npos) << depends;
    EXPECT_EQ(Slurp(tree_ / "usr/share/doc" / e.package / "copyright"), copyright);
    const std::string contents = Shell("dpkg-deb -c " + Quote(debs_[e.package])).out;
    for (std::string f : e.files) {
      if (f.rfind("LIBDIR/", 0) == 0) f = " ./usr/" + (libdir_ / f.substr(7)).string();
      else if (f.rfind("*/", 0) == 0) f = f.substr(1);
      else f = " ./usr/" + f;
      const bool listed = contents.find(f + "\n") != std::string::npos || contents.find(f + " -> ") != std::string::npos;
      EXPECT_TRUE(listed) << f << " in\n" << contents;
    }
  }
  // The shared library's package holds no headers (they are the -dev package's).
  EXPECT_EQ(Shell("dpkg-deb -c " + Quote(debs_["libombrixpicture2"])).out.find("/include/"), std::string::npos);
}

// The packages' copyright file in Debian's machine-readable format carries
// the licence of LICENSE word for word, and the PNG suite's for its files.
TEST(Copyright, MachineReadableWithTheLicenceOfLicense) {
  const std::string copyright = Slurp(fs::path(OMBRIX_SOURCE_DIR) / "cmake/copyright");
  EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0), 0u);
  for (const char* stanza : {"\nFiles: *\nCopyright: the OmbrixPicture developers\nLicense: MIT\n",
                             "\nFiles: tests/fixtures/pngsuite/*\n", "\nLicense: PngSuite\n", "\nLicense: MIT\n "})
    EXPECT_NE(copyright.find(stanza), std::string::npos) << stanza;
  // The permission and the disclaimer, as Debian indents them (" ." for an empty line).
  const std::string licence = Slurp(fs::path(OMBRIX_SOURCE_DIR) / "LICENSE");
  const size_t from = licence.find("Permission"), to = licence.find("SOFTWARE.\n", from);
  ASSERT_NE(to, std::string::npos);
  std::string indented;
  std::istringstream in(licence.substr(from, to + 10 - from));
  for (std::string line; std::getline(in, line);) indented += line.empty() ? " .\n" : " " + line + "\n";
  EXPECT_NE(copyright.find("License: MIT\n" + indented), std::string::npos) << indented;
  const std::string suite = Slurp(fs::path(OMBRIX_PNGSUITE_DIR) / "LICENSE");
  EXPECT_NE(suite.find("Permission to use, copy, modify and distribute these images"), std::string::npos);
  EXPECT_NE(copyright.find(" Permission to use, copy, modify and distribute these images for any\n"), std::string::npos);
}

TEST_F(PackageTest, UnpackedToolAndConsumerRun) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  ASSERT_EQ(unpack_.code, 0) << unpack_.out;
  const fs::path usr = tree_ / "usr";
  // The tool finds the library beside it in the tree, not the build's.
  const auto version = Shell(Consumer(usr / "bin/ombrix") + " --version");
  EXPECT_EQ(version.code, 0) << version.out;
  EXPECT_EQ(version.out, "ombrix " + kVersion + "\n");
  const auto ldd = Shell("ldd " + Quote(usr / "bin/ombrix"));
  if (OMBRIX_TOOL_BUILT_IN) {
    // The library and the C++ runtime are built in, for a quick start; the
    // real-desktop commands run the desktop program, which loads the
    // library beside it in the tree.
    EXPECT_EQ(ldd.out.find("libOmbrixPicture"), std::string::npos) << ldd.out;
    EXPECT_EQ(ldd.out.find("libstdc++"), std::string::npos) << ldd.out;
    if (OMBRIX_PACKAGE_QT) {
      const fs::path desktop = usr / OMBRIX_DESKTOP_PROGRAM_PATH;
      const auto desktopLdd = Shell("ldd " + Quote(desktop));
      EXPECT_NE(desktopLdd.out.find("libOmbrixPicture.so.2 => " + usr.string()), std::string::npos) << desktopLdd.out;
      EXPECT_EQ(Shell(Consumer(desktop) + " --version").out, "ombrix " + kVersion + "\n");
    }
  } else {
    EXPECT_NE(ldd.out.find("libOmbrixPicture.so.2 => " + usr.string()), std::string::npos) << ldd.out;
  }
  EXPECT_EQ(Shell("gzip -t " + Quote(usr / "share/man/man1/ombrix.1.gz")).code, 0);
  // The consumer program, through the packaged CMake package.
  const fs::path build = root_ / "consumer";
  const auto make = xp::test::BuildCMakeProject(OMBRIX_CMAKE, OMBRIX_CXX,
                                                std::string(OMBRIX_SOURCE_DIR) + "/tests/install/consumer", build,
                                                usr.string());
  ASSERT_EQ(make.code, 0) << make.out;
  const auto run = Shell(Consumer(build / "consumer"));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out.rfind("OmbrixPicture " + kVersion + " silent=1\n", 0), 0u) << run.out;
  // The pkg-config file of the tree names the tree.
  const std::string pkgConfig = "PKG_CONFIG_PATH=" + Quote(usr / libdir_ / "pkgconfig") + " '" + OMBRIX_PKG_CONFIG + "' ";
  EXPECT_EQ(Shell(pkgConfig + "--modversion OmbrixPicture").out, kVersion + "\n");
  const auto flags = Shell(pkgConfig + "--cflags --libs OmbrixPicture");
  EXPECT_EQ(flags.out.rfind("-I" + (usr / libdir_ / "pkgconfig").string(), 0), 0u) << flags.out;
  // and its headers there
  const fs::path include = flags.out.substr(2, flags.out.find(' ') - 2);
  EXPECT_TRUE(fs::exists(include / "xpPicture/control/xpPicture.h")) << flags.out;
}

// The examples, built against the unpacked packages as a developer's own
// project would be, and run (the Qt ones on Qt's offscreen platform).
TEST_F(PackageTest, ExamplesBuildAndRunAgainstTheUnpackedTree) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  ASSERT_EQ(unpack_.code, 0) << unpack_.out;
  const fs::path usr = tree_ / "usr";
  const fs::path examples = fs::path(OMBRIX_SOURCE_DIR) / "examples";
  auto build = [&](const std::string& name) {
    const auto r = xp::test::BuildCMakeProject(OMBRIX_CMAKE, OMBRIX_CXX, examples / name, root_ / name, usr.string());
    EXPECT_EQ(r.code, 0) << r.out;
    return r.code == 0;
  };
  // Colours as ImageMagick reads them, the oracle.
  const std::string png = std::string(OMBRIX_PNGSUITE_DIR) + "/basn2c08.png";
  const std::string oracle = Shell("convert '" + png + "' -format '#%[hex:p{0,0}] #%[hex:p{5,7}]' info:").out;
  ASSERT_EQ(oracle.size(), 15u) << oracle;
  if (build("decode_png")) {
    const auto r = Shell(Consumer(root_ / "decode_png/decode_png") + " '" + png + "' 0 0 5 7 32 0");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out, png + ": 32 x 32 pixels\n(0, 0) = " + oracle.substr(0, 7) + "\n(5, 7) = " + oracle.substr(8) +
                         "\n(32, 0) outside\n");
    EXPECT_EQ(Shell(Consumer(root_ / "decode_png/decode_png") + " /nonexistent.png").code, 1);
  }
  if (!OMBRIX_PACKAGE_QT) return;
  // The widgets' library finds the Qt desktop beside it where the loader
  // looks (an installed package); in the unpacked tree it is told where.
  const std::string offscreen = "QT_QPA_PLATFORM=offscreen LD_LIBRARY_PATH=" + Quote(usr / libdir_) + " ";
  if (build("qt_pictures")) {
    const auto r = Shell(offscreen + Consumer(root_ / "qt_pictures/qt_pictures") + " --quit");
    EXPECT_EQ(r.code, 0) << r.out;
    // the 64 x 32 picture in a fixed border of 2 pixels
    EXPECT_NE(r.out.find("qt_pictures: window up, first control 68 x 36\n"), std::string::npos) << r.out;
  }
  if (build("qt_designer")) {
    const auto r = Shell(offscreen + Consumer(root_ / "qt_designer/qt_designer") + " '" + png + "' --quit");
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find("qt_designer: Point at the picture, picture 32 x 32, tooltip \"A control placed in Designer\"\n"),
              std::string::npos)
        << r.out;
  }
}

// lintian finds no error and no warning in any package; what it would warn
// of for a reason is overridden in the package, the reason beside it. Every
// program and shared object of the packages is built hardened: read-only
// relocations bound at start-up, the stack protector, and FORTIFY in the
// library.
TEST_F(PackageTest, LintianFindsNoErrorOrWarningBinariesHardened) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  std::string debs;
  for (const auto& [name, path] : debs_) debs += " " + Quote(path);
  const auto r = Shell("lintian --tag-display-limit 0" + debs);
  EXPECT_NE(r.code, 127) << "lintian is not installed (scripts/packages.txt)";
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  ASSERT_EQ(unpack_.code, 0) << unpack_.out;
  if (!OMBRIX_HARDENED) GTEST_SKIP() << "a build without the hardening flags (sanitizers)";
  int checked = 0;
  for (const auto& e : fs::recursive_directory_iterator(tree_)) {
    if (!e.is_regular_file() || e.is_symlink()) continue;
    if (Slurp(e.path()).substr(0, 4) != "\x7f" "ELF") continue;
    ++checked;
    SCOPED_TRACE(e.path().string());
    const std::string dynamic = Shell("readelf -d " + Quote(e.path())).out;
    EXPECT_NE(dynamic.find("BIND_NOW"), std::string::npos);
    EXPECT_NE(Shell("readelf -lW " + Quote(e.path())).out.find("GNU_RELRO"), std::string::npos);
    const std::string symbols = Shell("readelf --dyn-syms -W " + Quote(e.path())).out;
    EXPECT_NE(symbols.find("__stack_chk_fail"), std::string::npos);
    if (OMBRIX_FORTIFIED && e.path().filename() == "libOmbrixPicture.so." + kVersion) {
      EXPECT_NE(symbols.find("_chk@"), std::string::npos) << "no FORTIFY function";
    }
  }
  EXPECT_GE(checked, 7);  // the library, two modules, the tool, the Qt backend, the widgets, the plugin
}

// Each package installed by dpkg into a root of its own (the machine's
// package list copied in, so that dpkg checks the dependencies): all four
// together, then each with only what its Depends field names of ours, and
// alone without them, which dpkg must refuse. In each root every binary
// finds its libraries there, and each package's files do their work.
TEST_F(PackageTest, EachPackageInstallsInACleanRootWithItsDependencies) {
  ASSERT_EQ(cpack_.code, 0) << cpack_.out;
  // The maintainer scripts run outside the root; their ldconfig is a stub.
  const fs::path stub = root_ / "stub";
  fs::create_directories(stub);
  xp::test::Spit(stub / "ldconfig", "#!/bin/sh\nexit 0\n");
  fs::permissions(stub / "ldconfig", fs::perms::owner_all);
  auto install = [&](const fs::path& root, const std::vector<std::string>& packages) {
    fs::remove_all(root);
    fs::create_directories(root / "var/lib/dpkg/info");
    fs::create_directories(root / "var/lib/dpkg/updates");
    fs::copy_file("/var/lib/dpkg/status", root / "var/lib/dpkg/status");
    xp::test::Spit(root / "var/lib/dpkg/available", "");
    std::string debs;
    for (const std::string& p : packages) debs += " " + Quote(debs_[p]);
    Result r = Shell("PATH=" + Quote(stub) + ":\"$PATH\" dpkg --root=" + Quote(root) +
                     " --force-not-root --force-script-chrootless --log=/dev/null -i" + debs);
    // without the lists of the machine's files, which the root has no need of
    std::istringstream in(r.out);
    r.out.clear();
    for (std::string line; std::getline(in, line);)
      if (line.find("files list file") == std::string::npos) r.out += line + "\n";
    return r;
  };
  // Our packages that `package` names in Depends, and theirs.
  std::function<void(const std::string&, std::set<std::string>&)> closure = [&](const std::string& p,
                                                                                 std::set<std::string>& out) {
    if (!out.insert(p).second) return;
    const std::string depends = Field(p, "Depends");
    for (const auto& [other, path] : debs_)
      if (other != p && (depends.find(other + " (") != std::string::npos)) closure(other, out);
  };
  // What the files of each package must do in a root that holds it.
  const std::string lib = libdir_.string();
  auto works = [&](const fs::path& root, const std::set<std::string>& have) {
    const fs::path usr = root / "usr";
    // every binary finds our libraries in the root and the others on the machine
    for (const auto& e : fs::recursive_directory_iterator(usr)) {
      if (!e.is_regular_file() || e.is_symlink() || Slurp(e.path()).substr(0, 4) != "\x7f" "ELF") continue;
      const auto deps = Shell("env -u LD_LIBRARY_PATH ldd " + Quote(e.path()));
      EXPECT_EQ(deps.out.find("not found"), std::string::npos) << e.path() << "\n" << deps.out;
      for (size_t at = deps.out.find("libOmbrixPicture"); at != std::string::npos;
           at = deps.out.find("libOmbrixPicture", at + 1)) {
        const size_t arrow = deps.out.find(" => ", at), end = deps.out.find('\n', at);
        if (arrow < end) {
          EXPECT_EQ(deps.out.substr(arrow + 4, usr.string().size()), usr.string()) << deps.out;
        }
      }
    }
    if (have.count("ombrix")) {
      const auto version = Shell("env -u LD_LIBRARY_PATH " + Quote(usr / "bin/ombrix") + " --version");
      EXPECT_EQ(version.out, "ombrix " + kVersion + "\n");
      EXPECT_TRUE(fs::exists(usr / "share/bash-completion/completions/ombrix"));
    }
    if (have.count("libombrixpicture2")) {
      EXPECT_TRUE(fs::exists(usr / lib / "ombrixpicture2/libOmbrixPictureMedia.so"));
      EXPECT_TRUE(fs::exists(usr / lib / "ombrixpicture2/libOmbrixPictureFonts.so"));
    }
    if (have.count("libombrixpicture-dev")) {
      // the CMake package, with the widgets, resolves in the root
      const fs::path build = root / "widgets-consumer";
      const auto configure = Shell("'" + std::string(OMBRIX_CMAKE) + "' -S '" + OMBRIX_SOURCE_DIR +
                                   "/tests/install/widgets-consumer' -B " + Quote(build) +
                                   " -DCMAKE_PREFIX_PATH=" + Quote(usr) + " -DCMAKE_CXX_COMPILER='" + OMBRIX_CXX + "'");
      EXPECT_EQ(configure.code, 0) << configure.out;
      const std::string pkgConfig = "PKG_CONFIG_PATH=" + Quote(usr / lib / "pkgconfig") + " '" + OMBRIX_PKG_CONFIG + "' ";
      EXPECT_EQ(Shell(pkgConfig + "--exists OmbrixPictureWidgets OmbrixPicture").code, 0);
    }
    for (const std::string& p : have) {
      EXPECT_TRUE(fs::exists(usr / "share/doc" / p / "copyright")) << p;
      EXPECT_TRUE(fs::exists(usr / "share/doc" / p / "changelog.gz")) << p;
    }
  };
  std::vector<std::string> all;
  for (const auto& [name, path] : debs_) all.push_back(name);
  {
    SCOPED_TRACE("all");
    const auto r = install(root_ / "root-all", all);
    ASSERT_EQ(r.code, 0) << r.out;
    works(root_ / "root-all", std::set<std::string>(all.begin(), all.end()));
  }
  for (const std::string& p : all) {
    SCOPED_TRACE(p);
    std::set<std::string> with;
    closure(p, with);
    const fs::path root = root_ / ("root-" + p);
    const auto r = install(root, std::vector<std::string>(with.begin(), with.end()));
    ASSERT_EQ(r.code, 0) << r.out;
    works(root, with);
    fs::remove_all(root);
    if (with.size() > 1) {
      const auto alone = install(root, {p});
      EXPECT_NE(alone.code, 0) << alone.out;
      EXPECT_NE(alone.out.find("dependency problems"), std::string::npos) << alone.out;
      fs::remove_all(root);
    }
  }
  // -dev needs the widgets' library for its widgets part
  std::set<std::string> dev;
  closure("libombrixpicture-dev", dev);
  if (OMBRIX_PACKAGE_QT) {
    EXPECT_TRUE(dev.count("libombrixpicture-qt2"));
  }
}

}  // namespace
