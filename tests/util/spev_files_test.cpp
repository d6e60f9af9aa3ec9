/*
 * Runs SpEv's text and list file calls against a real folder and checks both the bytes on disk and
 * how a failure is reported. The fixture gives a test a fresh folder and its own SpEv; results are
 * read back with Slurp or EntryNames, so a save is not judged by SpEv's own reader alone. Failures
 * show up as message boxes, which a MessageBoxCapture collects and Reported examines. SilentSwitch
 * turns those boxes off and lives outside the fixture, so it is reset around a test. Lists are
 * passed as late-bound objects, either TestList or a ListBox on the headless desktop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/TestFiles.h"
#include "tests/common/TestList.h"
#include "xpPicture/Server.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/runtime/CreateObject.h"
#include "xpPicture/util/SpEv.h"

namespace fs = std::filesystem;
using namespace xp;
using xp::test::Slurp;
using xp::test::Spit;
using xp::test::TestList;

namespace {

class SpEvFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-spev-");
    SilentSwitch() = False;
  }
  // SilentListSaveSkipsFailingItems ends with the switch still True; without this reset the tests
  // after it would depend on their own SetUp to see boxes again.
  void TearDown() override {
    SilentSwitch() = False;
    fs::remove_all(dir_);
  }
  std::string P(const char* name) const { return (dir_ / name).string(); }
  // Demands exactly one box, which also guarantees the element read below. The number must open
  // the text: for 53 it starts with "Error no.: 53\r\n", and the line end keeps 5 from passing as
  // 53. The module and procedure lines may stand anywhere after that.
  static bool Reported(const platform::MessageBoxCapture& boxes, int number, const char* procedure) {
    if (boxes.Boxes().size() != 1) return false;
    const std::string& t = boxes.Boxes()[0].text;
    return t.find("Error no.: " + std::to_string(number) + "\r\n") == 0 &&
           t.find("Module: Klassenmodul SpEv\r\n") != std::string::npos &&
           t.find(std::string("Line/Procedure: 0/") + procedure + "\r\n") != std::string::npos;
  }
  fs::path dir_;
  SpEv spev_;
};

TEST_F(SpEvFiles, TextSaveWritesTheBytesAsTheyAre) {
  // The length 6 is given because a plain literal would end at its NUL and lose "in". The last "e"
  // of the umlaut word is a separate literal, since a hex escape would swallow it as one more
  // digit.
  const std::string cases[] = {"abc", "", "two\r\nlines\r\n", "no end", std::string("nul\0in", 6),
                               "Gr\xC3\xBC\xC3\x9F" "e", "\x1A after Ctrl-Z"};
  // The same file is reused, so the order matters too: "no end" (6 bytes) follows a text of 12
  // bytes and would keep a tail if the save did not cut the file.
  for (const auto& text : cases) {
    platform::MessageBoxCapture boxes;
    spev_.TextSave(P("t.txt"), text);
    EXPECT_EQ(Slurp(dir_ / "t.txt"), text);
    EXPECT_EQ(fs::file_size(dir_ / "t.txt"), text.size());
    EXPECT_EQ(spev_.TextRead(P("t.txt")), text);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(SpEvFiles, TextSaveCutsALongerFile) {
  Spit(dir_ / "t.txt", std::string(1000, 'x'));
  spev_.TextSave(P("t.txt"), "abc");
  EXPECT_EQ(Slurp(dir_ / "t.txt"), "abc");
  // No temporary file is left beside it.
  EXPECT_EQ(xp::test::EntryNames(dir_), std::vector<std::string>{"t.txt"});
}

// Putting a new file in place under the given path would replace the link itself and could change
// the mode. The save has to reach the target and leave both as they were.
TEST_F(SpEvFiles, TextSaveKeepsTheModeAndWritesThroughALink) {
  Spit(dir_ / "real.txt", "old");
  fs::permissions(dir_ / "real.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir_ / "real.txt", dir_ / "link.txt");
  spev_.TextSave(P("link.txt"), "new");
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(Slurp(dir_ / "real.txt"), "new");
  // status follows links, and the mask with perms::all leaves only the nine read, write and
  // execute bits for the comparison.
  EXPECT_EQ(fs::status(dir_ / "real.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(SpEvFiles, FailuresReportWithTheMemberName) {
  struct Case {
    const char* what;
    // The lambdas use the fixture's members, so they run only within this test. Those for TextRead
    // also check that a failed read returns an empty string.
    std::function<void()> call;
    int number;
    const char* procedure;
  };
  // The number depends on what is wrong with the path: 53 if the folder exists but the file does
  // not, 76 if the folder is missing, 75 if the path names a folder. Reading and saving share 75
  // and 76.
  const Case cases[] = {
      {"missing file", [&] { EXPECT_EQ(spev_.TextRead(P("none.txt")), ""); }, 53, "TextRead"},
      {"missing folder", [&] { EXPECT_EQ(spev_.TextRead(P("no/none.txt")), ""); }, 76, "TextRead"},
      {"folder", [&] { EXPECT_EQ(spev_.TextRead(dir_.string()), ""); }, 75, "TextRead"},
      {"save to missing folder", [&] { spev_.TextSave(P("no/t.txt"), "abc"); }, 76, "TextSave"},
      {"save onto a folder", [&] { spev_.TextSave(dir_.string(), "abc"); }, 75, "TextSave"},
      {"list save to missing folder", [&] { spev_.ListSave(std::make_shared<TestList>(), P("no/l.txt")); }, 76,
       "ListSave"},
      {"list read of missing file", [&] { spev_.ListRead(std::make_shared<TestList>(), P("none.txt")); }, 53,
       "ListRead"},
  };
  for (const auto& c : cases) {
    platform::MessageBoxCapture boxes;
    c.call();
    EXPECT_TRUE(Reported(boxes, c.number, c.procedure))
        << c.what << ": " << (boxes.Boxes().empty() ? "no box" : boxes.Boxes()[0].text);
  }
  // A save into a missing folder must fail without creating that folder on the way.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(SpEvFiles, ListSaveWritesPrefixItemSuffixLines) {
  auto list = std::make_shared<TestList>(std::vector<std::string>{"one", "two"});
  spev_.ListSave(list, P("l.txt"), "<", ">");
  EXPECT_EQ(Slurp(dir_ / "l.txt"), "<one>\r\n<two>\r\n");

  // ListRead appends, so "kept" stays in front. It takes no prefix or suffix and strips nothing:
  // "one" saved with "<" and ">" comes back as "<one>".
  auto back = std::make_shared<TestList>(std::vector<std::string>{"kept"});
  spev_.ListRead(back, P("l.txt"));
  EXPECT_EQ(back->items, (std::vector<std::string>{"kept", "<one>", "<two>"}));
}

TEST_F(SpEvFiles, ListSaveOfAnEmptyListGivesAnEmptyFile) {
  // The old content makes the check meaningful: an empty list must still cut the file to zero
  // bytes, not skip the write.
  Spit(dir_ / "l.txt", "old content");
  spev_.ListSave(std::make_shared<TestList>(), P("l.txt"));
  EXPECT_TRUE(fs::exists(dir_ / "l.txt"));
  EXPECT_EQ(Slurp(dir_ / "l.txt"), "");
}

TEST_F(SpEvFiles, ListReadSplitsLines) {
  struct Case {
    std::string file;
    std::vector<std::string> items;
  };
  // CR LF, LF and CR each end a line, and CR LF counts once: "a\r\n\r\nb" gives one empty item,
  // where counting both characters would give three. A line end at the close of the file starts no
  // further item, so "\r\n" yields a single empty item and an empty file yields none.
  const Case cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nlast without end", {"a", "last without end"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"unix\nlines\n", {"unix", "lines"}},
      {"old\rmac", {"old", "mac"}},
      {"tab\tand  spaces \r\n", {"tab\tand  spaces "}},
  };
  for (const auto& c : cases) {
    Spit(dir_ / "l.txt", c.file);
    auto list = std::make_shared<TestList>();
    platform::MessageBoxCapture boxes;
    spev_.ListRead(list, P("l.txt"));
    EXPECT_EQ(list->items, c.items) << testing::PrintToString(c.file);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(SpEvFiles, ListReadOfAMissingFileLeavesTheListAlsoWhenSilent) {
  // The switch changes only the reporting: the list keeps its "x" both times, with one box when
  // messages are on and none when they are off.
  for (Boolean silent : {False, True}) {
    SilentSwitch() = silent;
    auto list = std::make_shared<TestList>(std::vector<std::string>{"x"});
    platform::MessageBoxCapture boxes;
    spev_.ListRead(list, P("none.txt"));
    EXPECT_EQ(list->items, std::vector<std::string>{"x"});
    EXPECT_EQ(boxes.Boxes().size(), silent ? 0u : 1u);
  }
}

TEST_F(SpEvFiles, AFailingListObjectKeepsTheOldFile) {
  Spit(dir_ / "l.txt", "old\r\n");
  struct Case {
    const char* what;
    rt::Variant list;
    int number;
  };
  auto noList = std::make_shared<TestList>(std::vector<std::string>{"a"}, false);
  auto huge = std::make_shared<TestList>();
  huge->countOverride = 40000;  // beyond the 16-bit counter
  // An object without the member gives 438, a value that is no object gives 424, and a count of
  // 40000 gives 6 because a signed 16-bit counter ends at 32767.
  const Case cases[] = {
      {"no List member", rt::Variant(noList), 438},
      {"not an object", rt::Variant("text"), 424},
      {"empty", rt::Variant(), 424},
      {"count beyond 16 bits", rt::Variant(huge), 6},
  };
  for (const auto& c : cases) {
    platform::MessageBoxCapture boxes;
    spev_.ListSave(c.list, P("l.txt"), "p", "s");
    EXPECT_TRUE(Reported(boxes, c.number, "ListSave")) << c.what;
    // The file must be untouched even though ListSave was called with a valid path, so the list
    // has to be read before the old content is given up.
    EXPECT_EQ(Slurp(dir_ / "l.txt"), "old\r\n") << c.what;
  }
  platform::MessageBoxCapture boxes;
  spev_.ListRead(rt::Variant("text"), P("l.txt"));
  EXPECT_TRUE(Reported(boxes, 424, "ListRead"));
}

TEST_F(SpEvFiles, SilentListSaveSkipsFailingItems) {
  // Switched off, each failing statement is skipped and the rest goes on.
  SilentSwitch() = True;
  auto list = std::make_shared<TestList>(std::vector<std::string>{"a", "b"});
  // Items 0 and 1 are written, while the failing index 2 adds nothing, not even an empty line.
  list->countOverride = 3;  // List(2) fails
  platform::MessageBoxCapture boxes;
  spev_.ListSave(list, P("l.txt"));
  EXPECT_EQ(Slurp(dir_ / "l.txt"), "a\r\nb\r\n");
  EXPECT_TRUE(boxes.Boxes().empty());
}

// Here the count itself cannot be had, unlike a single failing item. Skipping that error in silent
// mode and going on with zero items would empty the file, so the save has to stop in both modes.
TEST_F(SpEvFiles, ListSaveOfWhatIsNoListKeepsTheFileSilentOrNot) {
  auto huge = std::make_shared<TestList>();
  huge->countOverride = 40000;  // beyond the 16-bit counter
  struct Case {
    const char* what;
    rt::Variant list;
  };
  const Case cases[] = {
      {"not an object", rt::Variant("text")},
      {"empty", rt::Variant()},
      {"no ListCount", rt::Variant(rt::CreateObject("OmbrixPicture.Error"))},
      {"count beyond 16 bits", rt::Variant(huge)},
  };
  for (const Boolean silent : {False, True}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (IsTrue(silent) ? ", silent" : ", with messages"));
      // Written anew each round, so that damage done by one case cannot show up as a failure of
      // the next.
      Spit(dir_ / "l.txt", "old\r\n");
      SilentSwitch() = silent;
      platform::MessageBoxCapture boxes;
      spev_.ListSave(c.list, P("l.txt"), "p", "s");
      SilentSwitch() = False;
      EXPECT_EQ(Slurp(dir_ / "l.txt"), "old\r\n");
      EXPECT_EQ(boxes.Boxes().size(), IsTrue(silent) ? 0u : 1u);
      EXPECT_EQ(xp::test::EntryNames(dir_), std::vector<std::string>{"l.txt"});
    }
  }
}

TEST_F(SpEvFiles, MembersByDispatchIdAndByName) {
  rt::ObjectRef obj = rt::CreateObject("OmbrixPicture.SpEv");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->ClassName(), "SpEv");
  // The ids run on without a break except for 0x60030007, which the last check of this test calls
  // and expects to throw. IsWinXP and ConvUnicode are public to C++ callers but have no id by
  // name.
  const std::pair<const char*, int32_t> ids[] = {
      {"TextRead", 0x60030000},  {"TextSave", 0x60030001},      {"PlayMusic", 0x60030002},
      {"ListSave", 0x60030003},  {"ListRead", 0x60030004},      {"FileExists", 0x60030005},
      {"ActiveXPTheme", 0x60030006}, {"MouseButtonPressed", 0x60030008},
  };
  for (const auto& [name, id] : ids) EXPECT_EQ(obj->GetIDOfName(name), id) << name;
  EXPECT_EQ(obj->GetIDOfName("IsWinXP"), rt::kDispIdUnknown);
  EXPECT_EQ(obj->GetIDOfName("ConvUnicode"), rt::kDispIdUnknown);

  // Text arguments by reference stay as they were.
  rt::Variant save[] = {rt::Variant(P("d.txt")), rt::Variant("late")};
  obj->Invoke(0x60030001, rt::DISPATCH_METHOD, save);
  EXPECT_EQ(save[1].ToString(), "late");
  rt::Variant read[] = {rt::Variant(P("d.txt"))};
  EXPECT_EQ(obj->Invoke(0x60030000, rt::DISPATCH_METHOD, read).ToString(), "late");
  EXPECT_EQ(read[0].ToString(), P("d.txt"));

  auto list = std::make_shared<TestList>(std::vector<std::string>{"i"});
  // Missing() leaves out the prefix while still giving a suffix, so the item "i" becomes "i!". The
  // call below spells the member in lower case, which must find it all the same.
  rt::Variant listSave[] = {rt::Variant(list), rt::Variant(P("l.txt")), rt::Variant::Missing(), rt::Variant("!")};
  rt::CallMethod(obj, "listsave", listSave);
  EXPECT_EQ(Slurp(dir_ / "l.txt"), "i!\r\n");

  rt::Variant exists[] = {rt::Variant(P("l.txt"))};
  const rt::Variant found = rt::CallMethod(obj, "FileExists", exists);
  EXPECT_EQ(found.Type(), rt::vbBoolean);
  EXPECT_EQ(found.ToBoolean(), True);

  const auto progIds = ServerProgIds();
  EXPECT_NE(std::find(progIds.begin(), progIds.end(), "OmbrixPicture.SpEv"), progIds.end());
  rt::ClassFactoryRef factory;
  ASSERT_EQ(DllGetClassObject("OmbrixPicture.SpEv", &factory), 0);
  EXPECT_EQ(factory->CreateInstance()->ClassName(), "SpEv");
  // App() hands out one shared object on repeated calls, whereas CreateObject makes a new one each
  // time.
  EXPECT_EQ(SpEv::App().get(), SpEv::App().get());
  EXPECT_NE(rt::CreateObject("OmbrixPicture.SpEv").get(), obj.get());
  EXPECT_THROW(obj->Invoke(0x60030007, rt::DISPATCH_METHOD, {}), rt::RuntimeError);
}

}  // namespace

#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

namespace {

TEST_F(SpEvFiles, ListBoxOfAFormByLateBinding) {
  // The desktop outlives a single test, so it is cleared before the form is built and again at the
  // end.
  platform::headless::ResetDesktop();
  auto form = std::make_shared<platform::Form>("frmMain");
  auto list = form->Add<platform::ListBox>("lstNames");
  list->AddItem("Anna");
  list->AddItem("B\xC3\xA4r");
  list->AddItem("");
  platform::MessageBoxCapture boxes;
  spev_.ListSave(rt::Variant(rt::ObjectRef(list)), P("names.txt"), "- ");
  EXPECT_EQ(Slurp(dir_ / "names.txt"), "- Anna\r\n- B\xC3\xA4r\r\n- \r\n");

  auto other = form->Add<platform::ListBox>("lstCopy");
  other->AddItem("first");
  spev_.ListRead(rt::Variant(rt::ObjectRef(other)), P("names.txt"));
  // One item was there before and three lines were read, the last of them "- " from the empty
  // name.
  ASSERT_EQ(other->ListCount(), 4);
  EXPECT_EQ(other->List(0), "first");
  EXPECT_EQ(other->List(1), "- Anna");
  EXPECT_EQ(other->List(3), "- ");
  EXPECT_TRUE(boxes.Boxes().empty());

  // The form itself has no list: a failure of the list object.
  spev_.ListSave(rt::Variant(rt::ObjectRef(form)), P("names.txt"));
  // The capture covers the whole test, so finding exactly one box also relies on the earlier save
  // and read having reported nothing.
  EXPECT_TRUE(Reported(boxes, 438, "ListSave"));
  EXPECT_EQ(Slurp(dir_ / "names.txt"), "- Anna\r\n- B\xC3\xA4r\r\n- \r\n");
  platform::headless::ResetDesktop();
}

}  // namespace
