// SPDX-License-Identifier: MIT
#include <sys/wait.h>
#include <algorithm>

#include "tests/common/StoreFixture.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/os/MessageBox.h"

using namespace xp;
using namespace xp::platform;

namespace {

using RegistryTest = StoreTest;

// Gives back the value as text. A missing key, a missing value and an empty string all come back
// as "", so tests that must tell these apart use ReadRegistryString, which returns std::nullopt
// for a missing value.
std::string Read(const std::string& sub, const std::string& name) {
  return basError::ReadRegistryValue(HKEY_CURRENT_USER, sub, name);
}

}  // namespace

// Fills one key with values of different types and sizes, then reads them all through Read.
// Ordinary values go in through the Write helpers. Byte sequences those helpers would not produce,
// such as text without its zero, go in through RegSetValueExA with an explicit size.
TEST_F(RegistryTest, ReadRegistryValueRules) {
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "s", "text");
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "e", "%HOME%/x", REG_EXPAND_SZ);
  // A dword reads back as a signed 32-bit number in decimal: 0xFFFFFFFE is 4294967294, less
  // 4294967296 gives -2. The next two values are the ends of that signed range.
  WriteRegistryDword(HKEY_CURRENT_USER, "Software\\T", "d", 0xFFFFFFFEu);
  WriteRegistryDword(HKEY_CURRENT_USER, "Software\\T", "min", 0x80000000u);
  WriteRegistryDword(HKEY_CURRENT_USER, "Software\\T", "max", 0x7FFFFFFFu);
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "long", std::string(1024, 'a'));  // 1,025 bytes with its zero
  // The limit is 1,024 stored bytes, with the closing zero counted if there is one. These 1,023
  // characters and their zero just fit, while one character more makes the whole value read as ""
  // instead of being cut short.
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "fits", std::string(1023, 'b'));
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\T", "spaces", "   ");
  HKEY k = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\T", &k), ERROR_SUCCESS);
  // Text ends at its first zero byte, so these five bytes read as "ab" and the 'c' is dropped. The
  // next array has no zero at all and must still read as exactly its two characters.
  const uint8_t embedded[] = {'a', 'b', 0, 'c', 0};
  const uint8_t unterminated[] = {'x', 'y'};
  const std::vector<uint8_t> full(1024, 'z');  // 1,024 bytes, no zero byte
  const uint8_t bin[] = {1, 2, 3, 4};
  ASSERT_EQ(RegSetValueExA(k, "embedded", REG_SZ, embedded, sizeof embedded), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "unterminated", REG_SZ, unterminated, sizeof unterminated), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "full", REG_EXPAND_SZ, full.data(), 1024), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(k, "bin", REG_BINARY, bin, sizeof bin), ERROR_SUCCESS);
  // Only the bytes 1 and 2 are stored under a type that normally has four. With the lowest byte
  // first and the rest zero they read as 1 + 2 * 256 = 513.
  ASSERT_EQ(RegSetValueExA(k, "shortdword", REG_DWORD, bin, 2), ERROR_SUCCESS);
  RegCloseKey(k);
  struct Case {
    const char* name;
    std::string want;
  };
  // The expected text for "bin" is the same "" as for the absent "none": binary data is not turned
  // into text. "e" keeps its percent signs, because reading does not expand the variable.
  const Case cases[] = {
      {"s", "text"},
      {"S", "text"},  // value names ignore case
      {"e", "%HOME%/x"},
      {"d", "-2"},
      {"min", "-2147483648"},
      {"max", "2147483647"},
      {"long", ""},
      {"fits", std::string(1023, 'b')},
      {"spaces", "   "},
      {"embedded", "ab"},
      {"unterminated", "xy"},
      {"full", std::string(1024, 'z')},
      {"bin", ""},
      {"shortdword", "513"},  // the buffer is zero-filled
      {"none", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Read("Software\\T", c.name), c.want) << c.name;
  EXPECT_EQ(Read("Software\\Nope", "s"), "");
  EXPECT_EQ(Read("software\\t", "s"), "text");
  // A root handle that is not one of the known ones gives "" like any other missing value, even
  // though the key and the name exist under HKEY_CURRENT_USER.
  EXPECT_EQ(basError::ReadRegistryValue(0x12345678u, "Software\\T", "s"), "");
}

TEST_F(RegistryTest, DamagedStoreReadsAsMissingAndKeepsTheRest) {
  // Each damaged line fails in its own way: a quote that never closes, stray control bytes, a
  // dword of two digits, a type number too large for 32 bits, and an unknown escape. The last line
  // is sound and proves that reading goes on past the damage.
  Spit(store_,
       "[HKEY_CURRENT_USER\\Software\\Ombrix]\n\"ErrorLog\"=sz:\"unterminated\n\x01\x02garbage\n"
       "\"Bad\"=dword:12\n\"Bad2\"=hex(99999999999):00\n\"Bad3\"=sz:\"a\\q\"\n"
       "\"Other\"=sz:\"kept\"\n");
  EXPECT_EQ(Read("Software\\Ombrix", "ErrorLog"), "");
  EXPECT_EQ(Read("Software\\Ombrix", "Bad"), "");
  EXPECT_EQ(Read("Software\\Ombrix", "Bad2"), "");
  EXPECT_EQ(Read("Software\\Ombrix", "Bad3"), "");
  EXPECT_EQ(Read("Software\\Ombrix", "Other"), "kept");
  // Adding a value makes the store write its file anew. Lines it could not read must be carried
  // over as they stood, so that a slip in a hand edit does not cost the user the text.
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "New", "v");
  const std::string after = Slurp(store_);
  for (const char* kept : {"\x01\x02garbage", "\"ErrorLog\"=sz:\"unterminated", "\"Bad\"=dword:12", "\"Bad3\""})
    EXPECT_NE(after.find(kept), std::string::npos) << kept;
  EXPECT_EQ(Read("Software\\Ombrix", "New"), "v");
  EXPECT_EQ(Read("Software\\Ombrix", "Other"), "kept");
  // a damaged ErrorLog means no log, and the box still shows
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(5, "x", "P", 0, "Modul", "m");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(RegistryTest, CrLfLinesAndBinaryJunk) {
  std::string junk = "\xff\xfe\x00\x01[\x00]\r\n";
  junk.push_back('\0');
  junk += "\x80\x81\x82";
  // Every sound line here ends in CR LF. The carriage return belongs to the line end and must not
  // reach the value, or the path compared below would have one byte too many.
  Spit(store_, "[HKEY_CURRENT_USER\\Software\\Ombrix]\r\n\"ErrorLog\"=sz:\"" + (dir_ / "logs").string() +
                   "\"\r\n" + junk + "\r\n\"Count\"=dword:FFFFFFFF\r\n");
  EXPECT_EQ(Read("Software\\Ombrix", "ErrorLog"), (dir_ / "logs").string());
  EXPECT_EQ(Read("Software\\Ombrix", "Count"), "-1");
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(5, "x", "P", 0, "Modul", "m");
  // The handler takes its folder from the ErrorLog value just read, so the log file in this exact
  // place shows that the path came through the CR LF line whole.
  EXPECT_TRUE(fs::exists(dir_ / "logs" / "OmbrixError.txt"));
  // Replaces a value that stands after the junk, which needs the reader to have found it there and
  // the writer to put the junk back unchanged.
  ASSERT_EQ(WriteRegistryDword(HKEY_CURRENT_USER, "Software\\Ombrix", "Count", 7), ERROR_SUCCESS);
  EXPECT_EQ(Read("Software\\Ombrix", "Count"), "7");
  EXPECT_NE(Slurp(store_).find("\x80\x81\x82"), std::string::npos);
}

TEST_F(RegistryTest, DamagedLinesKeepTheirLineEndsSoARewriteReadsTheSame) {
  // With one carriage return less each damaged line would read as a key
  // header, a value line or a header without a key.
  const std::string damaged[] = {"[HKEY_CURRENT_USER\\Software\\B]\r\r", "\"X\"=sz:\"forged\"\r\r", "[]\r\r"};
  for (const std::string& line : damaged) {
    // "Y" stands after the damaged line and has no header of its own, so it shows which key the
    // reader thinks it is in. If the damaged line counted as a header, "Y" would leave Software\A;
    // if it counted as a value, "X" would read "forged".
    Spit(store_, "[HKEY_CURRENT_USER\\Software\\A]\n\"X\"=sz:\"kept\"\n" + line + "\n\"Y\"=sz:\"kept\"\n");
    // The first pass reads the file as laid out above, the second reads what the first pass's
    // write produced. A writer that dropped one carriage return would pass the first reads and
    // fail the second.
    for (int write = 0; write < 2; ++write) {
      EXPECT_EQ(Read("Software\\A", "X"), "kept") << write;
      EXPECT_EQ(Read("Software\\A", "Y"), "kept") << write;
      EXPECT_EQ(Read("Software\\B", "Y"), "") << write;
      // Writes to an unrelated key, so that the damaged line is only carried along and not itself
      // the target of the change.
      ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "Software\\C", "Other", "v"), ERROR_SUCCESS);
      EXPECT_NE(Slurp(store_).find("\n" + line + "\n"), std::string::npos) << "kept byte for byte";
    }
  }
}

TEST_F(RegistryTest, StoreThatIsNoFileRefusesWrites) {
  // A folder now stands where the store file should be. Reading treats that as an empty store, but
  // writing must return an error and leave the folder in place.
  fs::create_directories(store_);
  EXPECT_EQ(Read("Software\\Ombrix", "ErrorLog"), "");
  EXPECT_NE(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "x"), ERROR_SUCCESS);
  EXPECT_TRUE(fs::is_directory(store_));
  platform::MessageBoxCapture boxes;
  basError::ErrorHandler(5, "x", "P", 0, "Modul", "m");
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(RegistryTest, UnreadableStoreIsNeverRewritten) {
  // As an ordinary user (the superuser reads every file): a store the user
  // may not read must not be replaced by one holding only the new value.
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ErrorLog", "/keep");
  const std::string before = Slurp(store_);
  fs::permissions(store_, fs::perms::none);
  // Opens the folder to everyone, so that the child could create or replace files in it. What
  // stops the write must then be the unreadable store itself and not the folder's permissions.
  fs::permissions(dir_, fs::perms::all);
  // The attempt runs in a child process because giving up the superuser's identity cannot be
  // undone; the parent keeps its rights for the checks and the clean-up.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The group has to change first: once the user id is dropped, the process may no longer change
    // its group. Status 3 marks a failed set-up, apart from status 1 for a wrong result.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(3);
    const long rc = WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "Other", "v");
    const std::string got = Read("Software\\Ombrix", "ErrorLog");
    // The child reports through its exit status, since a failed expectation in it would not reach
    // the parent's results. _exit also skips the exit handlers and stream buffers inherited from
    // the parent.
    _exit(rc != ERROR_SUCCESS && got.empty() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Restored before the assertions below, because a failing ASSERT leaves the test at once and the
  // comparison at the end needs to read the file.
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Slurp(store_), before);
}

TEST_F(RegistryTest, RewriteKeepsPermissions) {
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "A", "1");
  // Sets a mode of 0600 by hand between two writes. A rewrite that made a new file with default
  // permissions could open the user's settings to others, which the check after the second write
  // would catch.
  fs::permissions(store_, fs::perms::owner_read | fs::perms::owner_write);
  WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "B", "2");
  EXPECT_EQ(fs::status(store_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Read("Software\\Ombrix", "A"), "1");
}

TEST_F(RegistryTest, ToolEditsTheStore) {
  struct Step {
    std::string args;
    int code;
    std::string out;
  };
  const std::string key = "'HKCU\\Software\\Ombrix'";
  // The steps run in order on one store, and later ones rely on what earlier ones left. Status 0
  // means done, 1 that the key or value is not there, 2 that the arguments are wrong. A refused
  // set changes nothing: 4294967296 is one more than 32 bits hold, and after it and "12abc" D
  // still reads -1 from the earlier 0xFFFFFFFF.
  const Step steps[] = {
      {"reg get " + key + " ErrorLog", 1, ""},
      {"reg set " + key + " ErrorLog '/var/log/a b'", 0, ""},
      {"reg get " + key + " ErrorLog", 0, "/var/log/a b\n"},
      {"reg get 'HKEY_CURRENT_USER\\Software\\Ombrix' errorlog", 0, "/var/log/a b\n"},
      {"reg set " + key + " E '%HOME%' --type expand_sz", 0, ""},
      {"reg get " + key + " E", 0, "%HOME%\n"},
      {"reg set " + key + " D -2 --type dword", 0, ""},
      {"reg get " + key + " D", 0, "-2\n"},
      {"reg set " + key + " D 0xFFFFFFFF --type dword", 0, ""},
      {"reg get " + key + " D", 0, "-1\n"},
      {"reg set " + key + " D 4294967296 --type dword", 2, ""},
      {"reg set " + key + " D 12abc --type dword", 2, ""},
      {"reg get " + key + " D", 0, "-1\n"},
      {"reg set " + key + " D 1 --type qword", 2, ""},
      {"reg set 'HKXX\\Software' D 1", 2, ""},
      {"reg delete " + key + " D", 0, ""},
      {"reg get " + key + " D", 1, ""},
      {"reg delete " + key + " D", 1, ""},
      {"reg get 'HKCU\\Software\\Nothing' D", 1, ""},
      {"reg", 2, ""},
      {"reg frob " + key + " D", 2, ""},
  };
  for (const auto& s : steps) {
    const auto r = Ombrix(s.args);
    EXPECT_EQ(r.code, s.code) << s.args;
    EXPECT_EQ(r.out, s.out) << s.args;
  }
  // what the tool wrote, the library reads
  EXPECT_EQ(Read("Software\\Ombrix", "ErrorLog"), "/var/log/a b");
  EXPECT_EQ(Read("Software\\Ombrix", "E"), "%HOME%");
}

// Four processes write 25 values each to the same file at the same time. A writer that put back
// contents it had read before another's change would wipe out that change, so all 100 values must
// be found at the end.
TEST_F(RegistryTest, WritersOfSeveralProcessesLoseNothing) {
  constexpr int kProcesses = 4, kValues = 25;
  pid_t pids[kProcesses];
  for (int p = 0; p < kProcesses; ++p) {
    pids[p] = ::fork();
    ASSERT_GE(pids[p], 0);
    if (pids[p] == 0) {
      // Each process has a key of its own and stores the loop index as the value, so a missing or
      // mixed-up value can be traced to its writer. The child leaves by _exit and never runs the
      // rest of the test.
      for (int i = 0; i < kValues; ++i)
        if (WriteRegistryDword(HKEY_CURRENT_USER, "Software\\Ombrix\\P" + std::to_string(p), "V" + std::to_string(i),
                               static_cast<uint32_t>(i)) != ERROR_SUCCESS)
          _exit(1);
      _exit(0);
    }
  }
  // All children must have ended before any value is read; a read during the writes could miss
  // values that are still to come.
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(Read("Software\\Ombrix\\P" + std::to_string(p), "V" + std::to_string(i)), std::to_string(i))
          << p << "/" << i;
}

TEST_F(RegistryTest, KeysAndNamesCompareWithoutCaseAndATreeEndsAtABackslash) {
  ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Tree", "v", "1"), ERROR_SUCCESS);
  ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Tree\\Sub", "v", "2"), ERROR_SUCCESS);
  // This key begins with the same letters as Software\Tree but is its sibling, not its child. It
  // must survive when that tree is deleted, as only a backslash after the name marks a subkey.
  ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "Software\\TreeOther", "v", "3"), ERROR_SUCCESS);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "SOFTWARE\\tree", "V"), "1");
  // Spelled in another case, this must replace the value "1" and not add a second one beside it;
  // otherwise the delete below would let the old value show again.
  ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "software\\TREE", "V", "4"), ERROR_SUCCESS);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Tree", "v"), "4");
  HKEY k = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TREE", &k), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "v"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "V"), ERROR_FILE_NOT_FOUND);  // the replaced line went with it
  RegCloseKey(k);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Tree", "v"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Tree\\Sub", "v"), "2");
  // Software\Tree has no value of its own left at this point, yet the delete succeeds because Sub
  // is still below it. The same call at the end finds nothing, as TreeOther does not count.
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "software\\tree"), ERROR_SUCCESS);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Tree\\Sub", "v"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\TreeOther", "v"), "3");
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, ControlCharactersInKeyPathsAndValueNamesAreRefused) {
  // A line break in a key path once wrote a section of its own, here a class
  // registration that CreateObject would load.
  const std::string forged = "Software\\X]\n[HKEY_CLASSES_ROOT\\Evil\\InprocServer32";
  // Put between the brackets of a header, this path would close the first one after X, break the
  // line and open a second header under HKEY_CLASSES_ROOT, with the value below it.
  EXPECT_EQ(WriteRegistryString(HKEY_CURRENT_USER, forged, "", "/tmp/evil.so"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, "Evil\\InprocServer32", ""), std::nullopt);
  // The refusal comes before the store is touched, so not even an empty file is created.
  EXPECT_FALSE(fs::exists(store_));

  ASSERT_EQ(WriteRegistryString(HKEY_CURRENT_USER, "Software\\Ombrix", "ok", "1"), ERROR_SUCCESS);
  const std::string before = Slurp(store_);
  // The string with a zero byte is given its length, since a plain literal would end there. The
  // list covers both ends of what is refused: low control characters up to 0x1F, and 0x7F.
  const std::string bad[] = {"a\nb", "a\rb", std::string("a\0b", 3), "a\x01", "\x1F", "a\x7F", "tab\there",
                             "x]\r\n[HKEY_CURRENT_USER\\Y", "\n[HKEY_CLASSES_ROOT\\Z]"};
  HKEY ok = 0;
  // A valid open key, so that in the loop the name is the only thing wrong, both for subkeys
  // created below this handle and for values set on it.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Ombrix", &ok), ERROR_SUCCESS);
  for (const std::string& name : bad) {
    SCOPED_TRACE(::testing::PrintToString(name));
    HKEY k = 0;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\" + name, &k), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCreateKeyExA(ok, name, &k), ERROR_INVALID_PARAMETER);
    // A refused create leaves the caller's handle as it was, so there is nothing to close.
    EXPECT_EQ(k, 0u);
    const uint8_t data[] = {'v', 0};
    EXPECT_EQ(RegSetValueExA(ok, name, REG_SZ, data, sizeof data), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WriteRegistryDword(HKEY_CURRENT_USER, "Software\\Ombrix", name, 1), ERROR_INVALID_PARAMETER);
  }
  RegCloseKey(ok);
  EXPECT_EQ(Slurp(store_), before);

  // The tool refuses them as bad arguments and writes nothing.
  const std::string key = "'HKCU\\Software\\Ombrix'";
  const std::string commands[] = {"reg set 'HKCU\\Software\\X]\n[HKEY_CLASSES_ROOT\\Evil\\InprocServer32' '' /tmp/e.so",
                                 "reg set " + key + " 'a\nb' v", "reg set " + key + " \"$(printf 'a\\tb')\" v",
                                 "reg set 'HKCU\\Software\\a\rb' n v", "reg get 'HKCU\\Software\\a\nb' n",
                                 "reg delete " + key + " 'a\nb'"};
  // Status 2 also holds for get and delete, where a well-formed name that does not exist would
  // give 1: the name is checked before it is looked up.
  for (const std::string& args : commands) EXPECT_EQ(Ombrix(args).code, 2) << args;
  EXPECT_EQ(Slurp(store_), before);
  EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, "Evil\\InprocServer32", ""), std::nullopt);
}

TEST_F(RegistryTest, WhatIsWrittenReadsBackAsTheSameKeyAndValue) {
  std::vector<uint8_t> everyByte(256);
  for (int i = 0; i < 256; ++i) everyByte[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  std::vector<uint8_t> text(everyByte.begin() + 1, everyByte.end());  // every byte but NUL, then the NUL
  text.push_back(0);
  // Turns text into the bytes to store, with or without a closing zero. It takes a string_view so
  // that a zero inside the text is kept when the length is given.
  auto bytes = [](std::string_view s, bool nul) {
    std::vector<uint8_t> v(s.begin(), s.end());
    if (nul) v.push_back(0);
    return v;
  };
  struct Case {
    std::string key, name;
    uint32_t type;
    std::vector<uint8_t> data;
  };
  // Keys, names and data use the characters that have a meaning in the file: brackets, quotes,
  // equals signs, backslashes and line breaks, as well as bytes that are not valid UTF-8. Empty
  // data and an empty string are separate cases, of no bytes and of one zero byte. Each case needs
  // a key of its own, because the sections are counted against the cases below.
  const Case cases[] = {
      {"Software\\Plain", "v", REG_SZ, bytes("text", true)},
      {"Software\\A]B", "[", REG_SZ, text},
      {"Software\\[C", "]", REG_EXPAND_SZ, text},
      {"Software\\D]", "[Section]", REG_SZ, bytes("\n[HKEY_CLASSES_ROOT\\Evil]\n\"\"=sz:\"x\"\r\n", true)},
      {"Software\\\"q\"=sz:", "\"", REG_BINARY, everyByte},
      {"Software\\ spaces ", "\\", REG_SZ, bytes("\\x41 \\\" \\", true)},
      {"Software\\Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e", REG_SZ, bytes("\xC3\xA9", true)},
      {"Software\\\x80\xFF", "\xFE\xFF", REG_SZ, bytes("no end", false)},
      {"Software\\Nul", "=sz:\"x\"", REG_SZ, bytes(std::string_view("a\0b", 3), true)},
      {"Software\\Dword", "", REG_DWORD, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"Software\\Empty", "empty", REG_SZ, {}},
      {"Software\\Odd", "type", 0x7FFFFFFF, {1, 2, 3}},
      {"Software\\Deep\\er\\still", "x y", REG_SZ, bytes("", true)},
  };
  for (const auto& c : cases) {
    HKEY k = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, c.key, &k), ERROR_SUCCESS) << c.key;
    ASSERT_EQ(RegSetValueExA(k, c.name, c.type, c.data.data(), static_cast<uint32_t>(c.data.size())), ERROR_SUCCESS)
        << c.key << " " << c.name;
    RegCloseKey(k);
  }
  // Read back from the file alone, after every write.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.key) + " " + ::testing::PrintToString(c.name));
    HKEY k = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, c.key, 0, 0x20019, &k), ERROR_SUCCESS);
    uint32_t type = 0, size = 0;
    // The first query passes no buffer and only learns the size; the second fetches the bytes into
    // a buffer of that size. Comparing raw bytes and type shows differences that a read as text
    // would hide.
    ASSERT_EQ(RegQueryValueExA(k, c.name, &type, nullptr, &size), ERROR_SUCCESS);
    std::vector<uint8_t> got(size);
    ASSERT_EQ(RegQueryValueExA(k, c.name, &type, got.data(), &size), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(got, c.data);
  }
  // Every section of the file is a key that was written: nothing else was forged.
  std::istringstream lines(Slurp(store_));
  std::string line;
  int sections = 0;
  while (std::getline(lines, line)) {
    // Looks at the raw lines without the store's own reader, so a line break written unescaped
    // inside a value would show here as a header of its own.
    if (line.empty() || line[0] != '[') continue;
    ++sections;
    const bool known = std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) {
      return line == "[HKEY_CURRENT_USER\\" + c.key + "]";
    });
    EXPECT_TRUE(known) << line;
  }
  // The check above finds headers that should not be there; the count also finds one that is
  // missing or written twice.
  EXPECT_EQ(sections, static_cast<int>(std::size(cases)));

  // The tool's values may hold line breaks and brackets; they stay data.
  const std::string value = "x\n[HKEY_CLASSES_ROOT\\Evil\\InprocServer32]\n\"\"=sz:\"/tmp/e.so\"";
  EXPECT_EQ(Ombrix("reg set 'HKCU\\Software\\Plain' multi '" + value + "'").code, 0);
  EXPECT_EQ(Ombrix("reg get 'HKCU\\Software\\Plain' multi").out, value + "\n");
  EXPECT_EQ(ReadRegistryString(HKEY_CLASSES_ROOT, "Evil\\InprocServer32", ""), std::nullopt);
}

TEST_F(RegistryTest, AStoreWrittenByHandKeepsReadingAsBefore) {
  // Names with control characters that only an edit by hand can give still read.
  Spit(store_, "[HKEY_CURRENT_USER\\Software\\a\x01z]\n\"tab\\x09name\"=sz:\"v1\"\n\"x\"=sz:\"v2\"\n");
  // The file spells the tab as \x09 and the caller passes a real tab: names are compared after
  // their escapes are decoded. The key holds its control byte unescaped.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\a\x01z", "tab\tname"), "v1");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\a\x01z", "x"), "v2");
  HKEY k = 0;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\a\x01z", 0, 0x2003F, &k), ERROR_SUCCESS);
  // Such names can be opened, read and deleted although creating them is refused, so a user can
  // still clean up a store edited by hand.
  EXPECT_EQ(RegDeleteValueA(k, "tab\tname"), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\a\x01z", "tab\tname"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\a\x01z", "x"), "v2");
}

TEST_F(RegistryTest, TheLastReadableLineOfANameWinsWhateverItsCaseOrEscapes) {
  // Names are compared as their escapes read, without case; a damaged later
  // line, a name one byte longer or shorter and another key never win.
  Spit(store_,
       "[HKEY_CURRENT_USER\\Software\\Hand]\n"
       "\"Q\\\"uote\\\\d\"=sz:\"first\"\n"
       "\"q\\x22UOTE\\x5Cd\"=sz:\"second\"\n"
       "\"Q\\\"uote\\\\\"=sz:\"shorter\"\n"
       "\"Q\\\"uote\\\\dd\"=sz:\"longer\"\n"
       "\"Q\\\"uote\\\\d\"=sz:\"damaged\n"
       "[HKEY_CURRENT_USER\\Software\\Other]\n"
       "\"Q\\\"uote\\\\d\"=sz:\"other key\"\n");
  // \x22 is a quote and \x5C a backslash, so the first two lines name the same value and the later
  // one wins. The last line of that name has no closing quote and is passed over, which leaves
  // "second" and not a missing value.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Hand", "q\"uote\\D"), "second");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Hand", "Q\"uote\\"), "shorter");
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Hand", "Q\"uote\\dd"), "longer");
  // This name is only the beginning of the names in the file, and a beginning is not a match.
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Hand", "Q\"uote"), std::nullopt);
  EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\Other", "Q\"UOTE\\d"), "other key");
}
