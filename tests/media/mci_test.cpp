/*
 * Drives the MCI string interface with text commands and checks the pixels that reach a fake
 * window. A clip goes through open, which gives it an alias, then window, which says where it
 * draws, then play, pause, seek or stop, and close frees the alias. FakeMciHost supplies the
 * windows and a clock that moves when a test calls Advance, so frame changes are checked to the
 * millisecond without waiting. The alias table is shared by the whole process, so the fixture
 * closes all devices after each test.
 */
#include <gtest/gtest.h>

#include "tests/common/MediaTestUtil.h"
#include "tests/common/FakeMciHost.h"
#include "xpPicture/platform/mci/Mci.h"

using namespace xp::platform;
using mediatest::FakeMciHost;
using mediatest::TempDir;

namespace {

// Colours are 0xRRGGBB. Frames 0 to 3 of the test clip are red, lime, blue and white, so one pixel
// tells which frame is showing; grey is the fill of an untouched window.
constexpr uint32_t kRed = 0xFF0000, kLime = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kGrey = 0x808080;

MCIERROR Send(const std::string& cmd) { return mciSendStringA(cmd, nullptr, 0, 0); }

// Uses EXPECT because the ASSERT macros return without a value, which does not compile in a
// function that returns a string.
std::string Status(const std::string& alias, const std::string& what) {
  char buf[64];
  EXPECT_EQ(mciSendStringA("status " + alias + " " + what, buf, sizeof buf, 0), 0u);
  return buf;
}

class MciTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(mediatest::MakeClip(dir_, "clip.avi")); }
  // Runs while host_ and dir_ still exist. A device left open would keep its alias, and a later
  // test's open under that alias would fail with MCIERR_DUPLICATE_ALIAS.
  void TearDown() override { Send("close all"); }
  std::string Clip() const { return dir_ / "clip.avi"; }
  TempDir dir_{std::string("mci-") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  FakeMciHost host_;
};

}  // namespace

TEST_F(MciTest, ClipPlaysIntoTheWindowAtItsTimesAndOnce) {
  auto win = host_.AddWindow(7, 20, 15, kGrey);
  ASSERT_EQ(Send("open " + MciQuote(Clip()) + " type avivideo alias myAVI"), 0u);
  ASSERT_EQ(Send("window myAVI handle 7"), 0u);
  EXPECT_EQ(Status("myAVI", "length"), "4");
  EXPECT_EQ(win->Row(0)[0], kGrey);  // nothing shows before play
  ASSERT_EQ(Send("play myAVI from 0"), 0u);
  EXPECT_EQ(Status("myavi", "mode"), "playing");
  // The advances add up and a frame lasts 100 ms, so the checks fall at 0, 99, 100, 250, 300 and
  // 1300 ms. Red at 99 and lime at 100 put the change exactly on the boundary.
  struct Step {
    uint32_t advance;
    uint32_t colour;
  } steps[] = {{0, kRed}, {99, kRed}, {1, kLime}, {150, kBlue}, {50, kWhite}, {1000, kWhite}};
  for (const auto& s : steps) {
    host_.Advance(s.advance);
    EXPECT_EQ(win->Row(0)[0], s.colour);
    EXPECT_EQ(win->Row(11)[15], s.colour);  // the clip's own size, at the top-left corner
    EXPECT_EQ(win->Row(12)[0], kGrey);
    EXPECT_EQ(win->Row(0)[16], kGrey);
  }
  EXPECT_EQ(Status("myAVI", "mode"), "stopped");
  EXPECT_EQ(Status("myAVI", "position"), "3");
  EXPECT_EQ(host_.ArmedTimers(), 0u);
  // Played again from the start.
  ASSERT_EQ(Send("play myAVI from 0"), 0u);
  EXPECT_EQ(win->Row(0)[0], kRed);
  // Closing in mid-play has to disarm the timer. The last picture drawn stays in the window when
  // time moves on, and the alias is free again.
  ASSERT_EQ(Send("close myAVI"), 0u);
  EXPECT_EQ(host_.ArmedTimers(), 0u);
  host_.Advance(500);
  EXPECT_EQ(win->Row(0)[0], kRed);
  EXPECT_EQ(Send("play myAVI from 0"), MCIERR_INVALID_DEVICE_NAME);
}

// A window with a frame along its edges (a control's border) shows the clip
// inside it, cut at the frame's far sides; the frame's pixels stay.
TEST_F(MciTest, TheClipStaysInsideTheWindowsFrame) {
  // On each axis the clip shows the smaller of its own size and the window's size less two frames,
  // but not below zero. For 20 x 15 with frame 2 that is min(16, 16) by min(12, 11); for 3 x 9 the
  // width would be -1, so nothing shows.
  struct Case {
    int32_t width, height, frame;
    int32_t shownWidth, shownHeight;  // of the 16 x 12 clip
  } cases[] = {
      {20, 15, 0, 16, 12}, {24, 18, 2, 16, 12}, {20, 15, 2, 16, 11}, {10, 8, 2, 6, 4},
      {4, 4, 2, 0, 0},     {3, 9, 2, 0, 0},     {20, 15, 40, 0, 0},
  };
  uint32_t hwnd = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", frame " << c.frame);
    auto win = host_.AddWindow(++hwnd, c.width, c.height, kGrey);
    host_.SetFrameWidth(hwnd, c.frame);
    ASSERT_EQ(Send("open " + MciQuote(Clip()) + " type avivideo alias myAVI"), 0u);
    ASSERT_EQ(Send("window myAVI handle " + std::to_string(hwnd)), 0u);
    ASSERT_EQ(Send("play myAVI from 0"), 0u);
    int32_t red = 0;
    bool outside = false;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const bool in = x >= c.frame && y >= c.frame && x < c.frame + c.shownWidth && y < c.frame + c.shownHeight;
        const uint32_t p = win->Row(y)[x];
        red += p == kRed;
        outside |= !in && p != kGrey;
      }
    // The two checks work together: with grey everywhere outside, the red pixels must lie inside
    // the expected rectangle, and a count equal to its area means it is filled without gaps.
    EXPECT_EQ(red, c.shownWidth * c.shownHeight);
    EXPECT_FALSE(outside);
    ASSERT_EQ(Send("close myAVI"), 0u);
  }
}

TEST_F(MciTest, PauseResumeStopAndRange) {
  auto win = host_.AddWindow(3, 16, 12, kGrey);
  ASSERT_EQ(Send("open \"" + Clip() + "\" alias v"), 0u);
  ASSERT_EQ(Send("window v handle 3"), 0u);
  ASSERT_EQ(Send("play v from 1 to 2"), 0u);
  EXPECT_EQ(win->Row(0)[0], kLime);
  ASSERT_EQ(Send("pause v"), 0u);
  EXPECT_EQ(Status("v", "mode"), "paused");
  // Time that passes during a pause is not counted. The pause came 0 ms into frame 1, so after
  // resume lime still shows at 99 ms and blue comes at 100.
  host_.Advance(1000);
  EXPECT_EQ(win->Row(0)[0], kLime);
  ASSERT_EQ(Send("resume v"), 0u);
  host_.Advance(99);
  EXPECT_EQ(win->Row(0)[0], kLime);
  host_.Advance(1);
  EXPECT_EQ(win->Row(0)[0], kBlue);
  host_.Advance(1000);
  EXPECT_EQ(win->Row(0)[0], kBlue);  // "to 2" ends on frame 2
  EXPECT_EQ(Status("v", "mode"), "stopped");
  ASSERT_EQ(Send("play v from 0"), 0u);
  ASSERT_EQ(Send("stop v"), 0u);
  host_.Advance(1000);
  EXPECT_EQ(win->Row(0)[0], kRed);
}

TEST_F(MciTest, OneAliasTableForTheProcess) {
  auto a = host_.AddWindow(1, 16, 12, kGrey);
  auto b = host_.AddWindow(2, 16, 12, kGrey);
  ASSERT_EQ(Send("open " + MciQuote(Clip()) + " type avivideo alias myAVI"), 0u);
  ASSERT_EQ(Send("window myAVI handle 1"), 0u);
  // Differs from the first alias in case alone, which still counts as a duplicate. The failed open
  // leaves the first device usable.
  EXPECT_EQ(Send("open " + MciQuote(Clip()) + " type avivideo alias MYavi"), MCIERR_DUPLICATE_ALIAS);
  // The window command of the second control then moves the first clip.
  ASSERT_EQ(Send("window myAVI handle 2"), 0u);
  ASSERT_EQ(Send("play myAVI from 0"), 0u);
  EXPECT_EQ(a->Row(0)[0], kGrey);
  EXPECT_EQ(b->Row(0)[0], kRed);
  EXPECT_EQ(MciOpenDeviceCount(), 1);
}

TEST_F(MciTest, QuotedNamesAreOneTokenWhateverTheyHold) {
  // Blanks, quotes and keywords inside a file name stay part of the name.
  const std::string odd = dir_ / "a clip \"alias x\" type cdaudio.avi";
  std::filesystem::copy_file(Clip(), odd);
  auto win = host_.AddWindow(9, 16, 12, kGrey);
  ASSERT_EQ(Send("open " + MciQuote(odd) + " type avivideo alias myAVI"), 0u);
  // Had the quotes inside the name ended it, alias x would have been read as a keyword with its
  // value, and this close would succeed.
  EXPECT_EQ(Send("close x"), MCIERR_INVALID_DEVICE_NAME);
  ASSERT_EQ(Send("window myAVI handle 9"), 0u);
  ASSERT_EQ(Send("play myAVI from 0"), 0u);
  EXPECT_EQ(win->Row(0)[0], kRed);
  ASSERT_EQ(Send("close myAVI"), 0u);
  // The same name unquoted is split at its blanks and refused.
  EXPECT_NE(Send("open " + odd + " type avivideo alias myAVI"), 0u);
  EXPECT_EQ(MciOpenDeviceCount(), 0);
}

TEST_F(MciTest, CommandErrors) {
  TempDir d("mci-errors");
  mediatest::WriteBytes(d / "text.avi", {'n', 'o', 't', ' ', 'a', 'v', 'i'});
  std::vector<uint8_t> clip = mediatest::ReadBytes(Clip());
  mediatest::WriteBytes(d / "cut.avi", std::vector<uint8_t>(clip.begin(), clip.begin() + 200));
  // Nothing is open here, so play and close with an alias fail on the name. A command or keyword
  // in quotes is plain text and is not recognised. No clip.mp4 is created, yet the answer is about
  // its extension, as the command gives no type.
  struct Case {
    std::string command;
    MCIERROR error;
  } cases[] = {
      {"", MCIERR_MISSING_COMMAND_STRING},
      {"   ", MCIERR_MISSING_COMMAND_STRING},
      {"frobnicate myAVI", MCIERR_UNRECOGNIZED_COMMAND},
      {"\"play\" myAVI", MCIERR_UNRECOGNIZED_COMMAND},
      {"play myAVI", MCIERR_INVALID_DEVICE_NAME},
      {"close myAVI", MCIERR_INVALID_DEVICE_NAME},
      {"play", MCIERR_MISSING_DEVICE_NAME},
      {"open " + MciQuote(d / "missing.avi") + " type avivideo alias a", MCIERR_FILE_NOT_FOUND},
      // Names are files, never FFmpeg protocols.
      {"open " + MciQuote("concat:" + Clip() + "|" + Clip()) + " type avivideo alias a", MCIERR_FILE_NOT_FOUND},
      {"open " + MciQuote("file:" + Clip()) + " type avivideo alias a", MCIERR_FILE_NOT_FOUND},
      {"open " + MciQuote(d / "text.avi") + " type avivideo alias a", MCIERR_INVALID_FILE},
      {"open " + MciQuote(d / "cut.avi") + " type avivideo alias a", MCIERR_INVALID_FILE},
      {"open " + MciQuote(Clip()) + " type cdaudio alias a", MCIERR_CANNOT_LOAD_DRIVER},
      {"open " + MciQuote(d / "clip.mp4") + " alias a", MCIERR_EXTENSION_NOT_FOUND},
      {"open \"" + Clip() + " type avivideo alias a", MCIERR_NO_CLOSING_QUOTE},
      {"open \"" + Clip() + "\"x type avivideo alias a", MCIERR_EXTRA_CHARACTERS},
      {"open " + MciQuote(Clip()) + " type avivideo \"alias\" a", MCIERR_UNRECOGNIZED_KEYWORD},
      {"open " + MciQuote(Clip()) + " type avivideo alias", MCIERR_MISSING_PARAMETER},
      {"open " + MciQuote(Clip()) + " type avivideo volume 5", MCIERR_UNRECOGNIZED_KEYWORD},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.command), c.error) << c.command;
  EXPECT_EQ(MciOpenDeviceCount(), 0);

  ASSERT_EQ(Send("open " + MciQuote(Clip()) + " type avivideo alias a"), 0u);
  // These need an open device, so that the errors come from the arguments. The last frame is 3,
  // which puts 9 out of range; from 2 to 1 runs backwards.
  struct Case2 {
    std::string command;
    MCIERROR error;
  } open[] = {
      {"window a handle x7", MCIERR_BAD_INTEGER},
      {"window a handle -1", MCIERR_BAD_INTEGER},
      {"window a", MCIERR_MISSING_PARAMETER},
      {"window a handle 99", 0},  // no such window: the clip draws nowhere
      {"play a from", MCIERR_MISSING_PARAMETER},
      {"play a from 9", MCIERR_OUTOFRANGE},
      {"play a from 2 to 1", MCIERR_OUTOFRANGE},
      {"play a backwards", MCIERR_UNRECOGNIZED_KEYWORD},
      {"status a colour", MCIERR_UNRECOGNIZED_KEYWORD},
  };
  for (const auto& c : open) EXPECT_EQ(Send(c.command), c.error) << c.command;
  char small[3];
  EXPECT_EQ(mciSendStringA("status a mode", small, sizeof small, 0), MCIERR_PARAM_OVERFLOW);
  char text[128];
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_DUPLICATE_ALIAS, text, sizeof text));
  EXPECT_STREQ(text, "The specified alias is already being used in this application.");
  EXPECT_FALSE(mciGetErrorStringA(12345, text, sizeof text));
}

TEST_F(MciTest, FramesLargerThanTheLimitAreRefusedWhenOpened) {
  // The edge is tested from both sides: 4096 x 4096, or 16,777,216 pixels, opens, and one more
  // column is refused.
  struct Case {
    uint32_t w, h;
    MCIERROR error;
  } cases[] = {{8192, 8192, MCIERR_INVALID_FILE}, {4097, 4096, MCIERR_INVALID_FILE}, {4096, 4096, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const std::string big = dir_ / "big.avi";
    ASSERT_TRUE(mediatest::ClaimFrameSize(Clip(), big, c.w, c.h));
    EXPECT_EQ(Send("open " + MciQuote(big) + " type avivideo alias big"), c.error);
    Send("close big");
  }
}

TEST_F(MciTest, SeekStopsAtAFrameAndShowsIt) {
  auto win = host_.AddWindow(4, 16, 12, kGrey);
  ASSERT_EQ(Send("open " + MciQuote(Clip()) + " alias s"), 0u);
  ASSERT_EQ(Send("window s handle 4"), 0u);
  ASSERT_EQ(Send("play s from 0"), 0u);
  // The clip is playing when the first seek arrives, so seek also has to stop it. The end is the
  // last frame, 3, not one past it. Adding wait or notify changes nothing that is checked here.
  struct Step {
    const char* command;
    uint32_t colour;
    const char* position;
  } steps[] = {{"seek s to 2", kBlue, "2"},   {"seek s to start", kRed, "0"}, {"seek s to end wait", kWhite, "3"},
               {"seek s to 1 notify", kLime, "1"}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.command);
    ASSERT_EQ(Send(s.command), 0u);
    EXPECT_EQ(win->Row(0)[0], s.colour);
    EXPECT_EQ(Status("s", "mode"), "stopped");
    EXPECT_EQ(Status("s", "position"), s.position);
    host_.Advance(500);
    EXPECT_EQ(win->Row(0)[0], s.colour);  // it stays there
  }
  EXPECT_EQ(host_.ArmedTimers(), 0u);
  // play goes on from where seek stopped
  ASSERT_EQ(Send("play s"), 0u);
  EXPECT_EQ(win->Row(0)[0], kLime);
  host_.Advance(100);
  EXPECT_EQ(win->Row(0)[0], kBlue);
  struct Bad {
    const char* command;
    MCIERROR error;
  } bad[] = {{"seek s", MCIERR_MISSING_PARAMETER},    {"seek s to", MCIERR_MISSING_PARAMETER},
             {"seek s to x", MCIERR_BAD_INTEGER},      {"seek s to 9", MCIERR_OUTOFRANGE},
             {"seek s sideways", MCIERR_UNRECOGNIZED_KEYWORD}, {"seek nobody to 1", MCIERR_INVALID_DEVICE_NAME}};
  for (const auto& b : bad) EXPECT_EQ(Send(b.command), b.error) << b.command;
}

TEST_F(MciTest, ANameThatLooksLikeAProtocolIsAFile) {
  // A file in the current folder whose name begins with "subfile:".
  const auto here = std::filesystem::current_path();
  std::filesystem::copy_file(Clip(), dir_.path() / "subfile:clip.avi");
  std::filesystem::current_path(dir_.path());
  MCIERROR e = Send("open \"subfile:clip.avi\" type avivideo alias p");
  // The current folder belongs to the whole process, so it is put back before the ASSERT, which
  // leaves the test at once when it fails.
  std::filesystem::current_path(here);
  ASSERT_EQ(e, 0u);
  EXPECT_EQ(Status("p", "length"), "4");
}

TEST_F(MciTest, CompressedClipPlays) {
  ASSERT_TRUE(mediatest::MakeClip(dir_, "m4.avi", "mpeg4"));
  auto win = host_.AddWindow(5, 16, 12, 0);
  ASSERT_EQ(Send("open " + MciQuote(dir_ / "m4.avi") + " type avivideo alias c"), 0u);
  ASSERT_EQ(Send("window c handle 5"), 0u);
  ASSERT_EQ(Send("play c from 0"), 0u);
  // Compares the three colour channels one by one and allows a difference of 24, because MPEG-4 is
  // lossy: 0xF0 against 0xFF differs by 15 and passes. The casts to int keep the subtraction from
  // wrapping below zero.
  auto near = [](uint32_t p, uint32_t want) {
    for (int sh = 0; sh < 24; sh += 8)
      if (std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((want >> sh) & 0xFF)) > 24) return false;
    return true;
  };
  EXPECT_TRUE(near(win->Row(6)[8], kRed)) << std::hex << win->Row(6)[8];
  host_.Advance(200);
  EXPECT_TRUE(near(win->Row(6)[8], kBlue)) << std::hex << win->Row(6)[8];
}

TEST_F(MciTest, DamagedClipsNeverCrash) {
  std::vector<uint8_t> clip = mediatest::ReadBytes(Clip());
  auto win = host_.AddWindow(4, 16, 12, kGrey);
  const std::string bad = dir_ / "bad.avi";
  // Cuts the clip at 0, 97, 194 bytes and so on. As 97 is odd, every second length is odd and also
  // gets bytes flipped from offset 300 on; the first length this reaches is 485, since 291 is too
  // short.
  for (size_t len = 0; len < clip.size(); len += 97) {
    std::vector<uint8_t> b(clip.begin(), clip.begin() + static_cast<ptrdiff_t>(len));
    if (len % 2) for (size_t i = 300; i < b.size(); i += 41) b[i] ^= 0x5A;
    mediatest::WriteBytes(bad, b);
    MCIERROR e = Send("open " + MciQuote(bad) + " type avivideo alias d");
    // A damaged clip may be refused with this one error or accepted, but an accepted one must
    // play, stop and close like a good one.
    if (e != 0) {
      EXPECT_EQ(e, MCIERR_INVALID_FILE) << len;
      continue;
    }
    Send("window d handle 4");
    EXPECT_EQ(Send("play d from 0"), 0u);
    host_.Advance(1000);
    EXPECT_EQ(Status("d", "mode"), "stopped");
    EXPECT_EQ(Send("close d"), 0u);
  }
}
