// Hover tracking cases the script cannot reach: design mode, a child window
// over the control, and the by-reference OLE parameters.
#include "tests/common/ControlFixture.h"

using namespace ctltest;
using xp::rt::Variant;

namespace {

class MouseTest : public ControlTest {
 protected:
  void PointerTo(int32_t x, int32_t y) {
    pf::POINT pt{x, y};
    pf::ClientToScreen(form->hWnd(), &pt);
    pf::headless::MovePointer(pt.x, pt.y);
  }
  void Enter() {
    PointerTo(20, 20);
    pf::headless::Advance(10);
    PointerTo(21, 21);
  }
};

// The hover timer ticks every millisecond; while the pointer rests it waits
// without ticking (each tick would find what the last one found), and the
// first tick after a move away, 1 ms later, raises MouseLeave as always.
TEST_F(MouseTest, AtRestTheHoverTimerWaitsAndAMoveAwayIsSeenOnTheNextTick) {
  PointerTo(20, 20);
  EXPECT_FALSE(xp::IsTrue(pic->bOver()));
  pf::headless::Advance(1);
  EXPECT_TRUE(xp::IsTrue(pic->bOver()));
  PointerTo(21, 21);
  pf::headless::Advance(60000);
  EXPECT_TRUE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
  EXPECT_EQ(events, "P1.MouseMove;P1.MouseEnter;P1.MouseMove;");
  PointerTo(100, 100);  // on the form, beside the control
  EXPECT_EQ(events, "P1.MouseMove;P1.MouseEnter;P1.MouseMove;");
  pf::headless::Advance(1);
  EXPECT_EQ(events, "P1.MouseMove;P1.MouseEnter;P1.MouseMove;P1.MouseLeave;");
  EXPECT_FALSE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
}

TEST_F(MouseTest, DesignModeSwitchesTheTimerOffAtItsFirstTick) {
  form->SetUserMode(xp::False);
  Enter();
  EXPECT_TRUE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
  pf::headless::Advance(10);
  EXPECT_FALSE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
  EXPECT_EQ(events, "P1.MouseMove;P1.MouseMove;");
  EXPECT_FALSE(xp::IsTrue(pic->bOver()));
}

TEST_F(MouseTest, AnOpaqueControlUnderItsPlayerCountsAsLeft) {
  Enter();
  ASSERT_EQ(events, "P1.MouseMove;P1.MouseEnter;P1.MouseMove;");
  pic->GifSurface()->SetVisible(xp::True);  // the player's own window now lies over the surface
  pf::headless::Advance(10);
  EXPECT_EQ(events, "P1.MouseMove;P1.MouseEnter;P1.MouseMove;P1.MouseLeave;");
  EXPECT_FALSE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
}

// A press that no move came before (after a focus change, say) shows the
// pressed picture; a tick with the pointer away clears bOver but, without an
// entry, neither raises MouseLeave nor redraws: the picture stays until the
// release.
TEST_F(MouseTest, PressWithoutMoveKeepsThePressedPictureUntilTheRelease) {
  auto normal = Solid(8, 8, 0xFF0000), down = Solid(8, 8, 0x0000FF);
  pic->SetPicture(normal);
  pic->SetPictureDown(down);
  PointerTo(150, 120);
  std::vector<Variant> a = {Variant(int16_t{1}), Variant(int16_t{0}), Variant(3.0f), Variant(4.0f)};
  surface->Notify("MouseDown", a);
  EXPECT_EQ(pic->picCurrent(), down);
  EXPECT_EQ(events, "P1.MouseDown;");
  pic->TimerMouseIn()->SetEnabled(xp::True);
  pf::headless::Advance(10);
  EXPECT_FALSE(xp::IsTrue(pic->bOver()));
  EXPECT_FALSE(xp::IsTrue(pic->TimerMouseIn()->Enabled()));
  EXPECT_EQ(pic->picCurrent(), down);
  EXPECT_EQ(events, "P1.MouseDown;");
  surface->Notify("MouseUp", a);
  EXPECT_EQ(pic->picCurrent(), normal);
  EXPECT_EQ(events, "P1.MouseDown;P1.MouseUp;");
}

TEST_F(MouseTest, PointerOnTheLeftColumnOfTheRectangleIsOutside) {
  Enter();
  PointerTo(10, 20);  // the control's left-most column
  pf::headless::Advance(10);
  EXPECT_EQ(events, "P1.MouseMove;P1.MouseEnter;P1.MouseMove;P1.MouseMove;P1.MouseLeave;");
}

TEST_F(MouseTest, OleParametersGoBackByReference) {
  form->SetEventSink([this](pf::Control* c, std::string_view e, xp::rt::Args a) {
    if (!c) return;
    events += std::string(e) + ";";
    if (e == "OLEDragOver") a[1] = Variant(int32_t{1});  // the handler grants a copy
  });
  pic->SetOLEDropMode(1);
  auto data = std::make_shared<pf::DataObject>();
  std::vector<Variant> args = {Variant(xp::rt::ObjectRef(data)), Variant(int32_t{0}), Variant(int16_t{0}),
                               Variant(int16_t{0}), Variant(5.0f),  Variant(5.0f),  Variant(int16_t{0})};
  pf::POINT pt{30, 30};
  pf::ClientToScreen(form->hWnd(), &pt);
  ASSERT_TRUE(pf::headless::DeliverOle(pf::OleEvent::DragOver, pt.x, pt.y, args));
  EXPECT_EQ(events, "OLEDragOver;");
  EXPECT_EQ(args[1].ToLong(), 1);
}

}  // namespace

namespace {

using TooltipTest = ctltest::ControlTest;

TEST_F(TooltipTest, TheTooltipTextAndDelayGoToTheAttachment) {
  pic->SetPlixToolTip("first line\r\nsecond line");
  pic->SetPlixToolTipDelay(1500);
  ASSERT_TRUE(pic->cQI());
  const auto& tip = pic->cQI()->ToolTip();
  ASSERT_TRUE(tip);
  xp::rt::Variant me{xp::rt::ObjectRef(surface)};
  EXPECT_EQ(tip->GetToolText(me), "first line\r\nsecond line");
  int32_t autopop = 2;
  EXPECT_EQ(tip->GetDelayTime(autopop), 1500);
  EXPECT_EQ(tip->GetToolCount(), 1);
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
