/*
 * Drives a GIF player through a fake site whose clock moves when a test calls Advance, so frame
 * times are exact and no test waits in real time. Test images are made by ImageMagick's convert in
 * a folder per test, loaded through SetFilename, and judged by what the site records: the pictures
 * in shown with their times, the armed timers and the current pixels. Most player tests call
 * UserControl_InitProperties or UserControl_ReadProperties before a file name is set or shown. The
 * fixture also captures message boxes, and several tests require that none appeared.
 */
#include <gtest/gtest.h>

#include <map>

#include "tests/common/FakeGifSite.h"
#include "tests/common/MediaTestUtil.h"
#include "xpPicture/media/TimerProc.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/media/ctlGif.h"
#include "xpPicture/platform/os/MessageBox.h"

using namespace xp;
using mediatest::FakeGifSite;
using mediatest::RunTool;
using mediatest::TempDir;

namespace {

constexpr uint32_t kFace = 0xECE9D8;  // button face, the default background
// Pixels are compared as 0xRRGGBB, so red is the high byte.
constexpr uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kBlue = 0x0000FF;

class CtlGifTest : public ::testing::Test {
 protected:
  // Messages are switched on for each test: an empty list of captured boxes proves nothing while
  // they are silenced.
  void SetUp() override { SilentSwitch() = False; }
  // Runs convert with the given arguments and the output path last, and returns that path. A
  // failed run is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
  // value; the path is then returned all the same.
  std::string Make(const std::string& name, std::vector<std::string> args) {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(dir_ / name);
    EXPECT_TRUE(RunTool(argv));
    return dir_ / name;
  }
  // Red, lime, blue for 100, 200 and 0 ms; `loop` as convert takes it.
  std::string ThreeColours(const std::string& loop = "0") {
    // convert counts delays in hundredths of a second, so "10" is 100 ms and "20" is 200 ms.
    return Make("rgb.gif", {"-size", "8x6", "-delay", "10", "xc:red", "-delay", "20", "xc:lime", "-delay", "0",
                            "xc:blue", "-loop", loop});
  }
  // Named after the running test, so tests running side by side do not write to the same rgb.gif.
  TempDir dir_{std::string("gif-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  platform::MessageBoxCapture boxes_;
};

// (time, colour at the top-left corner) each time the shown colour changes.
std::vector<std::pair<uint32_t, uint32_t>> Changes(const FakeGifSite& s) {
  std::vector<std::pair<uint32_t, uint32_t>> r;
  for (const auto& f : s.shown) {
    uint32_t c = f.pixels.Row(0)[0];
    // Equal neighbours are merged: the draw at load and the first draw of playing are both red at
    // time 0 and give one entry.
    if (r.empty() || r.back().second != c) r.push_back({f.time, c});
  }
  return r;
}

// Counts draws, not time on screen: a frame drawn twice in a row counts twice. Counting the colour
// of a frame that occurs once in a pass gives the number of passes that reached it.
int Count(const FakeGifSite& s, uint32_t colour) {
  int n = 0;
  for (const auto& f : s.shown) n += f.pixels.Row(0)[0] == colour;
  return n;
}

}  // namespace

// One pass lasts 100 + 200 + 10 = 310 ms, because the delay of 0 is played as 10 ms. The second
// pass therefore starts at 310 and the third at 620, the last moment the test advances to.
TEST_F(CtlGifTest, FramesShowForTheirDelaysAndZeroTakesTheShortestInterval) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(ThreeColours());
  EXPECT_EQ(gif.FrameDelays(), (std::vector<int32_t>{100, 200, 0}));
  site.Advance(620);
  using P = std::pair<uint32_t, uint32_t>;
  EXPECT_EQ(Changes(site), (std::vector<P>{{0, kRed}, {100, kLime}, {300, kBlue}, {310, kRed}, {410, kLime},
                                           {610, kBlue}, {620, kRed}}));
  // Seven changes later there is still one timer: frames do not leave earlier timers running.
  EXPECT_EQ(site.ArmedTimers(), 1u);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(CtlGifTest, LoopCountTwoPlaysThreePassesAndStopsOnTheFirstFrame) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(Make("loop.gif", {"-size", "8x6", "-delay", "10", "xc:red", "xc:lime", "xc:blue", "-loop", "3"}));
  // convert's 3 is the number of passes, while LoopCount holds the repeats after the first: 2 + 1
  // = 3.
  EXPECT_EQ(gif.LoopCount(), 2);
  site.Advance(5000);
  // Blue is the last frame, so its count is the number of passes played to the end.
  EXPECT_EQ(Count(site, kBlue), 3);
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kRed);
  EXPECT_EQ(site.ArmedTimers(), 0u);
  EXPECT_EQ(gif.TimerID(), 0u);
  // CurrentFrame is the frame to be shown next, not the one on screen: frame 0 is visible here and
  // the value is 1. That is why playing again starts with lime.
  EXPECT_EQ(gif.CurrentFrame(), 1);
  EXPECT_EQ(gif.LoopsLeft(), 3);
  // Played again, it goes on with frame 1 and the full number of passes.
  gif.GifPlay();
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kLime);
  site.shown.clear();
  site.Advance(5000);
  EXPECT_EQ(Count(site, kBlue), 3);
}

// A file written with "-loop 1" reports a LoopCount of 0, which is played without end.
TEST_F(CtlGifTest, EndlessWithoutALoopCountInAFreshPlayer) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(Make("once.gif", {"-size", "8x6", "-delay", "10", "xc:red", "xc:lime", "-loop", "1"}));
  EXPECT_EQ(gif.LoopCount(), 0);
  site.Advance(10000);
  EXPECT_EQ(site.ArmedTimers(), 1u);
  // Two frames of 100 ms make a pass of 200 ms, so 10000 ms hold 50 lime frames; the test leaves
  // room for one fewer.
  EXPECT_GE(Count(site, kLime), 49);
  gif.GifPause();
  EXPECT_EQ(site.ArmedTimers(), 0u);
}

// At 150 ms lime is on screen, from 100 to 300. Pausing keeps the position, so playing draws blue
// at once instead of finishing lime's remaining time. Stopping draws frame 0 and restores the full
// number of passes, and the next play begins with frame 0 again.
TEST_F(CtlGifTest, PauseResumesAfterTheFrameOnScreenAndStopRewinds) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(ThreeColours("3"));
  site.Advance(150);
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kLime);
  gif.GifPause();
  size_t n = site.shown.size();
  site.Advance(1000);
  EXPECT_EQ(site.shown.size(), n);
  gif.GifPlay();
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kBlue);
  gif.GifStop();
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kRed);
  EXPECT_EQ(site.ArmedTimers(), 0u);
  EXPECT_EQ(gif.LoopsLeft(), 3);
  gif.GifPlay();
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kRed);
  EXPECT_EQ(gif.CurrentFrame(), 1);
  site.Advance(100);
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kLime);
}

// A still image arms no timer by itself even though AutoPlay is on by default. An explicit play
// redraws it at the shortest interval.
TEST_F(CtlGifTest, SingleFrameDrawsOnceAndPlaysOnlyWhenAsked) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(Make("still.gif", {"-size", "8x6", "xc:blue"}));
  EXPECT_EQ(gif.FrameCount(), 1);
  ASSERT_EQ(site.shown.size(), 1u);
  EXPECT_EQ(site.shown[0].pixels.Row(5)[7], kBlue);
  EXPECT_EQ(site.ArmedTimers(), 0u);
  gif.GifPlay();
  site.Advance(100);
  // 1 at load + 1 at play + 100 / 10 ticks = 12.
  EXPECT_EQ(site.shown.size(), 12u);  // once at load, once at play, then every 10 ms
  gif.GifStop();
  EXPECT_EQ(site.ArmedTimers(), 0u);
}

// An empty name, another extension, a missing file and a folder are stored as the file name, but
// the picture already loaded stays and nothing is redrawn.
TEST_F(CtlGifTest, FilenamesThatAreNotLoaded) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(ThreeColours());
  ASSERT_TRUE(gif.HasImage());
  site.Advance(150);
  const size_t n = site.shown.size();
  Make("pic.png", {"-size", "4x4", "xc:red"});
  for (std::string name : {std::string(""), dir_ / "pic.png", dir_ / "missing.gif", dir_.path().string()}) {
    gif.SetFilename(name);
    EXPECT_EQ(gif.GetFilename(), name);
    EXPECT_TRUE(gif.HasImage()) << name;
    EXPECT_EQ(gif.FrameCount(), 3) << name;
  }
  EXPECT_EQ(site.shown.size(), n);
  // One notice for the GIF that loaded and four for the names that did not: the property changes
  // either way.
  EXPECT_EQ(site.changed, (std::vector<std::string>(5, "FileName")));
  // Capitals in the extension are accepted.
  std::filesystem::copy_file(dir_ / "rgb.gif", dir_ / "UPPER.GIF");
  // A one-frame picture goes in first; otherwise the count of 3 below could be left over from
  // rgb.gif.
  gif.SetFilename(Make("still.gif", {"-size", "8x6", "xc:blue"}));
  gif.SetFilename(dir_ / "UPPER.GIF");
  EXPECT_EQ(gif.FrameCount(), 3);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// These files exist and end in .gif, so they pass the checks that skip a name and fail in decoding
// instead. The play, pause and stop calls in between must cope with having no image, and a good
// file must still load afterwards.
TEST_F(CtlGifTest, DamagedGifLeavesThePlayerWithoutAnImageAndWorking) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  std::vector<uint8_t> bytes = mediatest::ReadBytes(ThreeColours());
  // 30 bytes hold the 13 bytes of signature and screen descriptor and 17 more, so the file begins
  // as a GIF and then breaks off.
  mediatest::WriteBytes(dir_ / "bad.gif", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30));
  mediatest::WriteBytes(dir_ / "text.gif", {'n', 'o'});
  gif.SetFilename(dir_ / "bad.gif");
  EXPECT_FALSE(gif.HasImage());
  gif.GifPlay();
  gif.GifPause();
  gif.GifStop();
  gif.SetFilename(dir_ / "text.gif");
  EXPECT_FALSE(gif.HasImage());
  gif.SetFilename(dir_ / "rgb.gif");
  EXPECT_TRUE(gif.HasImage());
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kRed);
  EXPECT_TRUE(boxes_.Boxes().empty());
}

// Sizes are in twips, 15 to a pixel here. The 8x6 image needs 120 by 90, and the border adds 60,
// or 4 pixels, in each direction: 180 by 150.
TEST_F(CtlGifTest, AutoResizeFitsTheImageAndItsBorder) {
  FakeGifSite site(20, 20, true);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(ThreeColours());
  EXPECT_EQ(site.Width(), 8 * 15 + 60);
  EXPECT_EQ(site.Height(), 6 * 15 + 60);
  // A size set from outside does not last: the resize handler puts the fitted width back.
  site.SetWidth(600);
  gif.UserControl_Resize();
  EXPECT_EQ(site.Width(), 8 * 15 + 60);
}

TEST_F(CtlGifTest, WithoutAutoResizeTheFrameIsCutOffAtTheControl) {
  FakeGifSite site(5, 4, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  // Both switches are set before the file name, because loading acts on them: it fits the control
  // and starts playing.
  gif.SetAutoResize(False);
  gif.SetAutoPlay(False);
  gif.SetFilename(Make("half.gif", {"-size", "8x6", "xc:blue", "-fill", "red", "-draw", "point 4,3"}));
  EXPECT_EQ(site.Width(), 75);
  EXPECT_EQ(site.Height(), 60);
  // Pixel 4,3 is the bottom right corner of the 5x4 control, so finding it red shows that the
  // frame is cut off, not scaled down.
  EXPECT_EQ(site.Pixels().Row(3)[4], kRed);
  EXPECT_EQ(site.Pixels().Row(0)[0], kBlue);
  EXPECT_EQ(site.ArmedTimers(), 0u);  // AutoPlay off
  // A small control grown afterwards shows the whole frame.
  site.SetWidth(200);
  site.SetHeight(200);
  // 200 twips are 13 whole pixels, enough for 8x6. Stopping redraws the first frame, which now
  // reaches the far corner at 7,5.
  gif.GifStop();
  EXPECT_EQ(site.Pixels().Row(5)[7], kBlue);
}

// With userMode off the load still draws, but AutoPlay does not arm a timer.
TEST_F(CtlGifTest, InAFormDesignerTheFirstFrameIsDrawnAndNothingPlays) {
  FakeGifSite site(8, 6, false);
  site.userMode = false;
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(ThreeColours());
  EXPECT_EQ(site.shown.back().pixels.Row(0)[0], kRed);
  EXPECT_EQ(site.ArmedTimers(), 0u);
}

// Compares two passes pixel by pixel with ImageMagick's coalesced frames. The cases cover clearing
// a frame's area after it, restoring what was there before it, and frames cut down to what
// changed. The second pass shows whether anything from the last frame leaks into the first.
TEST_F(CtlGifTest, PicturesMatchImageMagickOverTheBackground) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"background", {"-dispose", "Background", "-delay", "5", "-size", "20x20", "xc:none", "-fill", "red", "-draw",
                      "circle 10,10 14,10", "(", "-size", "20x20", "xc:none", "-fill", "lime", "-draw",
                      "rectangle 0,0 5,5", ")", "(", "-size", "7x5", "xc:blue", "-repage", "20x20+9+12", ")"}},
      {"previous", {"-size", "20x20", "xc:yellow", "-dispose", "Previous", "(", "-size", "6x6", "xc:red", "-repage",
                    "20x20+2+2", ")", "(", "-size", "6x6", "xc:none", "-repage", "20x20+10+10", ")", "(", "-size",
                    "3x3", "xc:blue", "-repage", "20x20+1+1", ")"}},
      {"optimized", {"-delay", "3", "-size", "20x20", "xc:white", "-fill", "red", "-draw", "rectangle 2,2 8,8", "(",
                     "-size", "20x20", "xc:white", "-fill", "red", "-draw", "rectangle 6,4 12,10", ")", "(", "-size",
                     "20x20", "xc:none", "-fill", "blue", "-draw", "circle 12,8 16,8", ")", "-layers", "Optimize"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string gifPath = Make(std::string(c.name) + ".gif", c.args);
    std::string raw = dir_ / "frames.rgba";
    ASSERT_TRUE(RunTool({"convert", gifPath, "-coalesce", "-depth", "8", "RGBA:" + raw}));
    std::vector<uint8_t> oracle = mediatest::ReadBytes(raw);
    FakeGifSite site(20, 20, false);
    ctlGif gif(site);
    gif.UserControl_InitProperties();
    gif.SetFilename(gifPath);
    const int frames = gif.FrameCount();
    // Also checks that both sides agree on the number of frames: three frames of 20x20 in RGBA are
    // 4800 bytes.
    ASSERT_EQ(oracle.size(), static_cast<size_t>(frames) * 20 * 20 * 4);
    site.Advance(2000);
    ASSERT_GE(site.shown.size(), static_cast<size_t>(frames) + 2);
    // shown[0] is the load, shown[1 + k] frame k of the first pass, then the second pass.
    for (int k = 0; k < frames * 2; ++k) {
      const auto& px = site.shown[static_cast<size_t>(2 + k) - (k < frames ? 1 : 1)].pixels;
      const int f = k % frames;
      int bad = 0;
      for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
          // Frames lie one after another, row by row, 4 bytes a pixel: frame 1 at x 3, y 2 starts
          // at ((20 + 2) * 20 + 3) * 4 = 1772.
          const uint8_t* o = oracle.data() + ((static_cast<size_t>(f) * 20 + y) * 20 + x) * 4;
          // ImageMagick leaves uncovered pixels transparent, whereas the player paints over the
          // control's background, so alpha 0 stands for the button face.
          uint32_t want = o[3] == 0 ? kFace : (uint32_t{o[0]} << 16) | (uint32_t{o[1]} << 8) | o[2];
          // At most three differing pixels are reported for a picture, so one wrong frame does not
          // flood the log with 400 messages.
          if (px.Row(y)[x] != want && bad++ < 3)
            ADD_FAILURE() << "frame " << f << " at " << x << "," << y << std::hex << " got " << px.Row(y)[x]
                          << " want " << want;
        }
    }
  }
}

TEST_F(CtlGifTest, EachFrameRedrawsOnlyTheAreaThatChanges) {
  // A red screen, then a blue square at 3,3: the next frames redraw the
  // square's area only, so a mark elsewhere on the control stays until the
  // loop starts again.
  std::string path = Make("square.gif", {"-delay", "10", "-size", "20x20", "xc:red", "(", "-size", "2x2", "xc:blue",
                                         "-repage", "20x20+3+3", ")", "-loop", "0"});
  FakeGifSite site(20, 20, false);
  ctlGif gif(site);
  gif.UserControl_InitProperties();
  gif.SetFilename(path);
  ASSERT_EQ(gif.FrameCount(), 2);
  ASSERT_EQ(site.Pixels().Row(0)[0], kRed);
  // Written straight into the control's pixels, behind the player's back: it survives exactly as
  // long as no redraw covers 15,15.
  site.Pixels().Row(15)[15] = kLime;
  site.Advance(100);  // frame 1: the square
  EXPECT_EQ(site.Pixels().Row(3)[3], kBlue);
  EXPECT_EQ(site.Pixels().Row(15)[15], kLime);
  site.Advance(100);  // frame 0 again: all that the frames paint
  EXPECT_EQ(site.Pixels().Row(15)[15], kRed);
  EXPECT_EQ(site.Pixels().Row(3)[3], kRed);
  // a control of another colour redraws all of the next frame
  site.Pixels().Row(15)[15] = kLime;
  // Frame 1 is due next. With the colour unchanged it would paint the square alone and leave the
  // mark, as it did above.
  site.backColor = 0x00FFFF;
  site.Advance(100);
  EXPECT_EQ(site.Pixels().Row(15)[15], kRed);
  EXPECT_EQ(site.Pixels().Row(3)[3], kBlue);
}

TEST_F(CtlGifTest, PropertiesPersistWithTheirDefaults) {
  // A property bag in memory. Reading gives the default for an absent key; writing stores a value
  // only when its text differs from the default's, so an empty bag means that every property
  // written had its default.
  struct Bag : ctlGifBag {
    std::map<std::string, rt::Variant> values;
    rt::Variant ReadProperty(const std::string& k, const rt::Variant& d) override {
      auto it = values.find(k);
      return it == values.end() ? d : it->second;
    }
    void WriteProperty(const std::string& k, const rt::Variant& v, const rt::Variant& d) override {
      if (v.ToString() != d.ToString()) values[k] = v;
    }
  };
  FakeGifSite site(8, 6, false);
  Bag in;
  {
    ctlGif gif(site);
    gif.UserControl_ReadProperties(in);
    EXPECT_EQ(gif.GetFilename(), "");
    EXPECT_EQ(gif.GetAutoPlay(), True);
    EXPECT_EQ(gif.GetAutoResize(), True);
    Bag out;
    gif.UserControl_WriteProperties(out);
    EXPECT_TRUE(out.values.empty());
  }
  in.values = {{"FileName", rt::Variant(ThreeColours())}, {"AutoPlay", rt::Variant::FromBoolean(False)}};
  ctlGif gif(site);
  gif.UserControl_ReadProperties(in);
  // Reading the properties just keeps the name; UserControl_Show does the loading.
  EXPECT_FALSE(gif.HasImage());  // loaded when shown, not when read
  EXPECT_EQ(gif.GetAutoPlay(), False);
  gif.UserControl_Show();
  EXPECT_TRUE(gif.HasImage());
  EXPECT_EQ(site.ArmedTimers(), 0u);
  Bag out;
  gif.UserControl_WriteProperties(out);
  // FileName and AutoPlay differ from their defaults and are stored; AutoResize does not and is
  // left out.
  EXPECT_EQ(out.values.size(), 2u);
  EXPECT_EQ(out.values["AutoPlay"].ToBoolean(), False);
}

// A timer event carries a number that is looked up among the live players, not the player's
// address. A tick arriving after the player is gone finds nothing instead of a dangling pointer,
// and the number fits in 32 bits.
TEST_F(CtlGifTest, TimerIdsNameLivePlayersOnly) {
  FakeGifSite site(8, 6, false);
  uintptr_t gone = 0;
  {
    ctlGif gif(site);
    gif.UserControl_InitProperties();
    gif.SetFilename(ThreeColours());
    gone = gif.EventId();
    EXPECT_EQ(ctlGif::FromEventId(gone), &gif);
    EXPECT_NE(gone, reinterpret_cast<uintptr_t>(&gif));
    EXPECT_LE(gone, 0xFFFFFFFFu);
  }
  EXPECT_EQ(site.ArmedTimers(), 0u);  // Terminate stopped it
  EXPECT_EQ(ctlGif::FromEventId(gone), nullptr);
  const size_t n = site.shown.size();
  basPicture::TimerProc(77, 0x0113, gone, 0);  // a late tick: nothing happens
  EXPECT_EQ(site.shown.size(), n);
  ctlGif other(site);
  // The number is not handed straight to the next player, or a late tick meant for the old one
  // would drive the new one.
  EXPECT_NE(other.EventId(), gone);
  // The destroyed player has released its image, and the new one has loaded none.
  EXPECT_EQ(platform::LiveGdiplusObjects().images, 0);
}

// Setting the property passes through to the site, where the flag is checked directly.
TEST_F(CtlGifTest, VisibilityIsTheContainers) {
  FakeGifSite site(8, 6, false);
  ctlGif gif(site);
  gif.SetcVisible(False);
  EXPECT_EQ(site.visible, False);
  EXPECT_EQ(gif.GetcVisible(), False);
  gif.SetcVisible(True);
  EXPECT_EQ(gif.GetcVisible(), True);
}

// The extension is what follows the last dot of the file name, in lower case and without the dot;
// a dot in a folder name does not count. Error numbers 0 and 21 get the fallback text, while 1 and
// 20 have their own.
TEST(CtlGifHelpers, ExtensionsErrorTextsAndFiles) {
  struct {
    const char* path;
    const char* ext;
  } ext[] = {{"a.gif", "gif"}, {"/x/y/A.GIF", "gif"}, {"noext", ""}, {"/dir.d/file", ""}, {"a.b.Png", "png"},
             {"trailing.", ""}};
  for (const auto& e : ext) EXPECT_EQ(ctlGif::GetFileExtension(e.path), e.ext) << e.path;
  EXPECT_EQ(ctlGif::GdiErrorString(10), "File Not Found.");
  EXPECT_EQ(ctlGif::GdiErrorString(13), "Unknown Image Format.");
  EXPECT_EQ(ctlGif::GdiErrorString(1), "Generic Error.");
  EXPECT_EQ(ctlGif::GdiErrorString(20), "Property Not Supported.");
  EXPECT_EQ(ctlGif::GdiErrorString(0), "Unknown GDI+ Error.");
  EXPECT_EQ(ctlGif::GdiErrorString(21), "Unknown GDI+ Error.");
  TempDir dir("found");
  mediatest::WriteBytes(dir / "f[1].gif", {1});
  // Brackets are taken literally: read as a character set, f[1].gif would match f1.gif and miss
  // this file. The star in the next check does work as a wildcard.
  EXPECT_EQ(ctlGif::FileFound(dir / "f[1].gif"), True);
  EXPECT_EQ(ctlGif::FileFound(dir / "f*.gif"), True);
  EXPECT_EQ(ctlGif::FileFound(dir / "g*.gif"), False);
  EXPECT_EQ(ctlGif::FileFound(dir / "none.gif"), False);
  EXPECT_EQ(ctlGif::FileFound(""), False);
}
