#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "xpPicture/errors/Error.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/MessageBox.h"
#include "xpPicture/platform/Registry.h"
#include "xpPicture/platform/runtime/Library.h"

namespace fs = std::filesystem;
using namespace xp;

namespace {

class ErrorHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("ombrix-err-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "logs");
    setenv("OMBRIX_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
    SilentSwitch() = False;
  }
  void TearDown() override {
    SilentSwitch() = False;
    fs::remove_all(dir_);
  }
  void SetLog(const std::string& v) {
    ASSERT_EQ(platform::WriteRegistryString(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", v), 0);
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

// A procedure of three steps whose middle one fails.
int RunThreeSteps(int& reached) {
  int result = 0;
  Procedure p("TextRead", kKindClass, "SpEv");
  XP_STEP_R(p, result, reached = 1; result = 10);
  XP_STEP_R(p, result, rt::Raise(rt::errFileNotFound));
  XP_STEP_R(p, result, reached = 3; result = 30);
  return result;
}

}  // namespace

TEST_F(ErrorHandlerTest, MessageHasSixLinesJoinedByCrLf) {
  EXPECT_EQ(basError::BuildErrorMessage(-5, "Bad", "Proc", 0, "Modul", "basPicture"),
            "Error no.: -5\r\nError description: Bad\r\nProject: OmbrixPicture\r\nModule: Modul basPicture\r\n"
            "Line/Procedure: 0/Proc\r\nVersion: 2.8.0");
}

TEST_F(ErrorHandlerTest, FailingStepReportsAndReturns) {
  platform::MessageBoxCapture boxes;
  int reached = 0;
  EXPECT_EQ(RunThreeSteps(reached), 10);  // keeps what it had assigned
  EXPECT_EQ(reached, 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Error");
  EXPECT_EQ(boxes.Boxes()[0].style, 16u);
  EXPECT_NE(boxes.Boxes()[0].text.find("Error no.: 53\r\nError description: File not found"), std::string::npos);
}

TEST_F(ErrorHandlerTest, SilentSwitchSkipsTheStepAndReportsNothing) {
  SetLog(dir_ / "logs");
  platform::MessageBoxCapture boxes;
  Error::App()->SetSilentError(True);
  int reached = 0;
  EXPECT_EQ(RunThreeSteps(reached), 30);
  EXPECT_EQ(reached, 3);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(fs::exists(dir_ / "logs" / "OmbrixError.txt"));
}

TEST_F(ErrorHandlerTest, LogFolderVariants) {
  struct Case {
    std::string value;
    bool logs_in_folder;
  };
  const std::string folder = (dir_ / "logs").string();
  const Case cases[] = {{folder, true}, {folder + "/", true}, {"   ", false}, {"", false},
                        {(dir_ / "missing").string(), false}};
  for (const auto& c : cases) {
    fs::remove(dir_ / "logs" / "OmbrixError.txt");
    SetLog(c.value);
    platform::MessageBoxCapture boxes;
    basError::ErrorHandler(5, "Invalid procedure call or argument", "P", 0, "Modul", "basAVI");
    EXPECT_EQ(fs::exists(dir_ / "logs" / "OmbrixError.txt"), c.logs_in_folder) << "'" << c.value << "'";
    EXPECT_EQ(boxes.Boxes().size(), 1u) << c.value;
  }
}

TEST_F(ErrorHandlerTest, TwoFailuresAppendTwoEightLineEntries) {
  SetLog((dir_ / "logs").string());
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(6, "Overflow", "A", 0, "Modul", "basPicture");
  basError::ErrorHandler(9, "Subscript out of range", "B", 0, "Klassenmodul", "clsPNG");
  const std::string log = Slurp(dir_ / "logs" / "OmbrixError.txt");
  size_t lines = 0;
  for (size_t i = log.find("\r\n"); i != std::string::npos; i = log.find("\r\n", i + 2)) ++lines;
  EXPECT_EQ(lines, 16u);
  EXPECT_NE(log.find("Line/Procedure: 0/A\r\nVersion: 2.8.0\r\n------------------------------\r\n"),
            std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 32), std::string(30, '-') + "\r\n");
}

TEST_F(ErrorHandlerTest, AppKeywordIsExact) {
  // "*app*" means the library's folder; the same word otherwise is a folder name.
  for (const std::string v : {"*APP*", " *app*"}) {
    SetLog(v);
    platform::MessageBoxCapture boxes;
    basError::ErrorHandler(5, "x", "P", 0, "Modul", "m");
    EXPECT_FALSE(fs::exists(fs::path(rt::LibraryFolder()) / "OmbrixError.txt"));
  }
  SetLog("*app*");
  const fs::path beside = fs::path(rt::LibraryFolder()) / "OmbrixError.txt";
  fs::remove(beside);
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(5, "x", "P", 0, "Modul", "m");
  EXPECT_TRUE(fs::exists(beside));
  fs::remove(beside);
}

TEST_F(ErrorHandlerTest, ReadRegistryValueRules) {
  using namespace platform;
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "s", "text");
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "e", "%HOME%/x", REG_EXPAND_SZ);
  WriteRegistryDword(HKEY_CURRENT_USER, "Software\\T", "d", 0xFFFFFFFEu);
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "long", std::string(1024, 'a'));  // 1,025 bytes with its zero
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "fits", std::string(1023, 'b'));
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\T", "s"), "text");
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\T", "e"), "%HOME%/x");
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\T", "d"), "-2");
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\T", "long"), "");
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\T", "fits"), std::string(1023, 'b'));
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\T", "none"), "");
  EXPECT_EQ(basError::ReadRegistryValue(HKEY_CURRENT_USER, "Software\\Nope", "s"), "");
}

TEST_F(ErrorHandlerTest, DamagedStoreReadsAsMissingAndKeepsTheRest) {
  {
    std::ofstream out(dir_ / "registry.txt");
    out << "[HKEY_CURRENT_USER\\Software\\Ombrix]\n\"ErrorLog\"=sz:\"unterminated\n\x01\x02garbage\n"
        << "\"Other\"=sz:\"kept\"\n";
  }
  EXPECT_EQ(basError::ReadRegistryValue(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog"), "");
  EXPECT_EQ(basError::ReadRegistryValue(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "Other"), "kept");
  platform::WriteRegistryString(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "New", "v");
  const std::string after = Slurp(dir_ / "registry.txt");
  EXPECT_NE(after.find("\x01\x02garbage"), std::string::npos);
  EXPECT_EQ(basError::ReadRegistryValue(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "New"), "v");
}
