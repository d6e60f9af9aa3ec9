// The shared file helpers themselves: the limit, the faults and their
// run-time errors, and a replacement that is never committed.
#include <gtest/gtest.h>

#include <filesystem>

#include "Nodes.h"
#include "tests/common/TestFiles.h"
#include "xpPicture/platform/os/FileSearch.h"
#include "xpPicture/platform/os/Files.h"

namespace fs = std::filesystem;
using namespace xp::platform;
using namespace files_test;

namespace {

// Each test plants real files, links or a FIFO in a folder of its own, calls one helper on them
// and compares the fault or the fields it gives with expected values. The fixture makes dir_
// before a test and removes it after; the writer test uses no fixture and handles its own folder.
class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = xp::test::FreshTestDir("ombrix-files-"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileHelpers, ReadsStopAtTheLimitAndTakeFilesOfUnknownSize) {
  const fs::path p = dir_ / "ten.txt";
  xp::test::Spit(p, "0123456789");
  // The limit is inclusive: the ten bytes pass with a limit of 10 and are refused with 9. A limit
  // of 0 does not mean unlimited, it refuses the file too.
  struct Case {
    size_t limit;
    FileFault fault;
    std::string bytes;
  } cases[] = {
      {9, FileFault::kTooLarge, ""},
      {10, FileFault::kNone, "0123456789"},
      {0, FileFault::kTooLarge, ""},
  };
  for (const auto& c : cases) {
    // Starting from "old" shows that a refused read empties the string and does not leave earlier
    // content in it.
    std::string got = "old";
    EXPECT_EQ(ReadRegularFile(p.string(), got, c.limit), c.fault) << c.limit;
    EXPECT_EQ(got, c.bytes) << c.limit;
  }
  // A file that tells no size (it says 0) is read to its end.
  std::string status;
  ASSERT_EQ(ReadRegularFile("/proc/self/status", status), FileFault::kNone);
  EXPECT_NE(status.find("Pid:"), std::string::npos);
  // Comparing the limit with the reported size of 0 would let this file through, so the bytes must
  // be counted while they are read.
  EXPECT_EQ(ReadRegularFile("/proc/self/status", status, 8), FileFault::kTooLarge);
  // And the usual faults keep their run-time errors.
  std::string none;
  EXPECT_EQ(ReadRegularFile((dir_ / "none").string(), none), FileFault::kNotFound);
  // Here the folder on the way is missing, not just the last name, which is a fault of its own: 76
  // where a missing file gives 53.
  EXPECT_EQ(ReadRegularFile((dir_ / "no" / "none").string(), none), FileFault::kPathNotFound);
  EXPECT_EQ(ReadRegularFile("", none), FileFault::kNoName);
  // The length of 3 keeps the zero byte inside the name; built from the literal alone, the string
  // would end after "a".
  EXPECT_EQ(ReadRegularFile(std::string("a\0b", 3), none), FileFault::kBadName);
  EXPECT_EQ(FileFaultError(FileFault::kNotFound), 53);
  EXPECT_EQ(FileFaultError(FileFault::kPathNotFound), 76);
  EXPECT_EQ(FileFaultError(FileFault::kFolder), 75);
  EXPECT_EQ(FileFaultError(FileFault::kNoName), 75);
  EXPECT_EQ(FileFaultError(FileFault::kBadName), 52);
}

// A search for one name describes the entry, a link by what it names.
TEST_F(FileHelpers, ASearchForOneNameDescribesTheEntryALinkByItsTarget) {
  xp::test::Spit(dir_ / "ten.txt", "0123456789");
  fs::create_directory(dir_ / "sub");
  fs::create_symlink(dir_ / "ten.txt", dir_ / "link.txt");
  fs::create_symlink(dir_ / "sub", dir_ / "link-sub");
  fs::create_symlink(dir_ / "gone", dir_ / "dangling");
  struct Case {
    const char* name;
    uint32_t attributes;
    uint64_t size;
  } cases[] = {{"ten.txt", FILE_ATTRIBUTE_NORMAL, 10},
               {"sub", FILE_ATTRIBUTE_DIRECTORY, 0},
               {"link.txt", FILE_ATTRIBUTE_NORMAL, 10},
               {"link-sub", FILE_ATTRIBUTE_DIRECTORY, 0},
               {"dangling", FILE_ATTRIBUTE_NORMAL, 0}};
  for (const auto& c : cases) {
    WIN32_FIND_DATAA data;
    const SearchHandle h = FindFirstFileA((dir_ / c.name).string(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    // The name stays that of the link even where the size is its target's: link.txt is reported as
    // link.txt with the 10 bytes of ten.txt.
    EXPECT_EQ(data.cFileName, c.name);
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << c.name;
    EXPECT_EQ(data.nFileSize, c.size) << c.name;
    EXPECT_TRUE(FindClose(h));
  }
  WIN32_FIND_DATAA none;
  EXPECT_EQ(FindFirstFileA((dir_ / "none").string(), &none), INVALID_HANDLE_VALUE);
}

TEST(WriterFaults, TheReasonsOfARefusal) {
  const fs::path dir = xp::test::FreshTestDir("ombrix-faults-");
  ASSERT_TRUE(MakeNode(Node::kFifo, dir / "fifo"));
  fs::create_symlink(dir / "gone", dir / "dangling");
  EXPECT_EQ(WriteRegularFile(dir.string(), "x"), FileFault::kFolder);
  // Nothing reads from this FIFO, so an ordinary blocking open for writing would hang here.
  EXPECT_EQ(WriteRegularFile((dir / "fifo").string(), "x"), FileFault::kNotRegular);
  EXPECT_EQ(WriteRegularFile((dir / "dangling").string(), "x"), FileFault::kBrokenLink);
  EXPECT_EQ(WriteRegularFile((dir / "no" / "x").string(), "x"), FileFault::kPathNotFound);
  EXPECT_EQ(WriteRegularFile("", "x"), FileFault::kNoName);
  // Without Commit the target keeps what it had.
  xp::test::Spit(dir / "kept", "old");
  {
    // The inner block ends the life of f before the checks, so they see the folder after its
    // destructor has run.
    ReplacementFile f;
    ASSERT_EQ(f.Open((dir / "kept").string()), FileFault::kNone);
    ASSERT_EQ(f.Write("new"), FileFault::kNone);
  }
  EXPECT_EQ(xp::test::Slurp(dir / "kept"), "old");
  // The list has neither "gone" nor a temporary: the refused write did not create the link's
  // target, and the dropped replacement left no file behind.
  EXPECT_EQ(xp::test::EntryNames(dir), (std::vector<std::string>{"dangling", "fifo", "kept"}));
  fs::remove_all(dir);
}

}  // namespace
