// SPDX-License-Identifier: MIT
// Installs the build into a fresh prefix and builds programs against it,
// once through the CMake package and once through pkg-config.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tests/common/CMakeProject.h"
#include "tests/common/TestCommand.h"

namespace fs = std::filesystem;

namespace {

using Result = xp::test::CommandResult;
using xp::test::Consumer;
using xp::test::Quote;
using xp::test::Shell;

// Both consumer programs must print exactly this text. The first line comes from the consumer's
// own printf and ends in a plain newline, while the message from BuildErrorMessage separates its
// parts with \r\n. The version 2.8.0 stands in both parts, so a new version has to be entered
// twice here.
const char* kExpected =
    "OmbrixPicture 2.8.0 silent=1\n"
    "Error no.: 53\r\nError description: File not found\r\nProject: OmbrixPicture\r\n"
    "Module: Benutzersteuerelement xpPicture\r\nLine/Procedure: 0/LoadPNG\r\nVersion: 2.8.0\n";

// The install runs once for the whole suite and the tests share its prefix, so a test that moves
// installed files has to put them back. SetUpTestSuite only stores the result of the install; each
// test asserts install_.code first, which stops it early and shows the install's output.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test runs at the same time apart. The folder is removed first because
    // an earlier process with the same id may have left one behind.
    root_ = fs::temp_directory_path() / ("ombrix-install-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    prefix_ = root_ / "prefix";
    // The --prefix option overrides the prefix the build was configured with, so nothing is
    // written outside root_ by way of that setting.
    install_ = Shell(std::string("'") + OMBRIX_CMAKE + "' --install '" + OMBRIX_BINARY_DIR + "' --prefix " + Quote(prefix_));
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  // Searches the whole prefix by file name, so the tests need not know what the library folder is
  // called on this system. The result is an empty path when nothing matches, which callers check
  // with empty() before they use parent_path().
  static fs::path Find(const std::string& name) {
    for (const auto& e : fs::recursive_directory_iterator(prefix_))
      if (e.path().filename() == name) return e.path();
    return {};
  }
  // Configures and builds a consumer folder of tests/install against the prefix.
  static Result BuildWithCMake(const std::string& folder) {
    // The consumer is built in root_ / folder, which is where the tests then look for the program,
    // for instance root_ / "consumer/consumer".
    return xp::test::BuildCMakeProject(OMBRIX_CMAKE, OMBRIX_CXX,
                                       std::string(OMBRIX_SOURCE_DIR) + "/tests/install/" + folder, root_ / folder,
                                       prefix_.string());
  }
  // Compiles one source file of tests/install with the flags of a .pc file.
  static Result BuildWithPkgConfig(const std::string& module, const std::string& source, const fs::path& exe) {
    // The .pc file is looked up first because its folder becomes the search path for every
    // pkg-config call below.
    const fs::path pc = Find(module + ".pc");
    // The code -1 marks a failure found by this helper itself; failures of a command are returned
    // with that command's own code and output.
    if (pc.empty()) return {-1, module + ".pc is not installed"};
    // pkg-config searches this folder before its default ones, so the freshly installed module
    // wins over a copy on the system.
    const std::string env = "PKG_CONFIG_PATH=" + Quote(pc.parent_path()) + " ";
    const auto flags = Shell(env + "'" + OMBRIX_PKG_CONFIG + "' --cflags --libs " + module);
    if (flags.code != 0) return flags;
    // the flags point into the prefix the files were installed to
    if (flags.out.find(prefix_.string()) == std::string::npos) return {-1, "flags outside the prefix: " + flags.out};
    // The library folder is needed on its own for the run path, since --libs gives flags for the
    // linker and not for the loader.
    const auto libdir = Shell(env + "'" + OMBRIX_PKG_CONFIG + "' --variable=libdir " + module);
    if (libdir.code != 0) return libdir;
    // The output ends in a newline, which would otherwise land inside the quoted run path and
    // split the shell command.
    const std::string lib = libdir.out.substr(0, libdir.out.find('\n'));
    // The shell expands the flags through $(...) without quotes so that they split into separate
    // arguments. They follow the source file because the linker takes libraries in order. The run
    // path lets the program start without LD_LIBRARY_PATH, and -fPIC is there for Qt builds that
    // demand position independent code.
    const std::string compile = std::string("'") + OMBRIX_CXX + "' -fPIC '" + OMBRIX_SOURCE_DIR + "/tests/install/" +
                                source + "' -o " + Quote(exe) + " $(" + env + "'" + OMBRIX_PKG_CONFIG + "' --cflags --libs " +
                                module + ") -Wl,-rpath,'" + lib + "'";
    Result cc = Shell(compile);
    // The command goes in front of the compiler's output, so a failed assertion shows what was
    // run.
    cc.out = compile + "\n" + cc.out;
    return cc;
  }
  static inline fs::path root_, prefix_;
  static inline Result install_;
};

}  // namespace

TEST_F(InstallTest, InstallsHeadersLibraryPackageAndTool) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  EXPECT_TRUE(fs::exists(prefix_ / "include/OmbrixPicture/xpPicture/errors/Error.h"));
  EXPECT_TRUE(fs::exists(prefix_ / "include/OmbrixPicture/xpPicture/platform/runtime/Variant.h"));
  // only the public headers and what they include: no implementation's
  // header, no empty folder
  for (const char* internal : {"png/inflate_tables.h", "png/buffers.h", "control/PropertyRows.h",
                               "platform/headless/HeadlessDesktop.h", "platform/modules/media/MediaModule.h"})
    EXPECT_FALSE(fs::exists(prefix_ / "include/OmbrixPicture/xpPicture" / internal)) << internal;
  for (const auto& e : fs::recursive_directory_iterator(prefix_ / "include"))
    EXPECT_FALSE(e.is_directory() && fs::is_empty(e.path())) << e.path();
  // the installed headers are all that the installed headers need
  std::string unit;
  for (const auto& e : fs::recursive_directory_iterator(prefix_ / "include/OmbrixPicture"))
    if (e.path().extension() == ".h" && e.path().string().find("/widgets/") == std::string::npos)
      unit += "#include \"" + e.path().string() + "\"\n";
  const fs::path source = root_ / "all-headers.cpp";
  std::ofstream(source) << unit;
  const auto cc = Shell(std::string("'") + OMBRIX_CXX + "' -std=c++20 -fsyntax-only -I " +
                        Quote(prefix_ / "include/OmbrixPicture") + " " + Quote(source));
  EXPECT_EQ(cc.code, 0) << unit << cc.out;
  EXPECT_FALSE(Find("libOmbrixPicture.so").empty());
  EXPECT_FALSE(Find("OmbrixPictureConfig.cmake").empty());
  EXPECT_FALSE(Find("OmbrixPictureConfigVersion.cmake").empty());
  EXPECT_FALSE(Find("OmbrixPicture.pc").empty());
  // the installed tool finds the installed library
  const auto r = Shell(Quote(prefix_ / "bin/ombrix") + " reg get 'HKCU\\Software\\OmbrixInstallTest' Nothing");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("no such key"), std::string::npos) << r.out;
}

// A header that moved is still found at the path it had (compat/ of the
// sources lists them): its forwarding header is installed and names an
// installed header it moved to, and a file including every old path compiles.
TEST_F(InstallTest, HeadersThatMovedStillCompileAtTheirOldPaths) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const fs::path compat = fs::path(OMBRIX_SOURCE_DIR) / "compat";
  const fs::path include = prefix_ / "include/OmbrixPicture";
  std::string all;
  for (const auto& e : fs::recursive_directory_iterator(compat)) {
    if (e.path().extension() != ".h") continue;
    const std::string old = fs::relative(e.path(), compat).string();
    SCOPED_TRACE(old);
    std::ifstream in(e.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto at = text.find("#include \"");
    ASSERT_NE(at, std::string::npos);
    const std::string moved = text.substr(at + 10, text.find('"', at + 10) - at - 10);
    EXPECT_NE(moved, old);
    // -dev holds only the public headers: an old path is installed exactly
    // when the header it forwards to is
    EXPECT_EQ(fs::exists(include / old), fs::exists(include / moved)) << moved;
    if (fs::exists(include / old)) all += "#include \"" + old + "\"\n";
  }
  // the forms and pictures the examples include by their old paths among them
  for (const char* old : {"xpPicture/platform/Framework.h", "xpPicture/platform/Picture.h"})
    EXPECT_NE(all.find(old), std::string::npos) << old;
  const fs::path source = root_ / "old-paths.cpp";
  std::ofstream(source) << all;
  const auto cc =
      Shell(std::string("'") + OMBRIX_CXX + "' -std=c++20 -fsyntax-only -I" + Quote(include) + " " + Quote(source));
  EXPECT_EQ(cc.code, 0) << cc.out;
}

TEST_F(InstallTest, ConsumerThroughFindPackage) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const auto make = BuildWithCMake("consumer");
  ASSERT_EQ(make.code, 0) << make.out;
  const auto run = Shell(Consumer(root_ / "consumer/consumer"));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, kExpected);
}

TEST_F(InstallTest, ConsumerThroughPkgConfig) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const fs::path exe = root_ / "pc-consumer";
  const auto cc = BuildWithPkgConfig("OmbrixPicture", "consumer/main.cpp", exe);
  ASSERT_EQ(cc.code, 0) << cc.out;
  const auto run = Shell(Consumer(exe));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, kExpected);
}

// Every program and library, in the build tree and installed, finds its
// libraries only in named folders: an empty or relative run path entry
// would make the loader search the folder the program was started in.
TEST_F(InstallTest, NoRunPathSearchesTheWorkingFolder) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  int checked = 0;
  for (const fs::path& tree : {fs::path(OMBRIX_BINARY_DIR) / "bin", fs::path(OMBRIX_BINARY_DIR) / "lib", prefix_}) {
    for (const auto& e : fs::recursive_directory_iterator(tree)) {
      if (!e.is_regular_file() || e.is_symlink()) continue;
      char magic[4] = {};
      std::ifstream(e.path(), std::ios::binary).read(magic, 4);
      if (std::string_view(magic, 4) != "\x7f" "ELF") continue;
      const auto r = Shell("readelf -d " + Quote(e.path()));
      ASSERT_EQ(r.code, 0) << r.out;
      // "... (RUNPATH)  Library runpath: [a:b]", or RPATH
      const size_t tag = r.out.find("PATH)");
      if (tag == std::string::npos) continue;
      const size_t open = r.out.find('[', tag), close = r.out.find(']', open);
      ASSERT_NE(close, std::string::npos) << r.out;
      const std::string paths = r.out.substr(open + 1, close - open - 1);
      ++checked;
      for (size_t at = 0;;) {
        const size_t colon = paths.find(':', at);
        const std::string entry = paths.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
        EXPECT_TRUE(entry.starts_with("/") || entry.starts_with("$ORIGIN")) << e.path() << ": '" << paths << "'";
        // and names a folder that exists, in the build tree as installed
        if (entry.starts_with("$ORIGIN")) {
          const fs::path folder = e.path().parent_path() / ("." + entry.substr(7));
          EXPECT_TRUE(fs::is_directory(folder)) << e.path() << ": '" << entry << "'";
        }
        if (colon == std::string::npos) break;
        at = colon + 1;
      }
    }
  }
  EXPECT_GT(checked, 2);  // the tool and the Qt libraries carry a run path
}

// The modules lie in the installed library's private folder, nothing but the
// library and its links beside it. A decode to BMP loads none; a sound
// without the media module names the missing module and plays nothing, a
// decode to PNG without the images module writes nothing.
TEST_F(InstallTest, ModulesInTheLibrarysPrivateFolderLoadedOnlyWhenUsed) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const fs::path lib = Find("libOmbrixPicture.so").parent_path() / OMBRIX_MODULE_FOLDER;
  for (const char* module : {"libOmbrixPictureMedia.so", "libOmbrixPictureFonts.so", "libOmbrixPictureImages.so"})
    EXPECT_FALSE(fs::exists(lib.parent_path() / module)) << module;
  ASSERT_FALSE(lib.empty());
  for (const char* module : {"libOmbrixPictureMedia.so", "libOmbrixPictureFonts.so", "libOmbrixPictureImages.so"})
    ASSERT_TRUE(fs::exists(lib / module)) << module;
  const fs::path aside = root_ / "aside";
  fs::create_directories(aside);
  for (const char* module : {"libOmbrixPictureMedia.so", "libOmbrixPictureFonts.so", "libOmbrixPictureImages.so"})
    fs::rename(lib / module, aside / module);
  const std::string env = "ASAN_OPTIONS=detect_leaks=0 ";
  const auto decode = xp::test::RunCommand(env + Quote(prefix_ / "bin/ombrix") + " decode '" + OMBRIX_SOURCE_DIR +
                                           "/tests/fixtures/pngsuite/basn2c08.png' " + Quote(root_ / "out.bmp") + " 2>&1");
  EXPECT_EQ(decode.code, 0) << decode.out;
  EXPECT_EQ(decode.out, "");
  const fs::path script = root_ / "sound.txt";
  std::FILE* f = std::fopen(script.c_str(), "w");
  ASSERT_TRUE(f);
  std::fputs("SpEv.PlayMusic \"none.wav\"\nprint 1\n", f);
  std::fclose(f);
  const auto sound = Shell(env + Quote(prefix_ / "bin/ombrix") + " script " + Quote(script));
  EXPECT_EQ(sound.code, 0) << sound.out;
  EXPECT_NE(sound.out.find("module " + (lib / "libOmbrixPictureMedia.so").string() + " not loaded"), std::string::npos)
      << sound.out;
  EXPECT_NE(sound.out.find("clips and sounds do not play"), std::string::npos) << sound.out;
  EXPECT_NE(sound.out.find("1\n"), std::string::npos) << sound.out;
  const auto png = xp::test::RunCommand(env + Quote(prefix_ / "bin/ombrix") + " decode '" + OMBRIX_SOURCE_DIR +
                                        "/tests/fixtures/pngsuite/basn2c08.png' " + Quote(root_ / "out.png") + " 2>&1");
  EXPECT_NE(png.code, 0) << png.out;
  EXPECT_NE(png.out.find("module " + (lib / "libOmbrixPictureImages.so").string() + " not loaded"), std::string::npos)
      << png.out;
  EXPECT_FALSE(fs::exists(root_ / "out.png"));
  for (const char* module : {"libOmbrixPictureMedia.so", "libOmbrixPictureFonts.so", "libOmbrixPictureImages.so"})
    fs::rename(aside / module, lib / module);
}

// A tool with the library built in hands a real-desktop command to its
// desktop program beside it, with the same arguments; without that program
// the command says which one it could not start, and nothing else runs.
TEST_F(InstallTest, TheToolHandsTheRealDesktopToItsDesktopProgram) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  if (std::string_view(OMBRIX_DESKTOP_PROGRAM_PATH).empty()) GTEST_SKIP() << "a tool on the shared library";
  const fs::path desktop = prefix_ / OMBRIX_DESKTOP_PROGRAM_PATH;
  ASSERT_TRUE(fs::exists(desktop));
  const std::string missing = Quote(root_ / "missing.frm");
  const std::string env = "ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen ";
  // Through the desktop program: its own message about the form file.
  const auto shown = xp::test::RunCommand(env + Quote(prefix_ / "bin/ombrix") + " show " + missing + " 2>&1");
  EXPECT_EQ(shown.code, 2) << shown.out;
  EXPECT_NE(shown.out.find("ombrix show: form file '" + (root_ / "missing.frm").string() + "'"), std::string::npos)
      << shown.out;
  const fs::path aside = root_ / "desktop-aside";
  fs::rename(desktop, aside);
  const auto alone = xp::test::RunCommand(env + Quote(prefix_ / "bin/ombrix") + " show " + missing + " 2>&1");
  EXPECT_EQ(alone.code, 2) << alone.out;
  EXPECT_NE(alone.out.find("ombrix show: cannot start the desktop program "), std::string::npos) << alone.out;
  EXPECT_NE(alone.out.find("ombrix-desktop: No such file or directory"), std::string::npos) << alone.out;
  // the headless commands need none
  const auto decode = xp::test::RunCommand(env + Quote(prefix_ / "bin/ombrix") + " decode '" + OMBRIX_SOURCE_DIR +
                                           "/tests/fixtures/pngsuite/basn2c08.png' " + Quote(root_ / "alone.bmp") + " 2>&1");
  EXPECT_EQ(decode.code, 0) << decode.out;
  fs::rename(aside, desktop);
}

// A Qt application with PictureWidget in a layout, on Qt's offscreen platform.
constexpr const char* kWidgetsExpected = "#ff0000 stretch=1\n";
// Standard error is dropped because the output is compared as a whole and Qt may write warnings
// there.
static std::string Offscreen(const fs::path& exe) { return "QT_QPA_PLATFORM=offscreen " + Consumer(exe) + " 2>/dev/null"; }

TEST_F(InstallTest, QtApplicationWithPictureWidgetThroughFindPackage) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  EXPECT_TRUE(fs::exists(prefix_ / "include/OmbrixPicture/xpPicture/widgets/PictureWidget.h"));
  // The Designer plugin below the prefix, in Qt's own layout of its plugin folder.
  const fs::path plugin = Find("libOmbrixPictureDesigner.so");
  ASSERT_FALSE(plugin.empty());
  // Qt Designer looks for its plugins in a subfolder named designer of a plugin folder, so the
  // folder name matters as much as the file.
  EXPECT_EQ(plugin.parent_path().filename(), "designer");
  const auto make = BuildWithCMake("widgets-consumer");
  ASSERT_EQ(make.code, 0) << make.out;
  const auto run = xp::test::RunCommand(Offscreen(root_ / "widgets-consumer/widgets-consumer"));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, kWidgetsExpected);
}

// The compile command itself names no Qt header folder or library, so the flags of
// OmbrixPictureWidgets.pc have to bring in what the program includes from Qt.
TEST_F(InstallTest, QtApplicationWithPictureWidgetThroughPkgConfig) {
  ASSERT_EQ(install_.code, 0) << install_.out;
  const fs::path exe = root_ / "pc-widgets-consumer";
  const auto cc = BuildWithPkgConfig("OmbrixPictureWidgets", "widgets-consumer/main.cpp", exe);
  ASSERT_EQ(cc.code, 0) << cc.out;
  const auto run = xp::test::RunCommand(Offscreen(exe));
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_EQ(run.out, kWidgetsExpected);
}
