// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <sstream>

#include "Script.h"
#include "xpPicture/errors/basError.h"
#include "xpPicture/platform/runtime/Object.h"

using namespace xp::rt;

namespace {

// An object with a property, a by-reference method and a child object.
class Thing : public Object {
 public:
  int32_t value = 0;
  std::shared_ptr<Thing> child;
  std::string log;
  std::string_view ClassName() const override { return "Thing"; }
  // The ids here must match the cases in Invoke, which is written by hand and not driven by a
  // table.
  std::span<const MemberInfo> Members() const override {
    static const MemberInfo kMembers[] = {
        {"Value", 1, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT, "Long", ""},
        {"Child", 2, DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUTREF, "Thing", ""},
        {"Add", 3, DISPATCH_METHOD, "Long", ""},
        {"Fail", 4, DISPATCH_METHOD, "", ""},
    };
    return kMembers;
  }
  Variant Invoke(int32_t id, uint16_t kind, Args a) override {
    switch (id) {
      case 1:
        // The put returns early; any other kind falls to the read on the next line.
        if (kind == DISPATCH_PROPERTYPUT) { value = a.back().ToLong(); return {}; }
        return Variant(value);
      case 2:
        // The cast gives null for an object of another class, so such an assignment clears the
        // child without an error.
        if (kind == DISPATCH_PROPERTYPUTREF) { child = std::dynamic_pointer_cast<Thing>(a.back().ToObject()); return {}; }
        return Variant(ObjectRef(child));
      case 3: {
        int32_t sum = 0;
        // Takes any number of arguments, none included, which then sums to 0. The count goes into
        // the log, so a test can tell how many arguments the script passed.
        for (auto& v : a) sum += v.ToLong();
        log += "Add" + std::to_string(a.size()) + ";";
        return Variant(sum);
      }
      case 4:
        // The handler reports the error as a message box and returns, so the method ends normally
        // and the script goes on with its next line.
        xp::basError::ErrorHandler(53, "File not found", "Fail", 0, "Modul", "m");
        return {};
    }
    Raise(errNotSupported);
  }
};

// Writes each command down as text ending in a semicolon, so one string comparison checks the
// calls, their arguments and their order. Nothing is drawn, and no file is read or written.
class FakeHost : public ombrix::script::Host {
 public:
  std::shared_ptr<Thing> p1 = std::make_shared<Thing>();
  std::string calls;
  void Form(int32_t w, int32_t h) override { calls += "form " + std::to_string(w) + "x" + std::to_string(h) + ";"; }
  // Gives back the same p1 whatever name is asked for, and leaves the position and size out of the
  // record.
  ObjectRef Add(const std::string& c, const std::string& n, int32_t, int32_t, int32_t, int32_t) override {
    calls += "add " + c + " " + n + ";";
    return p1;
  }
  // P1 is known from the start, so a script can use it without an add line. The null for other
  // names is what leads to the "unknown name" message.
  ObjectRef Lookup(const std::string& name) override { return name == "P1" ? p1 : nullptr; }
  void Move(int32_t x, int32_t y, bool screen) override {
    calls += std::string(screen ? "move screen " : "move ") + std::to_string(x) + "," + std::to_string(y) + ";";
  }
  void Button(const std::string& b, bool down) override { calls += (down ? "down " : "up ") + b + ";"; }
  void Click(const std::string& b) override { calls += "click " + b + ";"; }
  void Key(const std::string& k) override { calls += "key " + k + ";"; }
  void Wait(int32_t ms) override { calls += "wait " + std::to_string(ms) + ";"; }
  void Shot(const std::string& p, bool screen) override { calls += (screen ? "shot screen " : "shot ") + p + ";"; }
  void Save(const std::string& p) override { calls += "save " + p + ";"; }
  void Load(const std::string& p) override { calls += "load " + p + ";"; }
  Variant LoadPicture(const std::string& p) override {
    calls += "pic " + p + ";";
    // A new Thing each time, so the result passes the cast in Thing's Child member and can be used
    // as a child.
    return Variant(ObjectRef(std::make_shared<Thing>()));
  }
};

struct Result {
  int status;
  std::string out, err;
};

// Runs a script from memory and collects its status and both outputs. The host is passed by
// reference, so the caller can look at what was recorded afterwards.
Result RunScript(FakeHost& host, const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out, err;
  const int status = ombrix::script::Run(in, host, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

TEST(Script, CommandsReachTheHost) {
  FakeHost h;
  auto r = RunScript(h,
                     "form 320 200   ' a comment\n"
                     "add xpPicture P1 10 10 64 48\n"
                     "move 20, 20\ndown left\nup right\nclick\nkey F1\nwait 100\n"
                     "shot \"out/over.png\"\nsave \"out/f.frm\"\nload \"out/f.frm\"\n"
                     "move screen 500, 400\nshot screen \"out/all.png\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // Shows what the parser settles before the host is called: quotes are stripped, the comment is
  // dropped, the comma between coordinates is optional, and a bare click means the left button.
  EXPECT_EQ(h.calls,
            "form 320x200;add xpPicture P1;move 20,20;down left;up right;click left;key F1;wait 100;"
            "shot out/over.png;save out/f.frm;load out/f.frm;move screen 500,400;shot screen out/all.png;");
}

TEST(Script, ExpressionsAssignmentsAndCalls) {
  FakeHost h;
  // Plus binds tighter than &, so the third line joins "a", 3, "B" and "True" into a3BTrue. Len
  // counts vbCrLf as two characters, giving 4.
  auto r = RunScript(h,
                     "P1.Value = &HFF\n"
                     "print P1.Value\n"
                     "print \"a\" & 1 + 2 & Chr(66) & True\n"
                     "print P1.Add(1, 2, 3)\n"
                     "P1.Add 4, 5\n"
                     "Set P1.Child = LoadPicture(\"x.bmp\")\n"
                     "P1.Child.Value = -7\n"
                     "print P1.Child.Value * 2\n"
                     "print Len(\"ab\" & vbCrLf)\n"
                     "print 7 \\ 2, \n");
  EXPECT_EQ(r.status, 2);  // the last line has a stray comma
  EXPECT_EQ(r.out, "255\na3BTrue\n6\n-14\n4\n");
  // The form with brackets and the statement form without them reach the same method, with three
  // and two arguments.
  EXPECT_EQ(h.p1->log, "Add3;Add2;");
  EXPECT_NE(r.err.find("line 10"), std::string::npos) << r.err;
}

TEST(Script, ErrorsNameTheirLine) {
  struct Case {
    const char* script;
    const char* message;
  };
  const Case cases[] = {
      {"form 10 10\nP1.Missing = 1\n", "line 2: Thing has no member 'Missing'"},
      {"print Q9.Value\n", "line 1: unknown name 'Q9'"},
      {"print \"open\n", "line 1: unterminated string"},
      {"\n\nprint 1 / 0\n", "line 3: run-time error 11"},
      {"print Chr(300)\n", "line 1: run-time error 5"},
      {"wait -1\n", "line 1: wait needs"},
      {"Set P1.Value = 3\n", "line 1:"},
  };
  for (const auto& c : cases) {
    // A new host for each row, so no state carries over from an earlier script.
    FakeHost h;
    auto r = RunScript(h, c.script);
    EXPECT_EQ(r.status, 2) << c.script;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.script << " -> " << r.err;
  }
}

TEST(Script, NestingIsBoundedAndReportedWithItsLine) {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string line;
    bool ok;
  };
  // Brackets, signs, Not and function calls each nest in their own way, and all must run into the
  // same limit. The huge counts check that the script ends with an error message and does not
  // exhaust the stack.
  const Case cases[] = {
      {"x = " + repeat("(", 10000) + "1" + repeat(")", 10000), false},
      {"print " + repeat("-", 40000) + "1", false},
      {"print " + repeat("Not ", 50000) + "True", false},
      {"print " + repeat("Chr(", 20000) + "65" + repeat(")", 20000), false},
      {"x = " + repeat("(", 257) + "1" + repeat(")", 257), false},
      // 256 levels in all: the brackets and the one number inside them
      {"x = " + repeat("(", 255) + "1" + repeat(")", 255), true},
      {"print " + repeat("- ", 255) + "1", true},
  };
  for (const auto& c : cases) {
    // Only the start of the line, as the longest one has over 200000 characters.
    SCOPED_TRACE(c.line.substr(0, 20));
    FakeHost h;
    auto r = RunScript(h, "print 1\n" + c.line + "\nprint 2\n");
    if (c.ok) {
      EXPECT_EQ(r.status, 0) << r.err;
      // Only the tail is compared, since an accepted print line writes output of its own in
      // between.
      EXPECT_EQ(r.out.substr(r.out.size() - 2), "2\n");
    } else {
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.out, "1\n");
      EXPECT_NE(r.err.find("line 2: the expression nests deeper than 256 levels"), std::string::npos) << r.err;
    }
  }
}

TEST(Script, MessageBoxesPrintWithEscapedLineEnds) {
  FakeHost h;
  auto r = RunScript(h, "P1.Fail\nprint 1\n");
  EXPECT_EQ(r.status, 0);
  // A search that may only match at position 0, so this is a "starts with" test. The line ends
  // inside the box appear as a backslash and an n, which keeps the box on one output line.
  EXPECT_EQ(r.out.rfind("msgbox Error: Error no.: 53\\nError description: File not found\\n", 0), 0u) << r.out;
  // The real line end after the version closes the box, and the 1 behind it proves that the script
  // continued.
  EXPECT_NE(r.out.find("\\nVersion: 2.8.0\n1\n"), std::string::npos) << r.out;
}
