/*
 * Checks what becomes of a run-time error: a message of six lines goes to the log file, if a
 * folder for it is registered, and then to a message box, while the silent switch suppresses both.
 * Most tests register a log folder, capture the boxes, raise an error through a Procedure or hand
 * one straight to basError::ErrorHandler, and then compare boxes, log and how far the code ran.
 * The others cover the Error class, whose objects all work on one shared switch, and ResumeNext,
 * which drops an error without a report.
 */
#include <sys/wait.h>

#include <regex>

#include "tests/common/StoreFixture.h"
#include "xpPicture/errors/Procedure.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/runtime/Library.h"

using namespace xp;

namespace {

using ErrorHandlerTest = StoreTest;

// A procedure of three steps whose middle one fails.
int RunThreeSteps(int& reached) {
  // A reported failure leaves the function with the value `result` has at that moment. So 10 means
  // that the second step ended it, and 30 that the error was passed over and the third step ran.
  int result = 0;
  Procedure p("TextRead", kKindClass, "SpEv");
  XP_STEP_R(p, result, reached = 1; result = 10);
  XP_STEP_R(p, result, rt::Raise(rt::errFileNotFound));
  XP_STEP_R(p, result, reached = 3; result = 30);
  return result;
}

// A procedure without a result: the failing step ends it.
void RunSub(int& reached) {
  Procedure p("UserControl_Resize", kKindControl, "xpPicture");
  XP_STEP(p, reached = 1);
  // An error with its own number and text; both must reach the box unchanged.
  XP_STEP(p, rt::Raise(-2147221504, "Custom failure"));
  XP_STEP(p, reached = 3);
}

// Goes straight to the handler without a failing step, for tests that care where a report lands
// and not how it arose.
void Report(int32_t n = 5) { basError::ErrorHandler(n, "Invalid procedure call or argument", "P", 0, "Modul", "basAVI"); }

const char* kLog = "OmbrixError.txt";

}  // namespace

TEST_F(ErrorHandlerTest, MessageHasSixLinesJoinedByCrLf) {
  // The lines are joined, so none follows the last one: the text ends right after the version. The
  // number and the procedure name given as separate arguments share the fifth line.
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
  // 16 is MB_ICONERROR together with MB_OK, whose value is 0.
  EXPECT_EQ(boxes.Boxes()[0].style, 16u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Error no.: 53\r\nError description: File not found\r\nProject: OmbrixPicture\r\n"
            "Module: Klassenmodul SpEv\r\nLine/Procedure: 0/TextRead\r\nVersion: 2.8.0");
}

TEST_F(ErrorHandlerTest, FailingStepOfASubEndsIt) {
  platform::MessageBoxCapture boxes;
  int reached = 0;
  RunSub(reached);
  EXPECT_EQ(reached, 1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Error no.: -2147221504\r\nError description: Custom failure\r\nProject: OmbrixPicture\r\n"
            "Module: Benutzersteuerelement xpPicture\r\nLine/Procedure: 0/UserControl_Resize\r\nVersion: 2.8.0");
}

TEST_F(ErrorHandlerTest, ForeignExceptionsBecomeRunTimeErrors) {
  platform::MessageBoxCapture boxes;
  Procedure p("Alloc", kKindModule, "basPicture");
  // Step catches whatever is thrown, not only run-time errors, and returns false. The same
  // Procedure can go on to another step after a failure, and each failure gets its own box.
  EXPECT_FALSE(p.Step([] { throw std::bad_alloc(); }));
  EXPECT_FALSE(p.Step([] { throw 42; }));
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  // 42 characters reach just into the description: 14 for the first line with its CR LF, 19 for
  // "Error description: " and 9 for "Out of me". In the second box they are 15, 19 and 8.
  EXPECT_EQ(boxes.Boxes()[0].text.substr(0, 42), "Error no.: 7\r\nError description: Out of me");
  EXPECT_EQ(boxes.Boxes()[1].text.substr(0, 42), "Error no.: 51\r\nError description: Internal");
}

TEST_F(ErrorHandlerTest, SilentSwitchSkipsTheStepAndReportsNothing) {
  SetLog((dir_ / "logs").string());
  platform::MessageBoxCapture boxes;
  Error::App()->SetSilentError(True);
  int reached = 0;
  // With the switch on, the failing step is dropped and the function runs on to its last step.
  EXPECT_EQ(RunThreeSteps(reached), 30);
  EXPECT_EQ(reached, 3);
  RunSub(reached);
  // RunSub sets `reached` to 1 in its first step, so 3 here does not come from the call before.
  EXPECT_EQ(reached, 3);
  // any non-zero value counts as on
  Error::App()->SetSilentError(1);
  reached = 0;
  EXPECT_EQ(RunThreeSteps(reached), 30);
  EXPECT_TRUE(boxes.Boxes().empty());
  // A log folder is registered, so it is the switch that keeps the log from being written.
  EXPECT_FALSE(fs::exists(dir_ / "logs" / kLog));
}

TEST_F(ErrorHandlerTest, LogFolderVariants) {
  struct Case {
    std::string value;
    bool logs_in_folder;
  };
  const std::string folder = (dir_ / "logs").string();
  // Extra slashes at the end do no harm, a value of blanks alone counts as none, and a folder that
  // does not exist means no log.
  const Case cases[] = {{folder, true},   {folder + "/", true},  {folder + "//", true}, {"   ", false},
                        {"", false},      {" \t ", false},       {(dir_ / "missing").string(), false},
                        {(dir_ / "missing").string() + "/", false}};
  for (const auto& c : cases) {
    // The file outlives a round, so without this an earlier case would make a later one look as if
    // it had logged.
    fs::remove(dir_ / "logs" / kLog);
    SetLog(c.value);
    platform::MessageBoxCapture boxes;
    Report();
    EXPECT_EQ(fs::exists(dir_ / "logs" / kLog), c.logs_in_folder) << "'" << c.value << "'";
    EXPECT_EQ(boxes.Boxes().size(), 1u) << c.value;
    EXPECT_FALSE(fs::exists(dir_ / "missing")) << "the handler never makes folders";
  }
}

TEST_F(ErrorHandlerTest, NoValueNoKeyNoStoreMeanNoLog) {
  platform::MessageBoxCapture boxes;
  Report();  // no store file at all
  // Looking for the log folder must not create the store as a side effect.
  EXPECT_FALSE(fs::exists(store_));
  ASSERT_EQ(platform::WriteRegistryString(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "Other", "x"), 0);
  Report();  // key without the value
  EXPECT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_TRUE(fs::is_empty(dir_ / "logs"));
}

TEST_F(ErrorHandlerTest, TwoFailuresAppendTwoEightLineEntries) {
  SetLog((dir_ / "logs").string());
  // Text that is already there must survive, which shows that the handler appends.
  Spit(dir_ / "logs" / kLog, "kept\r\n");
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(6, "Overflow", "A", 0, "Modul", "basPicture");
  basError::ErrorHandler(-9, "Subscript out of range", "B", 0, "Klassenmodul", "clsPNG");
  const std::string log = Slurp(dir_ / "logs" / kLog);
  const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\r\n)";
  const std::string dashes = std::string(30, '-') + "\r\n";
  // An entry is a time stamp, the six lines of the message and a line of 30 dashes, eight lines in
  // all. regex_match has to cover the whole file, so stray text between the entries would fail
  // too.
  const std::regex whole("kept\r\n" + stamp +
                         "Error no\\.: 6\r\nError description: Overflow\r\nProject: OmbrixPicture\r\n"
                         "Module: Modul basPicture\r\nLine/Procedure: 0/A\r\nVersion: 2\\.8\\.0\r\n" +
                         dashes + stamp +
                         "Error no\\.: -9\r\nError description: Subscript out of range\r\nProject: OmbrixPicture\r\n"
                         "Module: Klassenmodul clsPNG\r\nLine/Procedure: 0/B\r\nVersion: 2\\.8\\.0\r\n" +
                         dashes);
  EXPECT_TRUE(std::regex_match(log, whole)) << log;
  EXPECT_EQ(boxes.Boxes().size(), 2u);
}

TEST_F(ErrorHandlerTest, AppKeywordIsExact) {
  const fs::path beside = fs::path(rt::LibraryFolder()) / kLog;
  // This file lies beside the library and not in the test's own folder. A leftover from an earlier
  // run would spoil the checks that it does not exist.
  fs::remove(beside);
  // The same word in capitals or after a space is a folder name like any other.
  for (const std::string v : {"*APP*", " *app*", "*app* "}) {
    // These values are relative paths, so the working folder has to be the one in which they are
    // created. The case with the leading space passes only if the value is used untrimmed.
    InFolder here(dir_);
    fs::create_directories(dir_ / v);
    SetLog(v);
    platform::MessageBoxCapture boxes;
    Report();
    EXPECT_TRUE(fs::exists(dir_ / v / kLog)) << "'" << v << "'";
    EXPECT_FALSE(fs::exists(beside)) << "'" << v << "'";
  }
  SetLog("*app*");
  platform::MessageBoxCapture boxes;
  Report();
  EXPECT_TRUE(fs::exists(beside));
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  fs::remove(beside);
}

TEST_F(ErrorHandlerTest, UnwritableLogLeavesNoTraceAndTheBoxFollows) {
  // A file where the folder should be, and a folder where the log should be:
  // both refuse even to the superuser.
  Spit(dir_ / "plainfile", "x");
  // A folder with the log's own name makes opening the file fail while its parent looks quite
  // usable.
  fs::create_directories(dir_ / "logs" / kLog);
  for (const fs::path& folder : {dir_ / "plainfile", dir_ / "logs", fs::path("/proc/self")}) {
    SetLog(folder.string());
    platform::MessageBoxCapture boxes;
    Report();
    ASSERT_EQ(boxes.Boxes().size(), 1u) << folder;
    // "Error no.: 5" and its CR LF are 14 characters. The box shows the original error, not the
    // failure to write the log.
    EXPECT_EQ(boxes.Boxes()[0].text.substr(0, 14), "Error no.: 5\r\n");
  }
  EXPECT_EQ(Slurp(dir_ / "plainfile"), "x");
  EXPECT_TRUE(fs::is_directory(dir_ / "logs" / kLog));
}

TEST_F(ErrorHandlerTest, ReadOnlyFolderForOrdinaryUsers) {
  // Run as an ordinary user: the superuser writes into read-only folders.
  fs::create_directories(dir_ / "ro");
  // The child process gives up its rights and still has to get through this folder to the store
  // and to "ro".
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  SetLog((dir_ / "ro").string());
  fs::permissions(store_, fs::perms::all);
  // A process that has dropped its user id cannot take it back, so this happens in a child and the
  // result comes back as its exit code.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group has to go first: once the user id is no longer root's, setgid would be refused.
    // Code 3 means that the rights could not be dropped.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    // If the child could not read the setting, no log would be tried and the test would prove
    // nothing. Code 4 tells that case apart.
    if (basError::ReadRegistryValue(platform::HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog").empty()) _exit(4);
    size_t shown = 0;
    platform::SetMessageBoxHandler([&](const platform::MessageBoxRecord&) { return ++shown, platform::IDOK; });
    Report();
    // _exit ends the child without the clean-up the parent registered and without returning into
    // the test runner. 0 stands for exactly one box.
    _exit(shown == 1 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(dir_ / "ro" / kLog));
}

TEST_F(ErrorHandlerTest, HeadlessBoxGoesToStandardError) {
  // No capture and no handler of its own is installed here, so the default output of the box is
  // what gets read: caption, text and style.
  testing::internal::CaptureStderr();
  Report(-1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error"), std::string::npos);
  EXPECT_NE(err.find("Error no.: -1"), std::string::npos);
  EXPECT_NE(err.find("16"), std::string::npos);
}

TEST_F(ErrorHandlerTest, ErrorClassSharesOneSwitch) {
  // The first Error object initialises the switch; later ones leave it alone.
  SilentSwitchInitialised() = False;
  // Set to on beforehand, so that the reset to False by the first constructor can be seen.
  SilentSwitch() = True;
  auto first = std::make_shared<Error>();
  EXPECT_EQ(SilentSwitch(), False);
  EXPECT_EQ(SilentSwitchInitialised(), True);
  first->SetSilentError(True);
  auto second = std::make_shared<Error>();
  // Had the second constructor reset the switch as well, the True set through the first object
  // would be lost.
  EXPECT_EQ(second->GetSilentError(), True);
  EXPECT_EQ(Error::App()->GetSilentError(), True);
  second->SetSilentError(False);
  EXPECT_EQ(first->GetSilentError(), False);
}

TEST_F(ErrorHandlerTest, ErrorClassLateBound) {
  rt::ObjectRef e = std::make_shared<Error>();
  ASSERT_EQ(e->Members().size(), 1u);
  const auto& m = e->Members()[0];
  EXPECT_EQ(m.name, "SilentError");
  EXPECT_EQ(m.dispid, 0x68030000);
  EXPECT_EQ(m.kinds, rt::DISPATCH_PROPERTYGET | rt::DISPATCH_PROPERTYPUT);
  EXPECT_EQ(m.type, "Boolean");
  EXPECT_EQ(m.help, "");
  // Late binding ignores the case of the name, and the text "True" is converted to a Boolean.
  rt::PutProperty(e, "silenterror", rt::Variant("True"));
  EXPECT_EQ(SilentSwitch(), True);
  rt::Variant got = e->Invoke(0x68030000, rt::DISPATCH_PROPERTYGET, {});
  EXPECT_EQ(got.Type(), rt::vbBoolean);
  // True is stored as -1, not as 1.
  EXPECT_EQ(got.ToInteger(), -1);
  rt::PutProperty(e, "SilentError", rt::Variant(int32_t{0}));
  EXPECT_EQ(SilentSwitch(), False);
  struct Bad {
    std::function<void()> call;
    int32_t err;
  };
  // Each call has to fail with its own error: a text that is no Boolean, use as a method,
  // assignment by reference, an unknown name, and an argument that the property does not take.
  // None may touch the switch, which is checked after the loop.
  const Bad bad[] = {
      {[&] { rt::PutProperty(e, "SilentError", rt::Variant("maybe")); }, rt::errTypeMismatch},
      {[&] { rt::CallMethod(e, "SilentError"); }, rt::errNotSupported},
      {[&] { rt::PutPropertyRef(e, "SilentError", rt::Variant(e)); }, rt::errNotSupported},
      {[&] { rt::GetProperty(e, "Silent"); }, rt::errNotSupported},
      {[&] {
         rt::Variant extra[] = {rt::Variant(int16_t{1})};
         rt::GetProperty(e, "SilentError", extra);
       },
       rt::errWrongArgCount},
  };
  for (const auto& b : bad) EXPECT_EQ(xp::test::ErrorOf(b.call), b.err);
  EXPECT_EQ(SilentSwitch(), False);
}

TEST_F(ErrorHandlerTest, HostExePathIsTheRunningProgram) {
  const std::string exe = basError::GetHostExePath();
  EXPECT_EQ(exe, fs::canonical("/proc/self/exe").string());
  // The name of the test program itself; renaming it means changing this line.
  EXPECT_EQ(fs::path(exe).filename(), "test_errors");
}

TEST_F(ErrorHandlerTest, ResumeNextDropsTheErrorQuietly) {
  platform::MessageBoxCapture boxes;
  int reached = 0;
  // The result tells whether the action ran through: false after an error, true otherwise. No box
  // appears in either case.
  EXPECT_FALSE(ResumeNext([] { rt::Raise(rt::errFileNotFound); }));
  EXPECT_TRUE(ResumeNext([&] { reached = 2; }));
  EXPECT_EQ(reached, 2);
  EXPECT_TRUE(boxes.Boxes().empty());
}
