/*
 * Checks how the error handler hands a report to an outside component registered for a program id,
 * and when it falls back to the message box. Each test installs the path of a library in the
 * registry store and provokes an error. It then compares the record file the component wrote, the
 * boxes shown, the log and the instance counters the library exports. Those counters last as long
 * as the library stays loaded, so tests compare them with an earlier reading, not with fixed
 * numbers.
 */
#include <dlfcn.h>

#include "tests/common/StoreFixture.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/runtime/CreateObject.h"
#include "xpPicture/platform/runtime/Library.h"

using namespace xp;

namespace {

// The component compares the requested id with this same text and refuses any other, so the two
// must change together.
constexpr const char* kProgId = "OmbrixErrorHandler.ErrorHandler";

class OutsideComponentTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    record_ = dir_ / "record.txt";
    // The component runs inside this process and reads the variable on every RaiseError, so it
    // must be set before an error is reported.
    setenv("OMBRIX_TEST_HANDLER_RECORD", record_.c_str(), 1);
    SetLog((dir_ / "logs").string());
  }
  void TearDown() override {
    unsetenv("OMBRIX_TEST_HANDLER_RECORD");
    StoreTest::TearDown();
  }
  void Install(const std::string& path) {
    ASSERT_EQ(platform::WriteRegistryString(platform::HKEY_CURRENT_USER, rt::ServerKey(kProgId), "", path), 0);
  }
  // A counter that the component exports for the tests.
  static int32_t Counter(const char* library, const char* symbol) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so asking for a
    // counter does not load it. -1 stands for a library not loaded or a symbol not found.
    void* h = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (!h) return -1;
    auto fn = reinterpret_cast<int32_t (*)()>(dlsym(h, symbol));
    const int32_t v = fn ? fn() : -1;
    // Gives back only the reference taken by the dlopen above; the component stays loaded for its
    // other users.
    dlclose(h);
    return v;
  }
  size_t LogEntries() const {
    const std::string log = Slurp(dir_ / "logs" / "OmbrixError.txt");
    size_t n = 0;
    // Counts the dashed lines that close the entries. The step of 32 covers the 30 dashes and CR
    // LF of the line just found.
    for (size_t i = log.find(std::string(30, '-') + "\r\n"); i != std::string::npos; i = log.find("-\r\n", i + 32)) ++n;
    return n;
  }
  fs::path record_;
};

void FailingProcedure() {
  Procedure p("ReplaceColor", kKindModule, "basPicture");
  XP_STEP(p, rt::Raise(rt::errDivisionByZero));
}

}  // namespace

TEST_F(OutsideComponentTest, SucceedingComponentTakesOverFromTheBox) {
  Install(OMBRIX_TEST_HANDLER_OK);
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(-7, "Negative", "Proc", 0, "Klassenmodul", "clsPNG");
  // Read after the report, because the library may be loaded only by it. The count equals the id
  // of the newest instance, which the record must name.
  const int32_t instance = Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerCreated");
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(LogEntries(), 1u);  // the log is still written first
  const std::string exe = fs::canonical("/proc/self/exe").string();
  // Types: 8 is a String, 3 a Long.
  EXPECT_EQ(Slurp(record_), "instance " + std::to_string(instance) + "\n"
                            "exe 8:" + exe + "\n"
                            "app OmbrixPicture|" + rt::LibraryFolder() + "|2.8.0\n"
                            "arg2 3:-7\n"
                            "arg3 8:Negative\n"
                            "arg4 8:Proc\n"
                            "arg5 3:0\n"
                            "arg6 8:Klassenmodul\n"
                            "arg7 8:clsPNG\n"
                            "end\n");
  EXPECT_EQ(Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerLive"), 0);  // released before returning
}

TEST_F(OutsideComponentTest, AFreshInstanceForEveryReport) {
  Install(OMBRIX_TEST_HANDLER_OK);
  platform::MessageBoxCapture boxes;
  FailingProcedure();  // loads the component
  // Other tests in the same process may have made instances before, so the second report is
  // expected at first + 1 and not at 2.
  const int32_t first = Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerCreated");
  FailingProcedure();
  const std::string rec = Slurp(record_);
  EXPECT_NE(rec.find("instance " + std::to_string(first) + "\n"), std::string::npos);
  EXPECT_NE(rec.find("instance " + std::to_string(first + 1) + "\n"), std::string::npos);
  EXPECT_NE(rec.find("arg2 3:11\narg3 8:Division by zero\narg4 8:ReplaceColor\narg5 3:0\narg6 8:Modul\n"
                     "arg7 8:basPicture\n"),
            std::string::npos);
  EXPECT_EQ(Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerCreated"), first + 1);
  EXPECT_EQ(Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerLive"), 0);
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(LogEntries(), 2u);
}

TEST_F(OutsideComponentTest, FailingRaiseErrorLeadsToTheBox) {
  Install(OMBRIX_TEST_HANDLER_FAILS);
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(13, "Type mismatch", "Point", 0, "Benutzersteuerelement", "xpPicture");
  // The component writes its record before it raises, so a complete one shows that it was reached
  // and that the box came afterwards.
  EXPECT_NE(Slurp(record_).find("arg7 8:xpPicture\nend\n"), std::string::npos);  // it was called
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // what the component wrote into its by-reference arguments is not read back
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Error no.: 13\r\nError description: Type mismatch\r\nProject: OmbrixPicture\r\n"
            "Module: Benutzersteuerelement xpPicture\r\nLine/Procedure: 0/Point\r\nVersion: 2.8.0");
  EXPECT_EQ(LogEntries(), 1u);
  // The instance is released although its method ended with an error.
  EXPECT_EQ(Counter(OMBRIX_TEST_HANDLER_FAILS, "TestHandlerLive"), 0);
}

TEST_F(OutsideComponentTest, SilentSwitchCreatesNoComponent) {
  Install(OMBRIX_TEST_HANDLER_OK);
  platform::MessageBoxCapture boxes;
  // Whether the library is loaded yet depends on the tests run before. An unchanged value, even
  // -1, shows that the silent path neither loads it nor makes an instance.
  const int32_t before = Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerCreated");  // -1: not loaded
  Error::App()->SetSilentError(True);
  FailingProcedure();
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_FALSE(fs::exists(dir_ / "logs" / "OmbrixError.txt"));
  EXPECT_EQ(Counter(OMBRIX_TEST_HANDLER_OK, "TestHandlerCreated"), before);
}

TEST_F(OutsideComponentTest, UnusableRegistrationsLeadToTheBox) {
  const fs::path dir = fs::path(OMBRIX_TEST_HANDLER_OK).parent_path();
  Spit(dir_ / "not-a-library.so", "hello");
  // From this folder the relative path and the bare name would both lead to the real component, so
  // their failure shows that they are refused and not merely missed.
  InFolder here(dir);
  const std::string cases[] = {
      "./" + fs::path(OMBRIX_TEST_HANDLER_OK).filename().string(),  // relative: never loaded
      fs::path(OMBRIX_TEST_HANDLER_OK).filename().string(),         // bare name: no library search
      (dir_ / "missing.so").string(),
      (dir_ / "not-a-library.so").string(),
      OMBRIX_LIBRARY_FILE,  // a server, but not of this class
      "",
  };
  for (const auto& path : cases) {
    Install(path);
    // CreateObject raises for each entry, while the handler that runs into the same failure shows
    // the box instead of passing the error on.
    EXPECT_EQ(xp::test::ErrorOf([&] { rt::CreateObject(kProgId); }), rt::errCantCreateObject) << path;
    platform::MessageBoxCapture boxes;
    basError::ErrorHandler(5, "x", "P", 0, "Modul", "m");
    EXPECT_EQ(boxes.Boxes().size(), 1u) << path;
  }
  // Checked once for all cases: had any entry led to the component, its record would be here.
  EXPECT_FALSE(fs::exists(record_));
}
