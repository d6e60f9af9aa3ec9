// SPDX-License-Identifier: MIT
// The user control surface and the child components: styles, border,
// sizes, errors, screenshots; picture box, image, label, list box.
#include <gtest/gtest.h>

#include "xpPicture/platform/gdi/Font.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>

#include "Recorder.h"
#include "tests/common/ErrorOf.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

using namespace xp::platform;
using namespace desktop_test;
namespace hl = xp::platform::headless;
namespace rt = xp::rt;
using Log = std::vector<std::string>;
using xp::False;
using xp::True;
using xp::test::ErrorOf;

namespace {

// Checks the user control surface and the child components by what they paint and report: tests
// set properties, directly or by name, then read pixels from a captured window, a box's own
// pixels, error numbers or the notification log. The fixture puts a control on a red form, so red
// inside the control's bounds means that the form shows through. The picture box tests draw
// through several routes and compare the result with a copy taken earlier or with a second box.
// Colours are written with red in the lowest byte and converted where they meet a surface's
// pixels.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kMagenta = 0xFF00FF;

// A picture: `w` x `h` of one colour, with the left column in another.
PictureRef Pic(int w, int h, uint32_t color, uint32_t leftColumn) {
  Surface s(w, h, PixelFromColorRef(color));
  for (int y = 0; y < h; ++y) s.Row(y)[0] = PixelFromColorRef(leftColumn);
  return PictureFromSurface(s);
}

// Converts back to the colour order of the constants, so that results compare directly with them
// and with GetSysColor. The top byte of the pixel is masked off and plays no part in a comparison.
uint32_t At(const Surface& s, int x, int y) { return ColorRefFromPixel(s.Row(y)[x] & 0xFFFFFF); }

class SurfaceTest : public ::testing::Test {
 protected:
  // The form sits at the screen's corner, so a pixel in its captured image and a point given to
  // WindowFromPoint have the same numbers. The control covers 20 to 59 across and 10 to 39 down.
  // Showing the form sends notifications, which are cleared last.
  void SetUp() override {
    hl::ResetDesktop(640, 480);
    form = std::make_shared<Form>("frm");
    form->SetScaleMode(vbPixels);
    form->Move(0, 0, 200 * 15, 100 * 15);
    form->SetBackColor(kRed);
    code = std::make_shared<Recorder>(log);
    uc = form->AddUserControl(code, "uc");
    uc->SetPixelBounds(20, 10, 40, 30);
    form->Show();
    log.clear();
  }
  void TearDown() override {
    form.reset();
    hl::ResetDesktop();
  }
  Log log;
  FormRef form;
  std::shared_ptr<Recorder> code;
  UserControlRef uc;
};

TEST_F(SurfaceTest, RejectedValuesRaise380AndChangeNothing) {
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  // Each value lies just past what its property takes or, for the colours, names none: 0x80000063
  // asks for system colour 99. ErrorOf turns the raised error into its number and gives 0 when
  // nothing is raised.
  const Case cases[] = {
      {"BackStyle 2", [&] { uc->SetBackStyle(2); }},
      {"BorderStyle 2", [&] { uc->SetBorderStyle(2); }},
      {"BackColor -1", [&] { uc->SetBackColor(0xFFFFFFFFu); }},
      {"MaskColor system 99", [&] { uc->SetMaskColor(0x80000063u); }},
      {"MousePointer 16", [&] { uc->SetMousePointer(16); }},
      {"OLEDropMode 3", [&] { uc->SetOLEDropMode(3); }},
      {"ScaleMode 2", [&] { uc->SetScaleMode(2); }},
      {"Width negative", [&] { uc->SetSurfaceWidth(-15); }},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.set), 380) << c.what;
  EXPECT_EQ(uc->BackStyle(), 1);
  EXPECT_EQ(uc->BorderStyle(), 0);
  // The high bit marks a system colour and the low byte is its index, so the untouched default is
  // system colour 15.
  EXPECT_EQ(uc->BackColor(), 0x8000000Fu);
  EXPECT_EQ(uc->ScaleMode(), vbPixels);
  EXPECT_EQ(uc->PixelWidth(), 40);
}

TEST_F(SurfaceTest, ControlsNarrowerThanTheirBorderPaintWhatFits) {
  // The border's inner lines and the inside begin past the right or bottom
  // edge of a window of 0 to 3 pixels: they are left out, the outer lines stay.
  uc->SetBorderStyle(1);
  uc->SetBackColor(kBlue);
  for (int width = 0; width <= 4; ++width)
    for (int height : {0, 1, 3, 30}) {
      uc->SetPixelBounds(20, 10, width, height);
      const Surface shot = CaptureWindow(form->hWnd());
      if (width && height) {  // the white edge, drawn last of the outer lines
        // The bottom right pixel is at 20 + width - 1 and 10 + height - 1. In a control of 1 x 1
        // the same pixel is also the top left one, and the white edge wins because it is drawn
        // later.
        EXPECT_EQ(At(shot, 19 + width, 9 + height), GetSysColor(20)) << width << " x " << height;
      }
      if (width >= 2 && height >= 2) {  // the outer shadow
        EXPECT_EQ(At(shot, 20, 10), GetSysColor(16)) << width << " x " << height;
      }
      // One column past the control. At width 0 this is the control's own corner, which has to
      // stay red because there is nothing to paint.
      EXPECT_EQ(At(shot, 20 + width, 10), kRed) << "the form beside it, " << width << " x " << height;
    }
  // A picture box with a border and pixels of its own, as narrow.
  auto box = form->AddControl("PictureBox", "box");
  box->SetPixelBounds(100, 10, 1, 1);
  rt::PutProperty(box, "BorderStyle", rt::Variant(int16_t{1}));
  // Only the asking matters, not the value: the box gets a context to draw on, and the capture
  // below then has to paint both its pixels and its border into a single pixel.
  rt::GetProperty(box, "hDC");
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 100, 10), GetSysColor(20));
}

TEST_F(SurfaceTest, SizesPastTheWindowLimitRaise380AndChangeNothing) {
  // Each window keeps pixels of its own: a side of 16384, 2^26 pixels in all.
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  // Both limits are probed separately. 8193 x 8192 keeps each side under 16384 but makes
  // 67,117,056 pixels, 8192 more than 2^26, and 9000 x 9000 fails the same way. The form's Move
  // takes twips, hence the factor of 15.
  const Case cases[] = {
      {"control 16385 wide", [&] { uc->SetPixelBounds(0, 0, 16385, 1); }},
      {"control 16385 high", [&] { uc->SetPixelBounds(0, 0, 1, 16385); }},
      {"control 8193 x 8192", [&] { uc->SetPixelBounds(0, 0, 8193, 8192); }},
      {"control Width by name", [&] { rt::PutProperty(uc, "Width", rt::Variant(int32_t{30000})); }},
      {"control Move", [&] { uc->Move(0, 0, 9000, 9000); }},
      {"form client 16385 wide", [&] { form->SetClientPixels(16385, 10); }},
      {"form Move 30000 x 30000 pixels", [&] { form->Move(0, 0, 30000.0 * 15, 30000.0 * 15); }},
  };
  // The control and the form are both measured after every case, so a size that is refused but
  // half applied shows, whichever window it was meant for.
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.set), 380) << c.what;
    const RECT b = uc->PixelBounds();
    EXPECT_EQ(b.left, 20) << c.what;
    EXPECT_EQ(b.right - b.left, 40) << c.what;
    EXPECT_EQ(b.bottom - b.top, 30) << c.what;
    RECT f{};
    GetWindowRect(form->hWnd(), &f);
    EXPECT_EQ(f.right - f.left, 200) << c.what;
  }
  // The limits themselves are sizes a window may have.
  EXPECT_EQ(ErrorOf([&] { uc->SetPixelBounds(0, 0, kMaxWindowSide, 2); }), 0);
  EXPECT_EQ(uc->PixelWidth(), kMaxWindowSide);
}

TEST_F(SurfaceTest, PositionsWhoseEdgesPassThe32BitRangeAreOverflows) {
  // The range ends at 2147483647, 47 pixels further on. A width of 100 would put the right edge at
  // 2147483700 and overflow, while the width of 40 used at the end reaches 2147483640 and fits.
  const double far = 2147483600.0;  // pixels: a window of any width reaches past the range
  struct Case {
    const char* what;
    std::function<void()> set;
  };
  // The control's Left and Move count in the form's pixels, so far * 15 is out of range by itself.
  // The form's Move counts in twips: there the position converts to a valid pixel, and it is the
  // form's width of 200 that carries the right edge past the end.
  const Case cases[] = {
      {"control bounds", [&] { uc->SetPixelBounds(static_cast<int32_t>(far), 0, 100, 10); }},
      {"control bounds below", [&] { uc->SetPixelBounds(0, static_cast<int32_t>(far), 10, 100); }},
      {"control Left by name", [&] { rt::PutProperty(uc, "Left", rt::Variant(far * 15)); }},
      {"control Move", [&] { uc->Move(0, far * 15); }},
      {"form Move", [&] { form->Move(far * 15, 0); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.set), 6) << c.what;
    const RECT b = uc->PixelBounds();
    EXPECT_EQ(b.left, 20) << c.what;
    EXPECT_EQ(b.top, 10) << c.what;
    EXPECT_EQ(b.right - b.left, 40) << c.what;
    RECT f{};
    GetWindowRect(form->hWnd(), &f);
    EXPECT_LT(f.left, 1000) << c.what;
  }
  // Far, but with its edges inside: a place a window may have.
  EXPECT_EQ(ErrorOf([&] { uc->SetPixelBounds(static_cast<int32_t>(far), 0, 40, 30); }), 0);
  EXPECT_EQ(uc->PixelBounds().right, static_cast<int32_t>(far) + 40);
}

TEST_F(SurfaceTest, OuterSizeInTwipsBorderOutsideTheScaleAreaAndResizeOnChange) {
  // The border takes 2 pixels on each side out of the inside: 40 x 30 outside leaves 36 x 26,
  // while the outer width stays 40 * 15 = 600 twips. No Resize is logged for this change; the two
  // expected below come from the new width and the new height.
  uc->SetBorderStyle(1);
  EXPECT_EQ(uc->SurfaceWidth(), 600);
  EXPECT_EQ(uc->ScaleWidth(), 36);
  EXPECT_EQ(uc->ScaleHeight(), 26);
  uc->SetSurfaceWidth(36 * 15);
  uc->SetSurfaceHeight(36 * 15);
  uc->SetSurfaceHeight(36 * 15);  // no change, no Resize
  EXPECT_EQ(log, (Log{"uc.Resize", "uc.Resize"}));
  EXPECT_EQ(uc->ScalePixelWidth(), 32);
  EXPECT_EQ(uc->ScaleHeight(), 32);
  uc->SetScaleMode(vbTwips);
  EXPECT_EQ(uc->ScaleWidth(), 32 * 15);
  // The extender measures in the form's unit.
  EXPECT_EQ(uc->Width(), 36);
  EXPECT_EQ(rt::GetProperty(uc, "Width").ToDouble(), 36);
}

TEST_F(SurfaceTest, OpaqueStyleShowsBackColourAndPictureWithTheBorder) {
  uc->SetBackColor(kBlue);
  uc->SetPicture(Pic(4, 3, kGreen, kMagenta));
  for (int border = 0; border <= 1; ++border) {
    uc->SetBorderStyle(static_cast<int16_t>(border));
    const Surface shot = CaptureWindow(form->hWnd());
    ASSERT_EQ(shot.width, 200);
    // With a border the picture starts 2 pixels further in on both axes, and the probes move with
    // it. The picture is 4 wide with a magenta left column, so offsets 0, 1 and 4 show magenta,
    // green and the back colour.
    const int b = border * 2;
    EXPECT_EQ(At(shot, 19, 10), kRed);
    EXPECT_EQ(At(shot, 20 + b, 10 + b), kMagenta);
    EXPECT_EQ(At(shot, 21 + b, 10 + b), kGreen);
    EXPECT_EQ(At(shot, 24 + b, 10 + b), kBlue);
    EXPECT_EQ(At(shot, 59, 39), border ? GetSysColor(20) : kBlue);  // bottom-right: white edge
    if (border) {
      EXPECT_EQ(At(shot, 20, 10), GetSysColor(16));  // outer shadow
      EXPECT_EQ(At(shot, 21, 11), GetSysColor(21));  // inner dark shadow
    }
  }
}

TEST_F(SurfaceTest, TransparentStyleShowsOnlyWhereTheMaskDiffersFromTheMaskColour) {
  // One picture serves as both image and mask. Its left column has the mask colour and drops out,
  // leaving 3 x 3 green pixels visible.
  const PictureRef pic = Pic(4, 3, kGreen, kMagenta);
  uc->SetPicture(pic);
  uc->SetMaskColor(kMagenta);
  uc->SetMaskPicture(pic);
  uc->SetBackStyle(0);
  for (int border = 0; border <= 1; ++border) {
    uc->SetBorderStyle(static_cast<int16_t>(border));
    const int b = border * 2;
    const Surface shot = CaptureWindow(form->hWnd());
    EXPECT_EQ(At(shot, 20 + b, 10 + b), kRed) << "mask colour: see-through";
    EXPECT_EQ(At(shot, 21 + b, 10 + b), kGreen);
    EXPECT_EQ(At(shot, 25 + b, 10 + b), kRed) << "outside the mask picture";
    EXPECT_EQ(At(shot, 30, 25), kRed);
    // The pointer passes the see-through parts as well.
    EXPECT_EQ(WindowFromPoint({20 + b, 10 + b}), form->hWnd());
    EXPECT_EQ(WindowFromPoint({21 + b, 10 + b}), uc->hWnd());
    EXPECT_EQ(WindowFromPoint({30, 25}), form->hWnd());
    if (border) {
      EXPECT_EQ(At(shot, 20, 10), GetSysColor(16));
      // The border stays solid under a transparent style, for painting and for the pointer alike.
      EXPECT_EQ(WindowFromPoint({20, 10}), uc->hWnd());
    }
  }
  // No mask picture: see-through everywhere inside.
  uc->SetBorderStyle(0);
  uc->SetMaskPicture(nullptr);
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 21, 10), kRed);
  EXPECT_EQ(WindowFromPoint({21, 10}), form->hWnd());
}

TEST_F(SurfaceTest, TransparentStyleOnAControlWithNoInsideMasksNothing) {
  // Widths of 0, narrower than the border (2 pixels a side), the border
  // alone and one pixel inside; the mask never reaches past the control's
  // inside.
  const PictureRef pic = Pic(4, 3, kGreen, kMagenta);
  uc->SetMaskColor(kMagenta);
  uc->SetBackStyle(0);
  for (int border = 0; border <= 1; ++border) {
    uc->SetBorderStyle(static_cast<int16_t>(border));
    // With a border, widths up to 4 are all edge, and 5 leaves a single inside column. That column
    // falls on the mask picture's left one, which has the mask colour, so it is see-through as
    // well. The same holds for the one column of width 1 without a border.
    for (int width : border ? std::vector<int>{0, 2, 3, 4, 5} : std::vector<int>{0, 1}) {
      uc->SetPixelBounds(20, 10, width, 30);
      uc->SetMaskPicture(pic);
      const WindowRegionRef region = GetWindowRgn(uc->hWnd());
      // A region has to exist even at width 0, where it holds no entries at all.
      ASSERT_TRUE(region) << "border " << border << ", width " << width;
      ASSERT_EQ(region->width, width);
      ASSERT_EQ(region->solid.size(), static_cast<size_t>(width) * 30u);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < width; ++x) {
          // Two pixels on each side belong to the border; 28 is the height of 30 less 2. At widths
          // below 4 the left and right conditions overlap and cover the whole row.
          const bool edge = border && (x < 2 || y < 2 || x >= width - 2 || y >= 28);
          EXPECT_EQ(region->Solid(x, y), edge) << "border " << border << ", width " << width << " at " << x << "," << y;
        }
      uc->SetMaskPicture(nullptr);
    }
  }
}

TEST_F(SurfaceTest, DrawingThroughTheContextShowsAndClsRestoresTheBackground) {
  uc->SetBackColor(kBlue);
  const PictureRef pic = Pic(2, 2, kGreen, kGreen);
  uc->SetPicture(pic);
  // Pixel 10,5 of the control appears at 30,15 in the form's image. It lies outside the 2 x 2
  // picture, so Cls has to bring back the blue there and the green at the corner.
  SetPixel(uc->hDC(), 10, 5, kMagenta);
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 30, 15), kMagenta);
  EXPECT_EQ(uc->Image()->PixelWidth(), 40);
  EXPECT_EQ(At(uc->Image()->Pixels(), 10, 5), kMagenta);
  uc->Cls();
  const Surface shot = CaptureWindow(form->hWnd());
  EXPECT_EQ(At(shot, 30, 15), kBlue);
  EXPECT_EQ(At(shot, 21, 11), kGreen);
}

TEST_F(SurfaceTest, ScreenshotsAreWrittenAsPngWithPopupsOnTop) {
  // The popup covers 25 to 29 across and 15 to 19 down, on top of the control. The capture of
  // window 0 takes in the whole desktop and has to show the popup's green, not what lies beneath
  // it.
  const HWND tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TRANSPARENT, "OmbrixWindow", "", WS_POPUP | WS_VISIBLE, 25,
                                   15, 5, 5, form->hWnd(), 0, 0, nullptr);
  ASSERT_NE(tip, 0u);
  const HDC dc = GetDC(tip);
  RECT r{0, 0, 5, 5};
  const HBRUSH brush = CreateSolidBrush(kGreen);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
  ReleaseDC(tip, dc);
  const Surface desk = CaptureWindow(0);
  EXPECT_EQ(desk.width, 640);
  EXPECT_EQ(At(desk, 26, 16), kGreen);
  EXPECT_EQ(At(desk, 300, 300), 0xA56E3Au);  // the bare desktop
  const std::string path = std::string(OMBRIX_BINARY_DIR) + "/desktop-shot.png";
  ASSERT_TRUE(SaveScreenshot(form->hWnd(), path));
  std::ifstream f(path, std::ios::binary);
  char magic[8] = {};
  f.read(magic, 8);
  // A PNG file starts with one byte that is not text, followed by the letters PNG, so the
  // comparison skips the first.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  std::filesystem::remove(path);
  EXPECT_FALSE(SaveScreenshot(form->hWnd(), "/nonexistent-dir/x.png"));
}

TEST_F(SurfaceTest, ExtenderAndAmbientUserMode) {
  EXPECT_EQ(rt::GetProperty(uc, "Name").ToString(), "uc");
  EXPECT_EQ(rt::GetProperty(uc, "Parent").ToObject(), form);
  EXPECT_TRUE(IsForm(rt::GetProperty(uc, "Parent").ToObject()));
  EXPECT_FALSE(IsForm(uc));
  // Left, top, width and height in that order, in the form's pixels.
  std::vector<rt::Variant> move{rt::Variant(int32_t{5}), rt::Variant(int32_t{6}), rt::Variant(int32_t{7}),
                                rt::Variant(int32_t{8})};
  rt::CallMethod(uc, "Move", move);
  EXPECT_EQ(uc->PixelBounds().left, 5);
  EXPECT_EQ(uc->PixelHeight(), 8);
  rt::PutProperty(uc, "Visible", rt::Variant::FromBoolean(False));
  EXPECT_FALSE(IsWindowVisible(uc->hWnd()));
  EXPECT_EQ(log.back(), "uc.Hide");
  rt::PutProperty(uc, "Visible", rt::Variant::FromBoolean(True));
  EXPECT_EQ(log.back(), "uc.Show");
  EXPECT_EQ(uc->AmbientUserMode(), True);
  form->SetUserMode(False);
  EXPECT_EQ(uc->AmbientUserMode(), False);
  auto inner = uc->AddUserControl(std::make_shared<Recorder>(log, "inner"), "inner");
  EXPECT_EQ(rt::GetProperty(inner, "Container").ToObject(), uc);
  EXPECT_EQ(GetParent(inner->hWnd()), uc->hWnd());
  uc->PropertyChanged("BackColor");
  EXPECT_EQ(uc->ChangedProperties(), (std::vector<std::string>{"BackColor"}));
  log.clear();
  // Read before the removal, to ask afterwards whether the window still exists. Both uc and inner
  // keep their references, so it is Remove that ends the controls and closes the inner window, not
  // the last reference going away.
  const HWND innerWindow = inner->hWnd();
  form->Remove(uc);
  // The control goes first, then the parts it owns.
  EXPECT_EQ(log, (Log{"uc.Terminate", "inner.Terminate"}));
  EXPECT_FALSE(IsWindow(innerWindow));
}

// ---- child components ----------------------------------------------------------------

// A box that shows exactly its own picture gives that picture as its image
// (pictures are immutable); any other content, a copy of it.
TEST_F(SurfaceTest, PictureBoxImageIsItsPictureOnlyWhileItShowsExactlyThat) {
  auto box = uc->Add<PictureBox>("pPrev");
  box->SetVisible(False);
  box->SetPixelBounds(0, 0, 3, 3);
  box->SetScaleMode(vbPixels);
  box->SetBackColor(kBlue);
  const PictureRef pic = Pic(3, 3, kGreen, kRed);
  box->SetPicture(pic);
  EXPECT_EQ(box->Image(), pic);
  // One changed pixel is enough for the box to stop handing out the picture it was given. Cls
  // makes it show exactly that picture again, and with it the same object comes back.
  box->PSet(1, 1, kBlue);
  const PictureRef changed = box->Image();
  EXPECT_NE(changed, pic);
  EXPECT_EQ(changed->Pixels().Row(1)[1], PixelFromColorRef(kBlue));
  box->Cls();
  EXPECT_EQ(box->Image(), pic);
  box->SetPicture(Pic(2, 2, kGreen, kRed));  // smaller than the box: the rest is the back colour
  EXPECT_NE(box->Image(), box->Picture());
  EXPECT_EQ(box->Image()->Pixels().Row(2)[2], PixelFromColorRef(kBlue));
}

// The image shares the box's pixels until the box is drawn on again, by any
// way: its context (taken before or after), its own methods, its colour.
TEST_F(SurfaceTest, PictureBoxImageKeepsItsPixelsWhateverDrawsOnTheBoxLater) {
  using Draw = std::function<void(PictureBox&, HDC)>;
  const std::pair<const char*, Draw> draws[] = {
      {"SetPixel on a context taken before", [](PictureBox&, HDC dc) { SetPixel(dc, 1, 1, kGreen); }},
      {"SetPixel on a context taken after", [](PictureBox& b, HDC) { SetPixel(b.hDC(), 1, 1, kGreen); }},
      {"FillRect", [](PictureBox&, HDC dc) {
         const RECT r{0, 0, 2, 2};
         const HBRUSH br = CreateSolidBrush(kGreen);
         FillRect(dc, &r, br);
         DeleteObject(br);
       }},
      {"BitBlt from itself", [](PictureBox&, HDC dc) { BitBlt(dc, 1, 0, 2, 3, dc, 0, 0, SRCCOPY); }},
      {"PSet", [](PictureBox& b, HDC) { b.PSet(1, 1, kGreen); }},
      {"PaintPicture", [](PictureBox& b, HDC) { b.PaintPicture(Pic(1, 1, kGreen, kGreen), 1, 1); }},
      {"BackColor", [](PictureBox& b, HDC) { b.SetBackColor(kGreen); }},
      {"Cls", [](PictureBox& b, HDC) { b.Cls(); }},
      {"Pixels", [](PictureBox& b, HDC) { b.Pixels()->Row(1)[1] = PixelFromColorRef(kGreen); }},
  };
  for (const auto& [name, draw] : draws) {
    SCOPED_TRACE(name);
    auto box = uc->Add<PictureBox>("pShared");
    box->SetVisible(False);
    box->SetPixelBounds(0, 0, 3, 3);
    box->SetScaleMode(vbPixels);
    box->SetBackColor(kBlue);
    const HDC dc = box->hDC();
    // The red corner gives the copy from itself something to move: shifted one column to the
    // right, it turns pixel 1,0 red as well. On a box of plain blue that draw would change
    // nothing, and the comparison at the end would fail.
    SetPixel(dc, 0, 0, kRed);
    const PictureRef image = box->Image();
    // A copy by value. Comparing the image with itself would not notice a later draw that reached
    // into shared pixels.
    const PixelVector kept = image->Pixels().pixels;
    EXPECT_EQ(box->Image(), image);  // nothing drawn since: the same picture
    draw(*box, dc);
    // Whatever the draw did to the box, the image handed out before it must hold the same pixels
    // as the copy.
    EXPECT_EQ(image->Pixels().pixels, kept);
    const PictureRef now = box->Image();
    if (std::string(name) != "Cls") {
      EXPECT_NE(now->Pixels().pixels, kept);
    }
    uc->Remove(box);
  }
}

// Cls and BackColor fill the box again after any drawing on it, however it
// was drawn, even with the colour it had.
TEST_F(SurfaceTest, PictureBoxFillsAgainAfterAnyDrawing) {
  using Draw = std::function<void(PictureBox&, HDC)>;
  // Every way of drawing turns pixel 1,1 green, which is checked before the refill so that the
  // test cannot pass on a draw that did nothing.
  const std::pair<const char*, Draw> draws[] = {
      {"SetPixel on a context taken before", [](PictureBox&, HDC dc) { SetPixel(dc, 1, 1, kGreen); }},
      {"BitBlt from another context", [](PictureBox&, HDC dc) {
         auto green = std::make_shared<Surface>(3, 3, PixelFromColorRef(kGreen));
         const HDC src = CreateSurfaceDC(green);
         BitBlt(dc, 0, 0, 3, 3, src, 0, 0, SRCCOPY);
         DeleteDC(src);
       }},
      {"PSet", [](PictureBox& b, HDC) { b.PSet(1, 1, kGreen); }},
      {"PaintPicture", [](PictureBox& b, HDC) { b.PaintPicture(Pic(1, 1, kGreen, kGreen), 1, 1); }},
      {"Pixels", [](PictureBox& b, HDC) { b.Pixels()->Row(1)[1] = PixelFromColorRef(kGreen); }},
  };
  for (bool byCls : {true, false})
    for (const auto& [name, draw] : draws) {
      SCOPED_TRACE(std::string(name) + (byCls ? ", Cls" : ", BackColor"));
      auto box = uc->Add<PictureBox>("pSolid");
      box->SetVisible(False);
      box->SetScaleMode(vbPixels);
      box->SetBackColor(kBlue);
      box->SetPixelBounds(0, 0, 3, 3);
      const HDC dc = box->hDC();
      // Brings the box to one known colour before the draw. If the box skipped the next fill
      // because its colour had not changed, the green would stay; the loop over all nine pixels
      // catches that.
      box->Cls();
      draw(*box, dc);
      EXPECT_EQ(box->Point(1, 1), static_cast<int32_t>(kGreen));
      if (byCls) box->Cls();
      else box->SetBackColor(kBlue);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(box->Point(x, y), static_cast<int32_t>(kBlue)) << x << "," << y;
      uc->Remove(box);
    }
}

// The box's picture made from its own image covers it unchanged, and drawing
// on the box afterwards leaves that picture as it was.
TEST_F(SurfaceTest, PictureBoxPictureFromItsOwnImage) {
  auto box = uc->Add<PictureBox>("pPrev");
  box->SetVisible(False);
  box->SetPixelBounds(0, 0, 3, 2);
  box->SetScaleMode(vbPixels);
  box->SetBackColor(kBlue);
  box->PSet(2, 1, kRed);
  // The image is 3 x 2 like the box, so as a picture it covers it completely, with the red pixel
  // at 2,1 included. From here Cls restores this picture and no longer the plain blue.
  box->SetPicture(box->Image());
  EXPECT_EQ(box->Point(2, 1), static_cast<int32_t>(kRed));
  EXPECT_EQ(box->Point(0, 0), static_cast<int32_t>(kBlue));
  box->PaintPicture(box->Picture(), 0, 0);
  box->PSet(0, 0, kGreen);
  // The green went onto the box alone. Had the picture shared those pixels, Cls would bring the
  // green back instead of the blue.
  EXPECT_EQ(At(box->Picture()->Pixels(), 0, 0), kBlue);
  box->Cls();
  EXPECT_EQ(box->Point(0, 0), static_cast<int32_t>(kBlue));
  EXPECT_EQ(box->Point(2, 1), static_cast<int32_t>(kRed));
}

// A position past every whole number of pixels is an overflow (6), in
// pixels and in twips, and the box stays as it was.
TEST_F(SurfaceTest, PictureBoxPositionsPastThePixelRangeAreOverflows) {
  auto box = uc->Add<PictureBox>("pPrev");
  box->SetVisible(False);
  box->SetPixelBounds(0, 0, 3, 2);
  box->SetBackColor(kBlue);
  for (const int16_t mode : {vbPixels, vbTwips}) {
    box->SetScaleMode(mode);
    // 1e11 stays out of range even after the division by 15 in twips, since about 6.7e9 is more
    // than a 32-bit number holds. The value that is not a number must be refused the same way.
    for (const double far : {1e11, -1e300, std::nan("")}) {
      SCOPED_TRACE(std::to_string(mode) + " at " + std::to_string(far));
      EXPECT_EQ(ErrorOf([&] { box->Point(0, far); }), 6);
      EXPECT_EQ(ErrorOf([&] { box->Point(far, 0); }), 6);
      EXPECT_EQ(ErrorOf([&] { box->PSet(far, 0, kRed); }), 6);
      EXPECT_EQ(ErrorOf([&] { box->PaintPicture(box->Image(), 0, far); }), 6);
    }
  }
  box->SetScaleMode(vbPixels);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(box->Point(x, y), static_cast<int32_t>(kBlue));
  EXPECT_EQ(box->Point(3, 0), -1);  // outside, but a pixel position: no error
}

TEST_F(SurfaceTest, PictureBoxScaleBackgroundPointAndPicture) {
  auto box = uc->Add<PictureBox>("pPrev");
  box->SetVisible(False);
  box->SetPixelBounds(0, 0, 25, 17);
  box->SetScaleMode(vbPixels);
  box->SetBackColor(kBlue);
  EXPECT_EQ(box->ScaleWidth(), 25);
  EXPECT_EQ(box->Point(24, 16), static_cast<int32_t>(kBlue));
  EXPECT_EQ(box->Point(25, 0), -1);
  EXPECT_EQ(box->Point(-1, 0), -1);
  box->PSet(3, 4, kGreen);
  EXPECT_EQ(box->Point(3, 4), static_cast<int32_t>(kGreen));
  // The two source columns each become two: 0 and 1 are magenta, 2 and 3 red. The probes at 1 and
  // 2 sit on either side of the seam.
  box->PaintPicture(Pic(2, 2, kRed, kMagenta), 0, 0, 4, 2);  // stretched twice as wide
  EXPECT_EQ(box->Point(1, 0), static_cast<int32_t>(kMagenta));
  EXPECT_EQ(box->Point(2, 0), static_cast<int32_t>(kRed));
  EXPECT_EQ(box->Image()->PixelWidth(), 25);
  box->SetPicture(Pic(3, 3, kGreen, kGreen));
  box->PSet(10, 10, kRed);
  box->Cls();
  EXPECT_EQ(box->Point(2, 2), static_cast<int32_t>(kGreen));
  EXPECT_EQ(box->Point(10, 10), static_cast<int32_t>(kBlue));
  // In twips a pixel is 15 units.
  box->SetScaleMode(vbTwips);
  EXPECT_EQ(box->ScaleWidth(), 375);
  // 44 / 15 falls in pixel 2, the last one of the 3 x 3 picture, and 45 is the first unit of pixel
  // 3, where the back colour starts.
  EXPECT_EQ(box->Point(44, 44), static_cast<int32_t>(kGreen));
  EXPECT_EQ(box->Point(45, 0), static_cast<int32_t>(kBlue));
  // By name, as the decoder reaches it: hDC, Width and Height.
  const HDC dc = static_cast<HDC>(rt::GetProperty(box, "hDC").ToLong());
  EXPECT_EQ(GetPixel(dc, 0, 0), kGreen);
  EXPECT_EQ(rt::GetProperty(box, "Width").ToLong(), 25);  // the surface measures in pixels
  // The box's width by name follows the unit of the control that holds it, so after this change
  // 600 means 40 pixels. The context taken before the resize is used again after it and must reach
  // the new columns.
  uc->SetScaleMode(vbTwips);
  rt::PutProperty(box, "Width", rt::Variant(int32_t{40 * 15}));
  EXPECT_EQ(box->Pixels()->width, 40);
  EXPECT_EQ(GetPixel(dc, 39, 0), kBlue);  // grown in place, the context still draws into it
  // In twips 1000 is pixel 66, outside the 40 columns, so the answer is -1 and no error.
  std::vector<rt::Variant> pt{rt::Variant(int32_t{1000}), rt::Variant(int32_t{0})};
  EXPECT_EQ(rt::CallMethod(box, "Point", pt).ToLong(), -1);
}

TEST_F(SurfaceTest, ImageTakesItsPicturesNaturalSize) {
  auto img = uc->Add<ImageControl>("imgStretch");
  img->SetPicture(Pic(7, 5, kGreen, kGreen));
  EXPECT_EQ(img->Width(), 7);
  EXPECT_EQ(img->Height(), 5);
  // With stretching on, the size set by Move stays and a new picture no longer changes it.
  img->SetStretch(True);
  img->Move(0, 0, 20, 20);
  img->SetPicture(Pic(3, 3, kGreen, kGreen));
  EXPECT_EQ(img->Width(), 20);
  EXPECT_EQ(img->hWnd(), 0u);
}

TEST_F(SurfaceTest, LabelWithoutBackgroundShowsNothingAndCanBeMovedAndHidden) {
  uc->SetBackColor(kBlue);
  auto lbl = uc->Add<Label>("lblTrans");
  // Covers the control's whole surface, so any probe inside the control tells the label's
  // background from the blue beneath.
  lbl->SetPixelBounds(0, 0, 40, 30);
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 25, 15), GetSysColor(15));  // opaque by default
  lbl->SetBackStyle(0);
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 25, 15), kBlue);
  EXPECT_THROW(lbl->SetBackStyle(2), rt::RuntimeError);
  lbl->SetBackStyle(1);
  // The label now covers 30 to 34 across and 20 to 24 down in the form's image; the probe at 32,22
  // is its middle.
  lbl->Move(10, 10, 5, 5);
  lbl->SetVisible(False);
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 32, 22), kBlue);
  lbl->SetVisible(True);
  EXPECT_EQ(At(CaptureWindow(form->hWnd()), 32, 22), GetSysColor(15));
}

TEST_F(SurfaceTest, ListBoxByName) {
  auto list = form->Add<ListBox>("lst");
  std::vector<rt::Variant> a{rt::Variant("one")};
  rt::CallMethod(list, "AddItem", a);
  // The second argument is the position, so "zero" goes in front and "one" moves to index 1. With
  // two items, index 2 is the first that does not exist and raises 381.
  a = {rt::Variant("zero"), rt::Variant(int16_t{0})};
  rt::CallMethod(list, "AddItem", a);
  EXPECT_EQ(rt::GetProperty(list, "ListCount").ToLong(), 2);
  std::vector<rt::Variant> i{rt::Variant(int16_t{1})};
  EXPECT_EQ(rt::GetProperty(list, "List", i).ToString(), "one");
  i = {rt::Variant(int16_t{2})};
  EXPECT_EQ(ErrorOf([&] { rt::GetProperty(list, "List", i); }), 381);
  EXPECT_NE(list->hWnd(), 0u);
}

TEST_F(SurfaceTest, ListBoxShowsItsItemsAndTheSelection) {
  auto list = form->Add<ListBox>("lst");
  list->SetPixelBounds(10, 10, 80, 60);
  list->AddItem("Alpha");
  list->AddItem("Beta");
  // Counts the pixels of a colour in one item's row band.
  auto count = [&](const Surface& shot, int32_t row, COLORREF colour) {
    // Rows start below the top border of 2 pixels, one line height apart. The columns counted, 12
    // to 87, leave out the border on both sides, so its colours do not enter the result.
    const int32_t line = Font::Default()->LineHeight(), top = 10 + 2 + row * line;
    int n = 0;
    for (int32_t y = top; y < top + line; ++y)
      for (int32_t x = 12; x < 88; ++x) n += At(shot, x, y) == colour;
    return n;
  };
  Surface shot = CaptureWindow(form->hWnd());
  const COLORREF window = GetSysColor(5), highlight = GetSysColor(13);
  EXPECT_GT(count(shot, 0, GetSysColor(8)), 0);  // text drawn in both rows
  EXPECT_GT(count(shot, 1, GetSysColor(8)), 0);
  EXPECT_EQ(count(shot, 2, GetSysColor(8)), 0);  // nothing below the items
  EXPECT_EQ(count(shot, 0, highlight), 0);
  list->SetListIndex(1);
  shot = CaptureWindow(form->hWnd());
  // More than 40 pixels calls for a filled bar and not a stray mark; the row is 76 pixels wide.
  // The other row must keep the window colour.
  EXPECT_GT(count(shot, 1, highlight), 40);
  EXPECT_EQ(count(shot, 0, highlight), 0);
  EXPECT_GT(count(shot, 0, window), 0);
}

TEST_F(SurfaceTest, ControlsByClassNameAndNames) {
  EXPECT_TRUE(IsControlClass("label"));
  auto t = form->AddControl("Timer", "tmr");
  EXPECT_EQ(t->ClassName(), "Timer");
  // Names are compared without regard to case, so "TMR" clashes with the timer just added. A taken
  // name and an unknown class give different errors, 727 and 711.
  EXPECT_EQ(ErrorOf([&] { form->AddControl("Label", "TMR"); }), 727);
  EXPECT_EQ(ErrorOf([&] { form->AddControl("NoSuchThing", "x"); }), 711);
  RegisterUserControlClass("RecorderClass", [this] { return std::make_shared<Recorder>(log, "reg"); });
  log.clear();
  auto made = form->AddControl("RecorderClass", "r1");
  EXPECT_NE(made->hWnd(), 0u);
  // The form is already visible, so the new control gets its Show as part of being added, after it
  // has been initialised.
  EXPECT_EQ(log, (Log{"reg.Initialize", "reg.InitProperties", "reg.Show"}));
  EXPECT_EQ(form->Find("R1"), made);
}

}  // namespace

namespace {

TEST_F(SurfaceTest, LabelCaptionIsDrawnInsideTheLabelInItsForeColour) {
  uc->SetBackColor(kBlue);
  auto lbl = uc->Add<Label>("lblText");
  lbl->SetBackStyle(0);
  lbl->SetForeColor(kGreen);
  lbl->SetPixelBounds(0, 0, 40, 10);
  lbl->SetCaption("WWWWWWWWWWWWWWWW");  // wider than the label: cut at its edges
  const Surface shot = CaptureWindow(form->hWnd());
  int touched = 0;
  // Scans the whole control, not just the label, so that text running past the label's edge at y
  // 20 is found.
  for (int y = 10; y < 40; ++y)
    for (int x = 20; x < 60; ++x) {
      const uint32_t c = At(shot, x, y);
      if (c == kBlue) continue;
      ++touched;
      EXPECT_TRUE(x < 60 && y < 20) << x << "," << y;  // only inside the label
      // The lowest byte is red. Smoothed edges blend green with blue and cannot bring any in, so a
      // red part would mean that the text was mixed with some other background.
      EXPECT_EQ(c & 0x0000FF, 0u) << "green text over blue has no red in it";
    }
  EXPECT_GT(touched, 20);
  EXPECT_THROW(lbl->SetAlignment(3), rt::RuntimeError);
  EXPECT_THROW(lbl->SetFontSize(0), rt::RuntimeError);
}

}  // namespace

// A picture box keeps the pixels its old and new sizes share and shows its
// colour elsewhere, whichever way each side changes, in fresh memory or in
// its own (a box that shrinks, or grows back within what it had).
TEST_F(SurfaceTest, PictureBoxResizedKeepsTheSharedPixelsAndFillsTheRest) {
  auto box = uc->Add<PictureBox>("pSized");
  box->SetVisible(False);
  box->SetScaleMode(vbPixels);
  box->SetBackColor(kBlue);
  box->SetPixelBounds(0, 0, 10, 8);
  const uint32_t fill = PixelFromColorRef(kBlue);
  // every pixel its own value, so that a row in the wrong place shows
  auto mark = [](Surface& s) {
    // The row goes into the bits from 16 up and the column into the low ones. With sides of at
    // most 30 the two do not run into each other, so each value names its place.
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) s.Row(y)[x] = 0x010000u * uint32_t(y + 1) + uint32_t(x + 1);
  };
  mark(*box->Pixels());
  struct Step {
    // The steps grow and shrink each side alone, then in opposite directions: from 20 x 3 to 4 x
    // 20 a block of 4 x 3 is kept and rows 3 to 19 are filled. Later ones take off a single row or
    // column, and the last grows from 1 x 1 within a size the box had before.
    int w, h;
  } steps[] = {{14, 8}, {14, 12}, {9, 12}, {9, 5}, {20, 3}, {4, 20}, {30, 30}, {30, 29}, {29, 29}, {1, 1}, {6, 7}};
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << st.w << " x " << st.h);
    // A full copy taken before the resize, as the box may rearrange its pixels in place.
    const Surface before = *box->Pixels();
    box->SetPixelBounds(0, 0, st.w, st.h);
    const Surface& after = *box->Pixels();
    ASSERT_EQ(after.width, st.w);
    ASSERT_EQ(after.height, st.h);
    ASSERT_EQ(after.pixels.size(), size_t(st.w) * size_t(st.h));
    for (int y = 0; y < st.h; ++y)
      for (int x = 0; x < st.w; ++x) {
        const uint32_t want = x < before.width && y < before.height ? before.Row(y)[x] : fill;
        ASSERT_EQ(after.Row(y)[x], want) << "at " << x << ", " << y;
      }
    // Marked again at the new size, so that the next step starts with distinct pixels in the
    // filled area too.
    mark(*box->Pixels());
  }
}

// A large box of one colour may keep its pixels unmade until they are used;
// whatever use comes first, the box gives what a box with made pixels gives.
TEST_F(SurfaceTest, PictureBoxOfOneColourGivesTheSameWhicheverUseComesFirst) {
  constexpr int32_t kW = 300, kH = 250;  // large enough to stay unmade
  // Reads give bytes, so that a use's own result is compared too.
  using Use = std::function<std::vector<uint32_t>(PictureBox&)>;
  // A DIB of w x h pixels, each its own value, drawn into the box at (x, y) by a plain copy.
  auto dibCopy = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    return [=](PictureBox& b) {
      BITMAPINFO info{};
      // The negative height means that rows are stored from the top down, so the first bytes
      // belong to the top row.
      info.bmiHeader = {40, w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
      std::vector<uint8_t> bits(size_t(w) * size_t(h) * 4);
      for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 7 + 1);
      const HBITMAP bmp = CreateDIBitmap(0, &info.bmiHeader, std::move(bits), &info, DIB_RGB_COLORS, true);
      const HDC mem = CreateCompatibleDC(0);
      const HGDIOBJ old = SelectObject(mem, bmp);
      const BOOL ok = BitBlt(b.hDC(), x, y, w, h, mem, 0, 0, SRCCOPY);
      // The old bitmap goes back into the context first, because a bitmap cannot be deleted while
      // it is selected.
      SelectObject(mem, old);
      DeleteDC(mem);
      DeleteObject(bmp);
      return std::vector<uint32_t>{uint32_t(ok)};
    };
  };
  // Each use must not rely on the box's pixels having been asked for, since it runs as the first
  // use on one of the two boxes. Several reach past an edge: the DIB at 280,240 has only 20 of its
  // 50 columns and 10 of its 40 rows inside.
  const std::pair<const char*, Use> uses[] = {
      {"Point", [](PictureBox& b) { return std::vector<uint32_t>{uint32_t(b.Point(5, 7)), uint32_t(b.Point(kW, 0))}; }},
      {"rows of an area partly outside",
       [](PictureBox& b) {
         BITMAPINFO info{};
         info.bmiHeader = {40, 7, 5, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
         // A row of 7 pixels at 3 bytes is 21 bytes, rounded up to 24. Of the area asked for, 4
         // columns and 3 rows lie inside the box. The filler makes bytes that were left alone
         // visible, and they are compared with the rest.
         std::vector<uint8_t> rows(24 * 5, 0xEE);
         const int32_t n = GetDIBitsOfDC(b.hDC(), kW - 4, -2, rows.data(), rows.size(), &info, DIB_RGB_COLORS);
         std::vector<uint32_t> out(rows.begin(), rows.end());
         out.push_back(uint32_t(n));
         return out;
       }},
      {"copy out of the box",
       [](PictureBox& b) {
         // The source starts 3 columns before the right edge, so half of the 6 columns lie outside
         // the box. What the bitmap holds there must agree for both boxes as well.
         const HBITMAP bmp = CreateColorBitmap(6, 4);
         const HDC mem = CreateCompatibleDC(0);
         const HGDIOBJ old = SelectObject(mem, bmp);
         BitBlt(mem, 0, 0, 6, 4, b.hDC(), kW - 3, 1, SRCCOPY);
         const auto& p = BitmapSurface(bmp)->pixels;
         std::vector<uint32_t> out(p.begin(), p.end());
         SelectObject(mem, old);
         DeleteDC(mem);
         DeleteObject(bmp);
         return out;
       }},
      {"DIB over a part", dibCopy(10, 20, 50, 40)},
      {"DIB over an edge", dibCopy(kW - 20, kH - 10, 50, 40)},
      {"DIB over all", dibCopy(0, 0, kW, kH)},
      {"FillRect",
       [](PictureBox& b) {
         const RECT r{2, 3, 40, 50};
         const HBRUSH brush = CreateSolidBrush(kGreen);
         FillRect(b.hDC(), &r, brush);
         DeleteObject(brush);
         return std::vector<uint32_t>{};
       }},
      {"BackColor", [](PictureBox& b) { b.SetBackColor(kGreen); return std::vector<uint32_t>{uint32_t(b.Point(1, 1))}; }},
      {"grown", [](PictureBox& b) { b.SetPixelBounds(0, 0, kW + 30, kH + 5); return std::vector<uint32_t>{}; }},
      {"shrunk", [](PictureBox& b) { b.SetPixelBounds(0, 0, kW - 30, kH - 5); return std::vector<uint32_t>{}; }},
      {"PaintPicture", [](PictureBox& b) { b.PaintPicture(Pic(9, 8, kGreen, kRed), 3, 4); return std::vector<uint32_t>{}; }},
      {"background picture", [](PictureBox& b) { b.SetPicture(Pic(9, 8, kGreen, kRed)); return std::vector<uint32_t>{}; }},
      {"Image",
       [](PictureBox& b) {
         const auto& p = b.Image()->Pixels().pixels;
         return std::vector<uint32_t>(p.begin(), p.end());
       }},
      {"painted in a window, with a border",
       [](PictureBox& b) {
         b.SetBorderStyle(1);
         // 50 columns narrower than the box and 10 rows taller, so the painting is cut at the
         // right and leaves a strip below it. The odd colour shows which pixels were not painted.
         Surface window(kW - 50, kH + 10, 0x123456);
         b.PaintWindow(window);
         return std::vector<uint32_t>(window.pixels.begin(), window.pixels.end());
       }},
  };
  for (const auto& [name, use] : uses) {
    SCOPED_TRACE(name);
    std::vector<uint32_t> result[2];
    PixelVector pixels[2];
    // Both boxes are set up alike and differ in one call: asking for Pixels makes the second box's
    // pixels before the use. After the use both are asked, so the final contents can be compared
    // whichever state the use left.
    for (int made : {0, 1}) {
      auto box = uc->Add<PictureBox>(made ? "pMade" : "pUnmade");
      box->SetVisible(False);
      box->SetScaleMode(vbPixels);
      box->SetBackColor(kMagenta);
      box->SetPixelBounds(0, 0, kW, kH);
      if (made) box->Pixels();
      result[made] = use(*box);
      pixels[made] = box->Pixels()->pixels;
      uc->Remove(box);
    }
    // The use's own result is checked apart from the pixels, since a read can give a wrong answer
    // and still leave the box correct.
    EXPECT_EQ(result[0], result[1]);
    ASSERT_EQ(pixels[0].size(), pixels[1].size());
    EXPECT_TRUE(pixels[0] == pixels[1]) << "the pixels differ";
  }
}
