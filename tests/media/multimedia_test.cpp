/*
 * Checks the object a script uses to play a medium in a picture control. A GIF goes to the owner's
 * ctlGif and runs on its site's clock; an AVI goes to MCI and draws into the window that has the
 * control's handle. Init loads the medium and reports success, Play shows it, Pause halts a GIF
 * but closes an AVI, and Terminate ends the run. Running follows Play and Terminate rather than
 * whether anything was loaded, so several tests call Play with nothing to play. Both clocks move
 * when a test calls Advance.
 */
#include <gtest/gtest.h>

#include "tests/common/FakeGifSite.h"
#include "tests/common/FakeMciHost.h"
#include "tests/common/MediaTestUtil.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/media/MultiMedia.h"
#include "xpPicture/media/basAVI.h"
#include "xpPicture/media/ctlGif.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/mci/Mci.h"

using namespace xp;
using mediatest::FakeGifSite;
using mediatest::FakeMciHost;
using mediatest::RunTool;
using mediatest::TempDir;

namespace {

constexpr uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kBlue = 0x0000FF, kGrey = 0x808080;

// A picture control as MultiMedia sees it.
struct FakeOwner : MultiMediaOwner {
  explicit FakeOwner(uint32_t hwnd) : hwnd(hwnd), site(8, 6, false), gif(site) { gif.UserControl_InitProperties(); }
  ctlGif* GetGif() override { return &gif; }
  void Redraw() override { ++redraws; }
  uint32_t hwnd;
  // Has to stand before gif: members are built in the order they are declared, and gif is
  // constructed from site.
  FakeGifSite site;
  ctlGif gif;
  int redraws = 0;
};

class MultiMediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SilentSwitch() = False;
    owner_ = std::make_shared<FakeOwner>(7);
    mm_ = std::make_shared<MultiMedia>();
    // The handle 7 ties three things together: the owner, the MultiMedia object and the fake
    // window that MCI looks up to draw in.
    mm_->InitData(7, owner_);
    window_ = host_.AddWindow(7, 20, 15, kGrey);
  }
  void TearDown() override { platform::mciSendStringA("close all", nullptr, 0, 0); }
  std::string Gif(const std::string& name = "anim.gif") {
    std::string path = dir_ / name;
    // The delay is in hundredths of a second, so the three frames last 100 ms each; loop 0 repeats
    // them without end.
    EXPECT_TRUE(RunTool({"convert", "-size", "8x6", "-delay", "10", "xc:red", "xc:lime", "xc:blue", "-loop", "0", path}));
    return path;
  }
  std::string Avi(const std::string& name = "clip.avi") {
    EXPECT_TRUE(mediatest::MakeClip(dir_, name));
    return dir_ / name;
  }
  TempDir dir_{std::string("mm-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  FakeMciHost host_;
  platform::SurfaceRef window_;
  std::shared_ptr<FakeOwner> owner_;
  std::shared_ptr<MultiMedia> mm_;
  platform::MessageBoxCapture boxes_;
};

}  // namespace

TEST_F(MultiMediaTest, PlayBeforeAnyInitShowsThePlayerAndRuns) {
  owner_->site.visible = False;
  EXPECT_EQ(mm_->Running(), False);
  mm_->Play();
  EXPECT_EQ(owner_->site.visible, True);
  EXPECT_FALSE(owner_->gif.HasImage());
  EXPECT_EQ(mm_->Running(), True);
  EXPECT_EQ(owner_->redraws, 1);
}

TEST_F(MultiMediaTest, GifPlaysPausesAndTerminates) {
  owner_->site.visible = False;
  EXPECT_EQ(mm_->Init(Gif(), mmGif), True);
  // Loaded and already playing while hidden (AutoPlay in run mode).
  EXPECT_EQ(owner_->site.visible, False);
  EXPECT_EQ(owner_->site.ArmedTimers(), 1u);
  mm_->Play();
  EXPECT_EQ(owner_->site.visible, True);
  EXPECT_EQ(mm_->Running(), True);
  owner_->site.Advance(150);
  mm_->Pause();
  EXPECT_EQ(owner_->site.ArmedTimers(), 0u);
  // Pause stops the timer but does not end the run; Terminate does that.
  EXPECT_EQ(mm_->Running(), True);
  mm_->Play();
  EXPECT_EQ(owner_->site.ArmedTimers(), 1u);
  const size_t n = owner_->site.shown.size();
  mm_->Terminate();
  EXPECT_EQ(owner_->site.shown.size(), n + 1);  // rewound: frame 0 drawn once more
  EXPECT_EQ(owner_->site.shown.back().pixels.Row(0)[0], kRed);
  EXPECT_EQ(owner_->site.visible, False);
  EXPECT_EQ(owner_->site.ArmedTimers(), 0u);
  EXPECT_EQ(mm_->Running(), False);
  EXPECT_EQ(owner_->redraws, 2);  // Terminate does not redraw
}

TEST_F(MultiMediaTest, ASecondInitEndsWhatTheFirstLoaded) {
  ASSERT_EQ(mm_->Init(Gif(), mmGif), True);
  mm_->Play();
  // A missing file loads nothing: the first medium is ended all the same.
  EXPECT_EQ(mm_->Init(dir_ / "missing.gif", mmGif), False);
  EXPECT_EQ(mm_->Running(), False);
  EXPECT_EQ(owner_->site.visible, False);
  // Nothing was loaded, so this Init ends nothing.
  mm_->Play();
  EXPECT_EQ(mm_->Init(dir_ / "missing.gif", mmGif), False);
  EXPECT_EQ(mm_->Running(), True);
}

TEST_F(MultiMediaTest, AviPlaysInTheControlsWindowAndPauseClosesIt) {
  ASSERT_EQ(mm_->Init(Avi(), mmAvi), True);
  EXPECT_EQ(platform::MciOpenDeviceCount(), 1);
  mm_->Play();
  EXPECT_EQ(mm_->Running(), True);
  EXPECT_EQ(owner_->redraws, 1);
  EXPECT_EQ(window_->Row(0)[0], kRed);
  EXPECT_EQ(window_->Row(0)[16], kGrey);  // at the clip's own size
  host_.Advance(100);
  EXPECT_EQ(window_->Row(11)[15], kLime);
  host_.Advance(100);
  EXPECT_EQ(window_->Row(0)[0], kBlue);
  // For an AVI, Pause closes the device, so the blue frame simply stays in the window and a later
  // Play has nothing to resume. Init must come again, and the clip then starts from red, not from
  // blue.
  mm_->Pause();
  EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
  EXPECT_EQ(mm_->Running(), True);
  host_.Advance(1000);
  EXPECT_EQ(window_->Row(0)[0], kBlue);
  mm_->Play();  // nothing is open under the alias any more
  host_.Advance(1000);
  EXPECT_EQ(window_->Row(0)[0], kBlue);
  // Init opens it again; played once to the end.
  ASSERT_EQ(mm_->Init(dir_ / "clip.avi", mmAvi), True);
  mm_->Play();
  EXPECT_EQ(window_->Row(0)[0], kRed);
  host_.Advance(2000);
  EXPECT_EQ(window_->Row(0)[0], 0xFFFFFFu);
  EXPECT_EQ(host_.ArmedTimers(), 0u);
  mm_->Terminate();
  EXPECT_EQ(mm_->Running(), False);
  EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
  // Play was called above while nothing was open; no message box may come of that.
  EXPECT_TRUE(boxes_.Boxes().empty());
}

TEST_F(MultiMediaTest, TheAliasIsOneForTheProcess) {
  auto other = std::make_shared<FakeOwner>(8);
  auto win8 = host_.AddWindow(8, 20, 15, kGrey);
  MultiMedia second;
  second.InitData(8, other);
  ASSERT_EQ(mm_->Init(Avi(), mmAvi), True);
  // Both objects open their clip under the alias myAVI, so the second open is refused as a
  // duplicate.
  EXPECT_EQ(second.Init(dir_ / "clip.avi", mmAvi), False);
  // The window command of the failed open moved the clip that is open.
  mm_->Play();
  EXPECT_EQ(window_->Row(0)[0], kGrey);
  EXPECT_EQ(win8->Row(0)[0], kRed);
}

TEST_F(MultiMediaTest, PathsWithBlanksQuotesAndCommandWords) {
  Avi();
  const std::string odd = dir_ / "my clip \" alias other type cdaudio.avi";
  std::filesystem::copy_file(dir_ / "clip.avi", odd);
  ASSERT_EQ(mm_->Init(odd, mmAvi), True);
  char mode[32];
  EXPECT_EQ(platform::mciSendStringA("status myAVI mode", mode, sizeof mode, 0), 0u);
  // Had the quote inside the name ended it, the words after it would have been read as keywords,
  // with other as the alias.
  EXPECT_EQ(platform::mciSendStringA("status other mode", mode, sizeof mode, 0), platform::MCIERR_INVALID_DEVICE_NAME);
  mm_->Play();
  EXPECT_EQ(window_->Row(0)[0], kRed);
}

TEST_F(MultiMediaTest, AClipOfFramesPastTheLimitFailsAtInit) {
  // once Init gave True for it, and nothing was ever drawn
  ASSERT_TRUE(mediatest::ClaimFrameSize(Avi(), dir_ / "huge.avi", 8192, 8192));
  EXPECT_EQ(mm_->Init(dir_ / "huge.avi", mmAvi), False);
  EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
}

TEST_F(MultiMediaTest, DamagedOrMissingClipsOpenNothing) {
  mediatest::WriteBytes(dir_ / "bad.avi", {'R', 'I', 'F', 'F', 1, 2, 3});
  EXPECT_EQ(mm_->Init(dir_ / "bad.avi", mmAvi), False);
  EXPECT_EQ(mm_->Init(dir_ / "none.avi", mmAvi), False);
  // With nothing open these three calls must pass quietly: no drawing, no device, no message box.
  mm_->Play();
  mm_->Pause();
  mm_->Terminate();
  EXPECT_EQ(window_->Row(0)[0], kGrey);
  EXPECT_EQ(platform::MciOpenDeviceCount(), 0);
  EXPECT_TRUE(boxes_.Boxes().empty());
  // The control still plays a good clip afterwards.
  ASSERT_EQ(mm_->Init(Avi(), mmAvi), True);
  mm_->Play();
  EXPECT_EQ(window_->Row(0)[0], kRed);
}

TEST_F(MultiMediaTest, AnotherMediaTypeLoadsNothingButStillRuns) {
  // 5 is neither mmGif nor mmAvi, so the GIF control gets no image. Terminate still clears Running
  // but leaves the player visible, unlike after a loaded GIF.
  EXPECT_EQ(mm_->Init(Gif(), 5), False);
  EXPECT_FALSE(owner_->gif.HasImage());
  mm_->Play();
  EXPECT_EQ(mm_->Running(), True);
  EXPECT_EQ(owner_->redraws, 1);
  mm_->Pause();
  mm_->Terminate();
  EXPECT_EQ(mm_->Running(), False);
  EXPECT_EQ(owner_->site.visible, True);
}

TEST_F(MultiMediaTest, LateBoundCallsAsAScriptMakesThem) {
  rt::ObjectRef obj = mm_;
  // The 0 selects a GIF. Method names are matched without regard to case, as init shows.
  rt::Variant args[2] = {rt::Variant(Gif()), rt::Variant(int32_t{0})};
  EXPECT_EQ(rt::CallMethod(obj, "init", args).ToBoolean(), True);
  rt::CallMethod(obj, "Play");
  EXPECT_EQ(mm_->Running(), True);
  // Init started it; Play while playing moves on by one frame at once.
  owner_->site.Advance(250);
  std::vector<uint32_t> colours;
  for (const auto& f : owner_->site.shown) colours.push_back(f.pixels.Row(0)[0]);
  // Init accounts for both reds at the start. Play moves to lime at 0 ms, the clock then brings
  // blue at 100 and red at 200, and 250 ms falls short of the next change at 300.
  EXPECT_EQ(colours, (std::vector<uint32_t>{kRed, kRed, kLime, kBlue, kRed}));
  rt::CallMethod(obj, "Terminate");
  EXPECT_EQ(mm_->Running(), False);
  EXPECT_EQ(obj->GetIDOfName("Pause"), MultiMedia::kDispIdPause);
  EXPECT_EQ(obj->GetIDOfName("Running"), rt::kDispIdUnknown);  // library-internal
  try {
    // Play takes no arguments, so passing two must throw; reaching ADD_FAILURE means that it did
    // not.
    rt::CallMethod(obj, "Play", args);
    ADD_FAILURE();
  } catch (const rt::RuntimeError& e) {
    EXPECT_EQ(e.Number(), rt::errWrongArgCount);
  }
}

TEST_F(MultiMediaTest, AfterTheControlHasGoneCallsDoNothing) {
  ASSERT_EQ(mm_->Init(Gif(), mmGif), True);
  // Drops the test's reference to the owner. That Init gives False afterwards shows that
  // MultiMedia does not keep its owner alive, so its methods have to cope with an owner that is
  // gone.
  owner_.reset();
  mm_->Play();
  mm_->Pause();
  mm_->Terminate();
  EXPECT_EQ(mm_->Init(Gif("b.gif"), mmGif), False);
  EXPECT_TRUE(boxes_.Boxes().empty());
}
