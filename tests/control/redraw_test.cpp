// Redraw: the choice of the state picture, the mask modes, stretch and the
// two auto-size steps.
#include "tests/common/ControlFixture.h"

using namespace ctltest;

namespace {

class RedrawTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    pic->SetPicture(normal);
    pic->SetPictureOver(over);
    pic->SetPictureDown(down);
    pic->SetPictureDis(dis);
  }
  // Pointer to a point of P1's scale area (form client + 10 + border 2).
  void PointerTo(int32_t x, int32_t y) {
    pf::POINT pt{x, y};
    pf::ClientToScreen(form->hWnd(), &pt);
    pf::headless::MovePointer(pt.x, pt.y);
  }
  pf::PictureRef normal = Solid(20, 10, 0x0000FF), over = Solid(20, 10, 0x00FF00), down = Solid(20, 10, 0xFF0000),
                 dis = Solid(20, 10, 0x808080);
};

TEST_F(RedrawTest, ChoiceOfThePictureByState) {
  EXPECT_EQ(pic->picCurrent(), normal);  // row 5: not over
  PointerTo(20, 20);
  pf::headless::Advance(20);
  PointerTo(21, 21);
  EXPECT_EQ(pic->picCurrent(), over);  // row 4
  pf::headless::PressButton(pf::headless::kLeft);
  EXPECT_EQ(pic->picCurrent(), down);  // row 3
  PointerTo(150, 120);
  pf::headless::Advance(20);
  EXPECT_EQ(pic->picCurrent(), normal);  // pressed, but the pointer is out
  PointerTo(21, 21);
  pf::headless::Advance(20);
  PointerTo(22, 22);
  EXPECT_EQ(pic->picCurrent(), down);  // back over the control, still pressed
  pf::headless::ReleaseButton(pf::headless::kLeft);
  EXPECT_EQ(pic->picCurrent(), over);
  pic->SetEnabled(xp::False);
  EXPECT_EQ(pic->picCurrent(), dis);  // row 2, at once
  EXPECT_FALSE(xp::IsTrue(surface->Enabled()));
  pic->SetAllPicturesSame(xp::True);
  EXPECT_EQ(pic->picCurrent(), normal);  // row 1 wins over disabled
}

TEST_F(RedrawTest, MissingStatePictureShowsOnlyTheBackground) {
  pic->SetPictureDis(nullptr);
  pic->SetBackColor(0x00FFFF);  // yellow, 0x00BBGGRR
  pic->SetEnabled(xp::False);
  EXPECT_FALSE(pic->picCurrent());
  EXPECT_FALSE(surface->Picture());
  const pf::Surface s = Screen();
  EXPECT_EQ(At(s, 30, 30), 0xFFFF00u);  // opaque: BackColor
  pic->SetBackStyle(0);
  EXPECT_EQ(At(Screen(), 30, 30), At(Screen(), 150, 120));  // see-through: the form shows
}

TEST_F(RedrawTest, PictureOverShowsOnlyAtTheNextRedraw) {
  PointerTo(20, 20);
  pf::headless::Advance(20);
  PointerTo(21, 21);
  ASSERT_EQ(pic->picCurrent(), over);
  auto newer = Solid(20, 10, 0x00FFFF);
  pic->SetPictureOver(newer);
  EXPECT_EQ(pic->picCurrent(), over);
  pic->SetStretch(xp::False);
  EXPECT_EQ(pic->picCurrent(), newer);
}

// The mask colour each mode hands to the surface.
TEST_F(RedrawTest, MaskColourByMode) {
  pf::Surface s(20, 10, 0x0000FF);
  s.Row(1)[1] = 0x112233;
  s.Row(9)[19] = 0x445566;
  pic->SetPicture(pf::PictureFromSurface(s));
  pic->SetMaskColor(0x00FF00);
  struct Case {
    int32_t mode;
    uint32_t mask;
  } cases[] = {{0, 0xFFFEFF}, {1, 0x00FF00}, {2, 0x332211}, {3, 0x665544}};
  for (const auto& c : cases) {
    pic->SetMaskColorMode(c.mode);
    EXPECT_EQ(surface->MaskColor(), c.mask) << c.mode;
    ASSERT_TRUE(surface->MaskPicture());
    EXPECT_EQ(surface->MaskPicture()->PixelWidth(), 20);
    ASSERT_TRUE(surface->Picture());
    EXPECT_EQ(At(surface->Picture()->Pixels(), 1, 1), 0x112233u);
  }
  pic->SetMaskColorMode(7);  // any other value: the last mask colour stays
  EXPECT_EQ(surface->MaskColor(), 0x665544u);
}

// The read at (1, 1) lies outside a one-pixel picture: -1 goes to the
// surface, which refuses it; Redraw reports and ends at that step.
TEST_F(RedrawTest, PointModeOnAOnePixelPictureGivesMinusOne) {
  pic->SetMaskColorMode(1);
  pic->SetPicture(Solid(1, 1, 0x0000FF));
  const pf::PictureRef before = surface->MaskPicture();
  boxes.Clear();
  pic->SetMaskColorMode(2);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("Error no.: 380"), std::string::npos) << boxes.Boxes()[0].text;
  EXPECT_NE(boxes.Boxes()[0].text.find("/Redraw"), std::string::npos) << boxes.Boxes()[0].text;
  EXPECT_EQ(surface->MaskColor(), 0xFF00FFu);
  EXPECT_EQ(surface->MaskPicture(), before);
}

TEST_F(RedrawTest, TransparentStyleShowsOnlyNonMaskPixels) {
  const uint32_t formPixel = At(Screen(), 150, 120);
  pf::Surface s(20, 10, 0x0000FF);
  for (int y = 0; y < 10; ++y) s.Row(y)[0] = 0xFF00FF;  // the mask colour, 0xFF00FF either way round
  pic->SetPicture(pf::PictureFromSurface(s));
  pic->SetBorderStyle(0);
  pic->SetBackStyle(0);
  const pf::Surface shot = Screen();
  EXPECT_EQ(At(shot, 10, 10), formPixel);     // key colour: see-through
  EXPECT_EQ(At(shot, 11, 10), 0x0000FFu);     // picture
  EXPECT_EQ(At(shot, 40, 30), formPixel);     // outside the picture
  pic->SetMaskColorMode(0);                   // cUseNone: only 0xFFFEFF would vanish
  EXPECT_EQ(At(Screen(), 10, 10), 0xFF00FFu);
  EXPECT_EQ(At(Screen(), 40, 30), formPixel);
}

TEST_F(RedrawTest, StretchFillsTheScaleArea) {
  pf::Surface s(2, 2, 0x0000FF);
  s.Row(1)[1] = 0x00FF00;
  pic->SetPicture(pf::PictureFromSurface(s));
  pic->SetMaskColorMode(3);
  pic->SetStretch(xp::True);
  ASSERT_TRUE(surface->Picture());
  EXPECT_EQ(surface->Picture()->PixelWidth(), 60);
  EXPECT_EQ(surface->Picture()->PixelHeight(), 44);
  EXPECT_EQ(At(surface->Picture()->Pixels(), 59, 43), 0x00FF00u);
  EXPECT_EQ(At(surface->Picture()->Pixels(), 0, 0), 0x0000FFu);
  EXPECT_EQ(surface->MaskColor(), 0x00FF00u);  // bottom-right of the stretched picture
}

TEST_F(RedrawTest, AutoSizeTakesThePictureSizeWithTheBorder) {
  pic->SetPicture(Solid(32, 32, 0x0000FF));
  pic->SetStretch(xp::True);
  pic->SetAutoSize(xp::True);
  EXPECT_EQ(surface->PixelWidth(), 36);
  EXPECT_EQ(surface->PixelHeight(), 36);
  EXPECT_EQ(surface->ScalePixelWidth(), 32);
  EXPECT_EQ(surface->ScalePixelHeight(), 32);
  EXPECT_EQ(surface->Picture()->PixelWidth(), 32);  // the nested pass stretched to the new size
  pic->SetBorderStyle(0);
  EXPECT_EQ(surface->PixelWidth(), 32);
}

TEST_F(RedrawTest, AutoSizeWithoutPictureKeepsTheSize) {
  pic->SetAllPicturesSame(xp::True);
  pic->SetPicture(nullptr);
  pic->SetAutoSize(xp::True);
  EXPECT_EQ(surface->PixelWidth(), 64);
  EXPECT_EQ(surface->PixelHeight(), 48);
}

TEST_F(RedrawTest, NoGdiObjectLeaksOverManyRedraws) {
  pic->SetMaskColorMode(2);
  pic->SetStretch(xp::True);
  const pf::GdiObjectCounts before = pf::LiveGdiObjects();
  for (int i = 0; i < 10000; ++i) pic->SetStretch(i % 2 ? xp::True : xp::False);
  EXPECT_EQ(pf::LiveGdiObjects(), before);
}

}  // namespace

namespace {

// With a GIF playing, auto-size follows the player, whatever the picture.
TEST_F(RedrawTest, AutoSizeFollowsAPlayingGif) {
  pic->SetPicture(Solid(10, 10, 0x0000FF));
  pic->SetAutoSize(xp::True);
  ASSERT_EQ(surface->PixelWidth(), 14);
  auto mm = pic->GetMultiMedia();
  ASSERT_TRUE(mm);
  EXPECT_EQ(pic->GetMultiMedia(), mm);  // one object per control
  ASSERT_EQ(mm->Init(OMBRIX_SOURCE_DIR "/examples/anim.gif", xp::mmGif), xp::True);
  mm->Play();
  EXPECT_EQ(surface->PixelWidth(), 28);  // 24 x 24 and the border
  EXPECT_EQ(surface->PixelHeight(), 28);
  const pf::RECT r = pic->GifSurface()->PixelBounds();
  EXPECT_EQ(r.right - r.left, 24);
  EXPECT_TRUE(xp::IsTrue(pic->GifSurface()->Visible()));
  pf::headless::Advance(50);
  const uint32_t shown = At(Screen(), 20, 20);  // a frame of the GIF, over the picture
  EXPECT_TRUE(shown == 0x2E8B57u || shown == 0xFFD700u) << std::hex << shown;
  mm->Terminate();
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
