// The property bag and form files: every kind of value reads back exactly;
// a damaged file is refused with its line and nothing changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Recorder.h"
#include "xpPicture/platform/framework/FormFile.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
using namespace desktop_test;
namespace hl = xp::platform::headless;
namespace rt = xp::rt;
using xp::False;
using xp::True;

namespace {

// A key is stored only while its value differs from the default passed with it, and keys are
// matched without regard to case.
TEST(PropertyBag, MissingKeysGiveTheDefaultAndDefaultsAreNotStored) {
  PropertyBag bag;
  EXPECT_EQ(bag.ReadProperty("BackColor", rt::Variant(int32_t(0x8000000F))).ToLong(), int32_t(0x8000000F));
  // The third argument is the default. All four values here (a number, a Boolean, an empty object
  // and an empty text) equal theirs, so the bag stays empty.
  bag.WriteProperty("BackColor", rt::Variant(int32_t(0x8000000F)), rt::Variant(int32_t(0x8000000F)));
  bag.WriteProperty("Enabled", rt::Variant::FromBoolean(True), rt::Variant::FromBoolean(True));
  bag.WriteProperty("Picture", rt::Variant(rt::ObjectRef()), rt::Variant(rt::ObjectRef()));
  bag.WriteProperty("PlixToolTip", rt::Variant(""), rt::Variant(""));
  EXPECT_TRUE(bag.Entries().empty());
  bag.WriteProperty("MaskColor", rt::Variant(int32_t{255}), rt::Variant(int32_t(0xFF00FF)));
  bag.WriteProperty("Enabled", rt::Variant::FromBoolean(False), rt::Variant::FromBoolean(True));
  // Finds the entry written as "MaskColor" and changes its value from 255 to 7. The entry keeps
  // its first spelling and place, so the count stays at two: MaskColor and Enabled.
  bag.WriteProperty("maskcolor", rt::Variant(int32_t{7}), rt::Variant(int32_t(0xFF00FF)));
  ASSERT_EQ(bag.Entries().size(), 2u);
  EXPECT_EQ(bag.Entries()[0].first, "MaskColor");
  EXPECT_EQ(bag.ReadProperty("MASKCOLOR", rt::Variant(int32_t{0})).ToLong(), 7);
  // Writing the default again takes the key out.
  bag.WriteProperty("Enabled", rt::Variant::FromBoolean(True), rt::Variant::FromBoolean(True));
  EXPECT_FALSE(bag.Has("Enabled"));
  // By name, as a control's code calls it.
  auto shared = std::make_shared<PropertyBag>(bag);
  std::vector<rt::Variant> a{rt::Variant("Missing"), rt::Variant(int16_t{5000})};
  EXPECT_EQ(rt::CallMethod(shared, "ReadProperty", a).ToLong(), 5000);
}

// Registers a Recorder class that LoadForm can create by name, and keeps every instance in `made`,
// so a test can look into the control that a loaded form holds.
class FormFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hl::ResetDesktop();
    RegisterUserControlClass("Recorder", [this] {
      auto r = std::make_shared<Recorder>(log, "rec");
      made.push_back(r);
      return r;
    });
    // The running test's name is part of the path, so tests of this fixture do not share a file.
    path = std::string(OMBRIX_BINARY_DIR) + "/desktop-form-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".frm";
  }
  void TearDown() override {
    // Not every test writes the file; remove just returns false when there is none.
    std::filesystem::remove(path);
    made.clear();
    hl::ResetDesktop();
  }
  // Read and Write use binary mode, so the CR LF line ends are compared and damaged byte for byte.
  static std::string Read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream os;
    os << f.rdbuf();
    return os.str();
  }
  static void Write(const std::string& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << text;
  }

  std::vector<std::string> log;
  std::vector<std::shared_ptr<Recorder>> made;
  std::string path;
};

// Six different colours in an uneven shape, so swapped rows, columns or colour channels would show
// up in a comparison.
PictureRef Pixels3x2() {
  Surface s(3, 2);
  const uint32_t px[] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF, 0x00000000, 0x00123456};
  std::copy(std::begin(px), std::end(px), s.pixels.begin());
  return PictureFromSurface(s);
}

// Saves a form with every kind of property value, loads it, compares each part, then saves the
// loaded form again and expects the same bytes.
TEST_F(FormFileTest, EveryKindOfValueReadsBackExactly) {
  auto form = std::make_shared<Form>("frmMain");
  form->SetCaption("Main \"window\"");
  form->Move(30, 45, 300 * 15, 200 * 15);
  form->SetBackColor(0x00336699);
  auto rec = std::make_shared<Recorder>(log, "rec");
  auto uc = form->PlaceUserControl(std::make_shared<UserControl>("Recorder", rec), "xpPicture1");
  uc->SetPixelBounds(10, 20, 36, 36);
  PropertyBag& b = rec->toWrite;
  // Quotes, a backslash, a line break, a tab and letters outside ASCII all have to survive being
  // written inside a quoted text on one line.
  b.WriteProperty("PlixToolTip", rt::Variant("line 1\r\nline \"2\"\t\\ äöü"));
  b.WriteProperty("BackColor", rt::Variant(int32_t(0x8000000F)));
  b.WriteProperty("MaskColor", rt::Variant(int32_t(0xFF00FF)));
  b.WriteProperty("Enabled", rt::Variant::FromBoolean(False));
  b.WriteProperty("AutoSize", rt::Variant::FromBoolean(True));
  b.WriteProperty("OLEDropMode", rt::Variant(int16_t{-32768}));
  b.WriteProperty("PlixToolTipDelay", rt::Variant(int16_t{5000}));
  // The smallest 32-bit number, written as a subtraction because 2147483648 does not fit an int as
  // a literal.
  b.WriteProperty("MousePointer", rt::Variant(int32_t{-2147483647 - 1}));
  b.WriteProperty("Picture", rt::Variant(rt::ObjectRef(Pixels3x2())));
  b.WriteProperty("MouseIcon", rt::Variant(rt::ObjectRef()));
  b.WriteProperty("Ratio", rt::Variant(0.1f));
  // One third has no exact decimal or binary form, so it reads back equal only if the file carries
  // enough digits.
  b.WriteProperty("Precise", rt::Variant(1.0 / 3.0));
  b.WriteProperty("Byte", rt::Variant(uint8_t{255}));
  b.WriteProperty("Blob", rt::Variant(rt::ByteArray(std::vector<uint8_t>{0, 1, 2, 255})));
  b.WriteProperty("EmptyBlob", rt::Variant(rt::ByteArray()));
  b.WriteProperty("Nothing", rt::Variant());
  b.WriteProperty("EmptyText", rt::Variant(""));
  auto lbl = form->Add<Label>("lblCaption");
  lbl->SetCaption("Hello");
  lbl->SetBackStyle(0);
  lbl->SetPixelBounds(1, 2, 3, 4);
  lbl->SetVisible(False);
  auto list = form->Add<ListBox>("lstItems");
  list->AddItem("a");
  list->AddItem("b");
  auto tmr = form->Add<TimerControl>("tmrTick");
  tmr->SetInterval(250);
  auto box = form->Add<PictureBox>("picBox");
  box->SetBackColor(0x00ABCDEF);
  box->SetPicture(Pixels3x2());

  ASSERT_TRUE(SaveForm(*form, path));
  const std::string first = Read(path);
  // Lets go of the first form before loading. `rec` still holds the control's code, so the
  // reference b stays valid for the comparison below.
  form.reset();

  log.clear();
  FormRef again = LoadForm(path);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(log.front(), "rec.Initialize");
  EXPECT_EQ(log[1], "rec.ReadProperties");  // restored, not initialised
  const PropertyBag& saved = made[0]->saved;
  ASSERT_EQ(saved.Entries().size(), b.Entries().size());
  // Entries are compared by position, so the order in which they were written must survive as
  // well.
  for (size_t i = 0; i < saved.Entries().size(); ++i) {
    const auto& [k, v] = saved.Entries()[i];
    const auto& [k0, v0] = b.Entries()[i];
    EXPECT_EQ(k, k0);
    EXPECT_EQ(v.Type(), v0.Type()) << k;
    if (v.IsObject()) {
      const PictureRef p = AsPicture(v), p0 = AsPicture(v0);
      // An object that was empty must come back empty, and a picture as a picture; only then are
      // the pixels compared.
      ASSERT_EQ(p == nullptr, p0 == nullptr) << k;
      if (p) {
        EXPECT_EQ(p->Pixels().pixels, p0->Pixels().pixels) << k;
      }
    } else if (v.Type() == rt::vbByteArray) {
      EXPECT_EQ(v.ToByteArray().vec(), v0.ToByteArray().vec()) << k;
    } else {
      EXPECT_TRUE(v.SameValue(v0)) << k << ": " << v.ToString() << " vs " << v0.ToString();
    }
  }
  EXPECT_EQ(saved.ReadProperty("Ratio").ToSingle(), 0.1f);
  EXPECT_EQ(saved.ReadProperty("Precise").ToDouble(), 1.0 / 3.0);
  EXPECT_EQ(again->Caption(), "Main \"window\"");
  EXPECT_EQ(again->BackColor(), 0x00336699u);
  auto uc2 = std::dynamic_pointer_cast<UserControl>(again->Find("xpPicture1"));
  ASSERT_TRUE(uc2);
  EXPECT_EQ(uc2->PixelBounds().left, 10);
  EXPECT_EQ(uc2->PixelWidth(), 36);
  auto lbl2 = std::dynamic_pointer_cast<Label>(again->Find("lblCaption"));
  ASSERT_TRUE(lbl2);
  EXPECT_EQ(lbl2->Caption(), "Hello");
  EXPECT_EQ(lbl2->Visible(), False);
  EXPECT_EQ(std::dynamic_pointer_cast<ListBox>(again->Find("lstItems"))->List(1), "b");
  EXPECT_EQ(std::dynamic_pointer_cast<TimerControl>(again->Find("tmrTick"))->Interval(), 250);
  auto box2 = std::dynamic_pointer_cast<PictureBox>(again->Find("picBox"));
  // Point takes twips, 15 to a pixel, so this asks for pixel (2, 1), the last one of Pixels3x2.
  // The surface holds it as 0x123456 with red highest, while Point answers with blue highest:
  // 0x563412.
  EXPECT_EQ(box2->Point(2 * 15, 15), 0x563412);

  // The loaded recorder starts with an empty toWrite. It is given what was read, or the second
  // save would write no properties and differ from the first.
  made[0]->toWrite = made[0]->saved;
  ASSERT_TRUE(SaveForm(*again, path));
  EXPECT_EQ(Read(path), first);
}

// Damages one spot of a good file per case and checks the line that the error names. It also
// checks that no window was added and that the file on disk was not touched.
TEST_F(FormFileTest, ADamagedFileIsRefusedWithItsLineAndChangesNothing) {
  auto form = std::make_shared<Form>("frm");
  auto rec = std::make_shared<Recorder>(log, "rec");
  form->PlaceUserControl(std::make_shared<UserControl>("Recorder", rec), "uc1");
  rec->toWrite.WriteProperty("PlixToolTip", rt::Variant("tip"));
  rec->toWrite.WriteProperty("Picture", rt::Variant(rt::ObjectRef(Pixels3x2())));
  form->Add<Label>("lbl");
  ASSERT_TRUE(SaveForm(*form, path));
  const std::string good = Read(path);
  // The lines of the good file, to damage one at a time.
  std::vector<std::string> lines;
  {
    std::istringstream in(good);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
  }
  // Gives the 1-based number of the first line that contains the text, or -1. `replace` also
  // changes the first match, so both mean the same spot when a text such as "Visible 1" occurs
  // more than once.
  auto lineOf = [&](const std::string& start) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(start) != std::string::npos) return static_cast<int>(i + 1);
    return -1;
  };
  // The text to replace must occur in the good file: otherwise find gives npos and
  // std::string::replace throws.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = good;
    t.replace(t.find(from), from.size(), to);
    return t;
  };
  struct Case {
    const char* what;
    std::string text;
    int line;
  };
  const int pictureLine = lineOf("\"Picture\" P");
  const int tipLine = lineOf("\"PlixToolTip\"");
  const int controlLine = lineOf("Begin Control \"Recorder\"");
  // A missing end is reported on the line where "End Form" should have stood, and text after the
  // end on the line that follows it. A repeated key is reported at the second one, though its case
  // differs. A setting the label refuses is reported at the label's Begin line, not at the
  // property.
  const std::vector<Case> cases = {
      {"wrong magic", replace("OmbrixForm 1", "OmbrixForm 2"), 1},
      {"unknown type", replace("\"PlixToolTip\" S", "\"PlixToolTip\" Q"), tipLine},
      {"unclosed text", replace("\"tip\"", "\"tip"), tipLine},
      {"bad escape", replace("\"tip\"", "\"t\\qip\""), tipLine},
      {"short picture", replace(" P 3 2 ", " P 3 3 "), pictureLine},
      {"bad base64", replace(" P 3 2 ", " P 3 2 !"), pictureLine},
      {"integer too large", replace("Place 0 0", "Place 99999999999 0"), lineOf("Place 0 0")},
      {"unknown class", replace("Begin Control \"Recorder\"", "Begin Control \"Nope\""), controlLine},
      {"unknown keyword", replace("Visible 1", "Visibel 1"), lineOf("Visible 1")},
      {"missing end", good.substr(0, good.find("End Form")), static_cast<int>(lines.size())},
      {"text after the end", good + "more\r\n", static_cast<int>(lines.size()) + 1},
      {"duplicate key", replace("    Property \"PlixToolTip\" S \"tip\"\r\n",
                                "    Property \"PlixToolTip\" S \"tip\"\r\n    Property \"plixtooltip\" S \"x\"\r\n"),
       tipLine + 1},
      {"refused setting", replace("Visible 1\r\n  End Control\r\nEnd Form",
                                  "Visible 1\r\n    Property \"BackStyle\" I 2\r\n  End Control\r\nEnd Form"),
       lineOf("Begin Control \"Label\"")},
  };
  // Counted while the original form is alive; a refused load must leave exactly this many windows
  // behind.
  const size_t windows = GetTopLevelWindows().size();
  for (const auto& c : cases) {
    Write(path, c.text);
    log.clear();
    try {
      LoadForm(path);
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const FormFileError& e) {
      EXPECT_EQ(e.Line(), c.line) << c.what << ": " << e.what();
    }
    EXPECT_EQ(GetTopLevelWindows().size(), windows) << c.what;
    EXPECT_EQ(Read(path), c.text) << c.what;
  }
  EXPECT_THROW(LoadForm(path + ".missing"), FormFileError);
  // A form that cannot be written leaves what was there.
  Write(path, good);
  // A DataObject has no form in the file, so the save fails, and the good file written just before
  // must still be there in full.
  rec->toWrite.WriteProperty("Object", rt::Variant(rt::ObjectRef(std::make_shared<DataObject>())));
  EXPECT_FALSE(SaveForm(*form, path));
  EXPECT_EQ(Read(path), good);
}

}  // namespace

namespace {

// Puts 3000 randomly damaged texts through parsing and building. Each must either give a form or
// throw FormFileError with a line of 1 or more; any other exception escapes the loop and fails the
// test.
TEST_F(FormFileTest, EveryDamagedByteIsEitherReadOrRefusedWithALine) {
  auto form = std::make_shared<Form>("frm");
  auto rec = std::make_shared<Recorder>(log, "rec");
  form->PlaceUserControl(std::make_shared<UserControl>("Recorder", rec), "uc1");
  rec->toWrite.WriteProperty("PlixToolTip", rt::Variant("a\tb"));
  rec->toWrite.WriteProperty("Picture", rt::Variant(rt::ObjectRef(Pixels3x2())));
  rec->toWrite.WriteProperty("Blob", rt::Variant(rt::ByteArray(std::vector<uint8_t>{1, 2, 3})));
  rec->toWrite.WriteProperty("Ratio", rt::Variant(2.5f));
  form->Add<Label>("lbl")->SetCaption("x");
  const std::string good = FormText(DescribeForm(*form));
  // A fixed seed makes every run try the same damage, so a failure can be repeated. The lowest
  // eight bits are shifted away because they repeat after short cycles in a generator of this
  // kind.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // Mostly bytes that mean something to the format, such as quotes, backslashes, spaces, line
  // ends, signs and digits, so that edits reach deeper into the parser than random bytes would.
  const char kBytes[] = {'"', '\\', ' ', '\n', '-', '9', 'x', '=', 'A', '\0', 'P', 'E'};
  int refused = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(next() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t at = next() % text.size();
      switch (next() % 3) {
        case 0: text[at] = kBytes[next() % sizeof kBytes]; break;
        // `at` lies inside the text, and erase stops at the end by itself when fewer bytes are
        // left than asked for.
        case 1: text.erase(at, 1 + next() % 8); break;
        default: text.insert(at, 1, kBytes[next() % sizeof kBytes]);
      }
      // The next edit takes its position modulo the size, which must not be zero.
      if (text.empty()) text = "x";
    }
    try {
      FormRef f = BuildForm(ParseFormText(text));
      EXPECT_TRUE(f);
    } catch (const FormFileError& e) {
      EXPECT_GE(e.Line(), 1) << e.what();
      ++refused;
    }
  }
  // Guards the test itself: if few texts were refused, the edits would hardly be testing the
  // refusals.
  EXPECT_GT(refused, 1000);
}

}  // namespace

namespace {

// A form file of the given body lines (between the form's Place and End Form).
std::string FormWith(const std::string& formPlace, const std::string& body) {
  return "OmbrixForm 1\r\nBegin Form \"F\"\r\n  Caption \"x\"\r\n  Place " + formPlace + "\r\n" + body +
         "End Form\r\n";
}

std::string ControlAt(const std::string& name, const std::string& place) {
  return "  Begin Control \"Label\" \"" + name + "\" -1\r\n    Place " + place + "\r\n  End Control\r\n";
}

// Gives the 1-based line on which the nth match of `what` starts, or -1 when there are fewer. It
// matches anywhere, so "  Place" also fits inside a control's deeper indented Place; the form's
// own comes first in the text and is found with nth 1.
int LineOf(const std::string& text, const std::string& what, int nth = 1) {
  int line = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, what.size(), what) == 0 && --nth == 0) return line;
    if (text[i] == '\n') ++line;
  }
  return -1;
}

TEST(FormFileLimits, SizesPositionsAndCountsPastTheLimitsAreRefusedWithTheirLine) {
  std::string many;
  // The loop includes 32768, which makes 32769 controls, one more than the limit. The properties
  // below go one past 2^20 in the same way, the last key being k1048576.
  for (int i = 0; i <= 32768; ++i) many += ControlAt("L" + std::to_string(i), "0 0 0 0");
  std::string props = "  Begin Control \"Label\" \"L\" -1\r\n";
  for (int i = 0; i <= (1 << 20); ++i) props += "    Property \"k" + std::to_string(i) + "\" E\r\n";
  props += "  End Control\r\n";
  struct Case {
    const char* what;
    std::string text;
    std::string at;  // the start of the refused line
    int nth;
  };
  // Sizes are limited per side (16384) and in total over the form and its controls. The total is
  // 8192 x 8192 = 67108864 pixels: two controls of 8192 x 4096 reach it exactly, so the third one,
  // of a single pixel, is refused at its own Place. Positions must lie between -32768 and 32767.
  const std::vector<Case> cases = {
      {"a form of 30000 x 30000", FormWith("0 0 30000 30000", ""), "  Place", 1},
      {"a form of 16385 pixels' width", FormWith("0 0 16385 10", ""), "  Place", 1},
      {"a control of 30000 x 30000", FormWith("0 0 10 10", ControlAt("L", "0 0 30000 30000")), "    Place", 1},
      {"a control at x 32768", FormWith("0 0 10 10", ControlAt("L", "32768 0 1 1")), "    Place", 1},
      {"a form at y -32769", FormWith("0 -32769 10 10", ""), "  Place", 1},
      {"a form of 8192 x 8192 and one pixel more",
       FormWith("0 0 8192 8192", ControlAt("L", "0 0 1 1")), "    Place", 1},
      {"two controls of 8192 x 4096 and a third",
       FormWith("0 0 0 0", ControlAt("A", "0 0 8192 4096") + ControlAt("B", "0 0 8192 4096") +
                               ControlAt("C", "0 0 1 1")),
       "    Place", 3},
      {"32769 controls", FormWith("0 0 10 10", many), "  Begin Control", 32769},
      {"2^20 + 1 properties", FormWith("0 0 10 10", props), "    Property \"k1048576\"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseFormText(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const FormFileError& e) {
      EXPECT_EQ(e.Line(), LineOf(c.text, c.at, c.nth)) << e.what();
    }
  }
}

// The other side of each limit. 16384 x 4096 is exactly 67108864 pixels, and so is 8191 x 8192
// plus a control of 1 x 8192. In the last text the form counts as 1 pixel after its second Place;
// had the first still counted, the control of 8192 x 8191 would go over.
TEST(FormFileLimits, EverythingUpToTheLimitsIsRead) {
  const std::vector<std::string> texts = {
      FormWith("-32768 32767 16384 4096", ""),
      FormWith("0 0 4096 16384", ""),
      FormWith("0 0 8191 8192", ControlAt("L", "-32768 -32768 1 8192")),
      // a Place given again replaces what the first one counted
      FormWith("0 0 8192 8192", "  Place 0 0 1 1\r\n" + ControlAt("L", "0 0 8192 8191")),
  };
  for (const auto& t : texts) EXPECT_NO_THROW(ParseFormText(t)) << t;
}

TEST_F(FormFileTest, AHostileFormOrAControlThatRunsOutOfMemoryIsRefusedAndNothingIsLeft) {
  const size_t windows = GetTopLevelWindows().size();
  // 155 bytes that once asked for 4 TB of pixels
  const std::string hostile = FormWith("0 0 1000000 1000000", ControlAt("L", "0 0 1000000 1000000"));
  Write(path, hostile);
  try {
    LoadForm(path);
    ADD_FAILURE() << "accepted";
  } catch (const FormFileError& e) {
    EXPECT_EQ(e.Line(), 4) << e.what();
  }
  EXPECT_EQ(GetTopLevelWindows().size(), windows);
  // A control whose settings need more memory than there is: the form goes
  // with the failure, which names the control's line.
  const std::string text =
      FormWith("0 0 100 100", ControlAt("L", "0 0 5 5") +
                                  "  Begin Control \"Recorder\" \"R\" -1\r\n    Place 0 0 5 5\r\n  End Control\r\n");
  Write(path, text);
  // Registers the class name again, so that LoadForm creates recorders with a hook that throws.
  // The bad_alloc comes from the hook while the control reads its properties, so the test uses up
  // no real memory.
  RegisterUserControlClass("Recorder", [this] {
    auto r = std::make_shared<Recorder>(log, "rec");
    r->onNotify = [](std::string_view n, rt::Args) {
      if (n == "ReadProperties") throw std::bad_alloc();
    };
    made.push_back(r);
    return r;
  });
  try {
    LoadForm(path);
    ADD_FAILURE() << "accepted";
  } catch (const FormFileError& e) {
    // The failure reaches the caller as a FormFileError at the control's Begin line, with a
    // message that mentions memory, instead of as a bare bad_alloc.
    EXPECT_EQ(e.Line(), LineOf(text, "  Begin Control \"Recorder\"")) << e.what();
    EXPECT_NE(std::string(e.what()).find("memory"), std::string::npos) << e.what();
  }
  // The form was partly built when the control failed, so this checks that it was taken down
  // again.
  EXPECT_EQ(GetTopLevelWindows().size(), windows);
}

TEST(FormFileLimits, RepeatedKeysAndControlsAreFoundAmongMany) {
  // The quick look-ups find a repeat anywhere: the first key again at the
  // end, in another case; the first control again at the end.
  std::string body = "  Begin Control \"Label\" \"L\" -1\r\n";
  for (int i = 0; i < 2000; ++i) body += "    Property \"Key" + std::to_string(i) + "\" E\r\n";
  body += "    Property \"KEY0\" E\r\n  End Control\r\n";
  const std::string keys = FormWith("0 0 10 10", body);
  // The inner catch checks the line and throws again, so the outer macro can still see that the
  // text was refused at all.
  EXPECT_THROW(
      {
        try {
          ParseFormText(keys);
        } catch (const FormFileError& e) {
          EXPECT_EQ(e.Line(), LineOf(keys, "    Property \"KEY0\"")) << e.what();
          throw;
        }
      },
      FormFileError);
  std::string controls;
  for (int i = 0; i < 2000; ++i) controls += ControlAt("L" + std::to_string(i), "0 0 1 1");
  controls += ControlAt("L0", "0 0 1 1");
  const std::string twice = FormWith("0 0 10 10", controls);
  try {
    ParseFormText(twice);
    ADD_FAILURE() << "accepted";
  } catch (const FormFileError& e) {
    // The first match is the original L0, the second the repeat at the end, which is the one to be
    // blamed. The closing quote keeps longer names from matching.
    EXPECT_EQ(e.Line(), LineOf(twice, "  Begin Control \"Label\" \"L0\"", 2)) << e.what();
  }
  // keys of one control do not clash with another's, nor with the form's
  const std::string apart = FormWith(
      "0 0 10 10", "  Property \"K\" E\r\n  Begin Control \"Label\" \"A\" -1\r\n    Property \"K\" E\r\n"
                   "  End Control\r\n  Begin Control \"Label\" \"B\" -1\r\n    Property \"K\" E\r\n  End Control\r\n");
  // Each control and the form have their own set of keys, so the three properties named "K" are
  // all accepted.
  EXPECT_NO_THROW(ParseFormText(apart));
}

}  // namespace

