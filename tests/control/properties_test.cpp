// Properties, notifications, persistence and the failures of the setters.
#include <algorithm>

#include "tests/common/ControlFixture.h"
#include "xpPicture/Server.h"
#include "xpPicture/about/PlixAbout.h"
#include "xpPicture/platform/runtime/CreateObject.h"

using namespace ctltest;
using xp::rt::Variant;

namespace {

// Pins names, ids and positions, since late-bound callers find members by name and compiled ones
// by dispid. A member added, moved or renumbered in the table has to be changed here as well.
TEST(xpPictureInterface, MembersAndEventsInInterfaceOrder) {
  const std::vector<std::pair<std::string, int32_t>> expected = {
      {"Enabled", 0x68030020},     {"PlixToolTip", 0x6803001F},  {"MouseIcon", 0x6803001E},
      {"MousePointer", 0x6803001D}, {"AutoSize", 0x6803001C},     {"PictureDown", 0x6803001B},
      {"PictureDis", 0x6803001A},   {"PictureOver", 0x68030019},  {"Picture", 0x68030018},
      {"SpecialEvents", 0x68030017}, {"About", -552},             {"OLEDropMode", 0x68030016},
      {"hWnd", 0x68030015},         {"BackColor", 0x68030014},    {"MaskColor", 0x68030013},
      {"BorderStyle", 0x68030012},  {"BackStyle", 0x68030011},    {"Stretch", 0x68030010},
      {"AllPicturesSame", 0x68030021}, {"MaskColorMode", 0x68030022}, {"LoadPNG", 0x60030033},
      {"ColorReplace", 0x60030034}, {"Point", 0x60030045},        {"PlixToolTipDelay", 0x68030048},
      {"MultiMedia", 0x68030047},   {"hdc", 0x68030046}};
  const auto members = xp::xpPicture::MemberTable();
  // The sizes are asserted first because the loop indexes both lists by the same i.
  ASSERT_EQ(members.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(members[i].name, expected[i].first);
    EXPECT_EQ(members[i].dispid, expected[i].second) << expected[i].first;
  }
  const auto events = xp::xpPicture::EventTable();
  const char* names[] = {"Click", "MouseUp", "MouseMove", "MouseDown", "MouseLeave", "MouseEnter",
                         "OLECompleteDrag", "OLEDragDrop", "OLEDragOver", "OLEGiveFeedback", "OLESetData",
                         "OLEStartDrag"};
  ASSERT_EQ(events.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(events[i].name, names[i]);
    // Event ids follow the position, starting from 1: Click is 1 and OLEStartDrag is 12.
    EXPECT_EQ(events[i].id, i + 1);
  }
  // Entry 7 is PictureOver and event 4 is MouseLeave. Both texts hold umlauts, so a change of
  // encoding in the table or in this source would show as well.
  EXPECT_EQ(members[7].help, "bestimmt das Bild, wenn sich die Maus über dem Objekt befindet");
  EXPECT_EQ(events[4].help, "wird ausgelöst, wenn die Maus das Objekt verlässt");
}

TEST(xpPictureServer, CreatableByProgIdAndByClassName) {
  // This test has no fixture, so it resets the desktop itself.
  pf::headless::ResetDesktop();
  const xp::rt::ObjectRef made = xp::rt::CreateObject("OmbrixPicture.xpPicture");
  ASSERT_TRUE(made);
  EXPECT_EQ(made->ClassName(), "xpPicture");
  EXPECT_NE(made->GetIDOfName("LoadPNG"), xp::rt::kDispIdUnknown);
  const auto ids = xp::ServerProgIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "OmbrixPicture.xpPicture"), ids.end());
  EXPECT_TRUE(pf::IsControlClass("xpPicture"));
}

using PropertiesTest = ControlTest;

TEST_F(PropertiesTest, NewControlHasDefaultsAndSavesNothing) {
  // The literal does not fit a signed 32-bit integer, hence the cast. Its top bit marks a system
  // colour, as opposed to a plain RGB value.
  EXPECT_EQ(pic->GetBackColor(), static_cast<int32_t>(0x8000000F));
  EXPECT_EQ(pic->GetMaskColor(), 0xFF00FF);
  EXPECT_EQ(pic->GetEnabled(), xp::True);
  EXPECT_EQ(pic->GetBorderStyle(), 1);
  EXPECT_EQ(pic->GetBackStyle(), 1);
  EXPECT_EQ(pic->GetMaskColorMode(), 1);
  EXPECT_EQ(pic->GetPlixToolTipDelay(), 5000);
  EXPECT_FALSE(pic->GetPicture());
  EXPECT_EQ(pic->GetPlixToolTip(), "");
  EXPECT_EQ(surface->BorderStyle(), 1);
  EXPECT_TRUE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
  // Values equal to their defaults are left out of the bag, so an untouched control writes no
  // entry.
  pf::PropertyBag bag;
  surface->WriteProperties(bag);
  EXPECT_TRUE(bag.Entries().empty());
}

TEST_F(PropertiesTest, TheRecordOfNotificationsKeepsTheLatestOnly) {
  // The last two rounds, 79998 and 79999, record MaskColor and then Stretch. With PictureOver
  // added afterwards, these are the three newest names, checked from the back.
  for (int i = 0; i < 80000; ++i) surface->PropertyChanged(i % 2 ? "Stretch" : "MaskColor");
  pic->SetPictureOver(nullptr);
  const auto& changed = surface->ChangedProperties();
  ASSERT_EQ(changed.size(), pf::UserControl::kChangedKept);
  EXPECT_EQ(changed.back(), "PictureOver");
  EXPECT_EQ(changed[changed.size() - 2], "Stretch");
  EXPECT_EQ(changed[changed.size() - 3], "MaskColor");
  // The capacity is checked besides the size, because a record that is trimmed but keeps its
  // memory would still grow with the calls.
  EXPECT_LT(changed.capacity(), 2 * pf::UserControl::kChangedKept);
}

TEST_F(PropertiesTest, EverySetterNotifiesOnEveryCall) {
  pic->SetStretch(xp::False);
  // Repeating a value, setting no picture and setting the default mask colour change nothing, yet
  // each call has to add its entry.
  pic->SetStretch(xp::False);
  pic->SetPictureOver(nullptr);
  pic->SetMaskColor(0xFF00FF);
  const std::vector<std::string> expected = {"Stretch", "Stretch", "PictureOver", "MaskColor"};
  EXPECT_EQ(surface->ChangedProperties(), expected);
}

// Each property set here gets a value that differs from its default, because defaults would be
// missing from the bag and from the list of keys. MouseIcon is not set and so has no key.
TEST_F(PropertiesTest, SettingsRoundTripThroughTheBagInWriteOrder) {
  auto a = Solid(8, 8, 0x102030), b = Solid(4, 4, 0x405060);
  pic->SetPlixToolTip("two\r\nlines");
  pic->SetBackColor(0x00AA00);
  pic->SetMaskColor(0x00FF00);
  pic->SetEnabled(xp::False);
  pic->SetMousePointer(2);
  pic->SetAutoSize(xp::True);
  pic->SetPicture(a);
  pic->SetOLEDropMode(1);
  pic->SetBorderStyle(0);
  pic->SetBackStyle(0);
  pic->SetPictureDis(b);
  pic->SetPictureDown(a);
  pic->SetPictureOver(b);
  pic->SetStretch(xp::True);
  pic->SetAllPicturesSame(xp::True);
  pic->SetMaskColorMode(3);
  pic->SetPlixToolTipDelay(1200);
  pf::PropertyBag bag;
  surface->WriteProperties(bag);
  std::vector<std::string> keys;
  for (const auto& [k, v] : bag.Entries()) keys.push_back(k);
  const std::vector<std::string> order = {"PlixToolTip", "BackColor", "MaskColor", "Enabled", "MousePointer",
                                          "AutoSize", "Picture", "OLEDropMode", "BorderStyle", "BackStyle",
                                          "PictureDis", "PictureDown", "PictureOver", "Stretch", "AllPicturesSame",
                                          "MaskColorMode", "PlixToolTipDelay"};
  EXPECT_EQ(keys, order);

  // The second control starts with its own defaults, so the values checked below can only have
  // come from the bag.
  auto other = std::dynamic_pointer_cast<pf::UserControl>(form->AddControl("xpPicture", "P2"));
  auto p2 = std::dynamic_pointer_cast<xp::xpPicture>(other->Code());
  other->ReadProperties(bag);
  EXPECT_EQ(p2->GetPlixToolTip(), "two\r\nlines");
  EXPECT_EQ(p2->GetBackColor(), 0x00AA00);
  EXPECT_EQ(p2->GetMaskColor(), 0x00FF00);
  EXPECT_EQ(p2->GetEnabled(), xp::False);
  EXPECT_EQ(p2->GetMousePointer(), 2);
  EXPECT_EQ(p2->GetAutoSize(), xp::True);
  // Pictures are compared by reference: the bag hands over the same object, not a copy.
  EXPECT_EQ(p2->GetPicture(), a);
  EXPECT_EQ(p2->GetOLEDropMode(), 1);
  EXPECT_EQ(p2->GetBorderStyle(), 0);
  EXPECT_EQ(p2->GetBackStyle(), 0);
  EXPECT_EQ(p2->GetPictureDis(), b);
  EXPECT_EQ(p2->GetPictureDown(), a);
  EXPECT_EQ(p2->GetPictureOver(), b);
  EXPECT_EQ(p2->GetStretch(), xp::True);
  EXPECT_EQ(p2->GetAllPicturesSame(), xp::True);
  EXPECT_EQ(p2->GetMaskColorMode(), 3);
  EXPECT_EQ(p2->GetPlixToolTipDelay(), 1200);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PropertiesTest, BagWithOnlyPictureGivesDefaultsAndShowsIt) {
  // With false the control is added without its defaults, which ReadProperties then has to supply.
  // The zeros in the next test show what it holds until then.
  auto other = form->AddUserControl(std::make_shared<xp::xpPicture>(), "P2", false);
  auto p2 = std::dynamic_pointer_cast<xp::xpPicture>(other->Code());
  // The control is larger than the 10 x 6 picture, so the size checked below comes from the
  // picture and not from the control.
  other->SetPixelBounds(100, 10, 40, 40);
  pf::PropertyBag bag;
  bag.Append("Picture", Variant(xp::rt::ObjectRef(Solid(10, 6, 0x0000FF))));
  other->ReadProperties(bag);
  EXPECT_EQ(p2->GetMaskColor(), 0xFF00FF);
  EXPECT_EQ(p2->GetBorderStyle(), 1);
  EXPECT_EQ(p2->GetPlixToolTipDelay(), 5000);
  ASSERT_TRUE(other->Picture());
  EXPECT_EQ(other->Picture()->PixelWidth(), 10);
  // (9,5) is the last pixel of a 10 x 6 picture, so the picture was drawn right into its corner.
  EXPECT_EQ(At(other->Picture()->Pixels(), 9, 5), 0x0000FFu);
  EXPECT_TRUE(xp::IsTrue(p2->TimerMouseIn()->Enabled()));
}

TEST_F(PropertiesTest, BagValueThatDoesNotConvertEndsTheRead) {
  auto other = form->AddUserControl(std::make_shared<xp::xpPicture>(), "P2", false);
  auto p2 = std::dynamic_pointer_cast<xp::xpPicture>(other->Code());
  pf::PropertyBag bag;
  bag.Append("PlixToolTip", Variant("tip"));
  // Keys are read in the order they are written. PlixToolTip is therefore taken from the bag,
  // BackColor gets its default because it has no entry, and MaskColor fails.
  bag.Append("MaskColor", Variant("not a colour"));
  other->ReadProperties(bag);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  const std::string& text = boxes.Boxes()[0].text;
  EXPECT_NE(text.find("13"), std::string::npos) << text;
  EXPECT_NE(text.find("UserControl_ReadProperties"), std::string::npos) << text;
  EXPECT_NE(text.find("Benutzersteuerelement xpPicture"), std::string::npos) << text;
  EXPECT_EQ(p2->GetPlixToolTip(), "tip");
  EXPECT_EQ(p2->GetBackColor(), static_cast<int32_t>(0x8000000F));  // read before the failing key
  EXPECT_EQ(p2->GetMaskColor(), 0);                                 // never assigned
  // Everything after the failing key keeps its zero value instead of the default, True or 5000,
  // and the timer, which a complete read switches on, stays off.
  EXPECT_EQ(p2->GetEnabled(), xp::False);
  EXPECT_EQ(p2->GetPlixToolTipDelay(), 0);
  EXPECT_FALSE(xp::IsTrue(p2->TimerMouseIn()->Enabled()));
}

TEST_F(PropertiesTest, SilentReadGoesOnWithTheNextKey) {
  // The switch belongs to the application object, not to this control, so it is turned back right
  // after the read and before the checks.
  xp::Error::App()->SetSilentError(xp::True);
  auto other = form->AddUserControl(std::make_shared<xp::xpPicture>(), "P2", false);
  auto p2 = std::dynamic_pointer_cast<xp::xpPicture>(other->Code());
  pf::PropertyBag bag;
  bag.Append("MaskColor", Variant("not a colour"));
  other->ReadProperties(bag);
  xp::Error::App()->SetSilentError(xp::False);
  EXPECT_TRUE(boxes.Boxes().empty());
  // The failing key is skipped without getting its default, while the keys after it are read as
  // usual.
  EXPECT_EQ(p2->GetMaskColor(), 0);
  EXPECT_EQ(p2->GetPlixToolTipDelay(), 5000);
  EXPECT_TRUE(xp::IsTrue(p2->TimerMouseIn()->Enabled()));
}

// Narrowing to 16 bits and values the surface refuses: stored, surface
// unchanged, no notification, one report under the property's name.
struct RefusedValue {
  const char* property;
  int32_t value;
  int32_t error;
};

TEST_F(PropertiesTest, RefusedValuesAreStoredButNotPassedOn) {
  // The values with error 6 do not fit 16 bits. A plain cast would turn 65536 into 0, a valid
  // BackStyle, so the error shows that the range is really checked. 2 and 50 do fit, and it is the
  // surface that refuses them, with 380.
  const RefusedValue cases[] = {{"MousePointer", 70000, 6}, {"BorderStyle", -40000, 6}, {"BackStyle", 65536, 6},
                                {"BackStyle", 2, 380},      {"MousePointer", 50, 380}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.value));
    boxes.Clear();
    surface->ClearChangedProperties();
    // Taken anew for each case, so that the surface is compared with its state just before the
    // put.
    const int16_t pointer = surface->MousePointer(), border = surface->BorderStyle(), back = surface->BackStyle();
    // Going through the property name lets one loop serve all three setters, and the same name is
    // then expected in the report.
    xp::rt::PutProperty(surface, c.property, Variant(c.value));
    // The getter gives back the full value, 70000 for instance, although the surface never took
    // it.
    EXPECT_EQ(xp::rt::GetProperty(surface, c.property).ToLong(), c.value);
    EXPECT_EQ(surface->MousePointer(), pointer);
    EXPECT_EQ(surface->BorderStyle(), border);
    EXPECT_EQ(surface->BackStyle(), back);
    EXPECT_TRUE(surface->ChangedProperties().empty());
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Error no.: " + std::to_string(c.error)), std::string::npos)
        << boxes.Boxes()[0].text;
    EXPECT_NE(boxes.Boxes()[0].text.find(std::string("/") + c.property), std::string::npos) << boxes.Boxes()[0].text;
  }
}

TEST_F(PropertiesTest, BackStyleZeroAndOneKeepTheLabelVisible) {
  // 0 comes again after 1, so that the way back is covered too.
  for (int32_t v : {0, 1, 0}) {
    pic->SetBackStyle(v);
    EXPECT_TRUE(xp::IsTrue(pic->LabelTrans()->Visible()));
    EXPECT_EQ(surface->BackStyle(), v);
  }
}

TEST_F(PropertiesTest, SpecialEventsGivesNoObjectAndTakesAnything) {
  // Reading gives an empty reference, and even a number can be put without an error report.
  EXPECT_FALSE(xp::rt::GetProperty(surface, "SpecialEvents").ToObject());
  xp::rt::PutProperty(surface, "SpecialEvents", Variant(42));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PropertiesTest, HandlesComeFromTheSurface) {
  EXPECT_EQ(static_cast<pf::HWND>(pic->GethWnd()), surface->hWnd());
  EXPECT_NE(pic->Gethdc(), 0);
}

TEST_F(PropertiesTest, AboutOpensTheInformationWindowModally) {
  // The call returns while the window is still open and modal, which is what lets the test look at
  // it and then close it.
  xp::rt::CallMethod(surface, "About");
  auto about = xp::PlixAbout::Current();
  ASSERT_TRUE(about);
  EXPECT_TRUE(about->GetForm().IsModal());
  EXPECT_TRUE(pf::IsWindowVisible(about->GetForm().hWnd()));
  about->Form_Click();  // a click closes it
  // Closing also clears the current instance, so no window is left for the tests that follow.
  EXPECT_FALSE(xp::PlixAbout::Current());
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PropertiesTest, ResizeCoversTheSurfaceWithTheLabel) {
  surface->SetPixelBounds(10, 10, 90, 70);
  const pf::RECT r = pic->LabelTrans()->PixelBounds();
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  // The default border takes 2 pixels on each side: 90 - 4 = 86 and 70 - 4 = 66. The label starts
  // at 0,0 because its bounds are relative to the area inside the border.
  EXPECT_EQ(r.right, 86);
  EXPECT_EQ(r.bottom, 66);
}

}  // namespace
