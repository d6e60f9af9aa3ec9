// The information window driven through `ombrix script`, as a person would:
// opened by the control, shot with the whole screen, its parts clicked, F1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/about/Recorder.h"
#include "tests/about/ScratchTest.h"
#include "tests/common/ControlFixture.h"
#include "xpPicture/about/AboutPictures.h"
#include "xpPicture/platform/os/Registry.h"

namespace {

using namespace xp;
using xp::test::ReadRecord;
using xp::test::WriteRecorder;
using ctltest::ReadPng;
using ctltest::RunScript;

// The box is centred on the 1024 x 768 screen.
constexpr int32_t kLeft = (1024 - about::kBackgroundWidth) / 2;
constexpr int32_t kTop = (768 - about::kBackgroundHeight) / 2;
const std::string kOpen =
    "form 200 100\n"
    "add xpPicture P1 10 10 64 48\n"
    "P1.About\n";

class ScriptAboutTest : public xp::test::ScratchTest {
 protected:
  ScriptAboutTest() : ScratchTest("ombrix-script-about", true) {}
  void SetUp() override {
    ScratchTest::SetUp();
    WriteRecorder(dir_ / "Apps" / "OmbrixHelp" / "OmbrixHelp.exe", dir_ / "help.rec");
    platform::WriteRegistryString(platform::HKEY_CURRENT_USER, "SOFTWARE\\Ombrix", "ApplicationsPath",
                                  (dir_ / "Apps").string());
  }
  // The help program runs on after the tool has ended: wait for its record.
  std::vector<std::string> HelpRecord() const {
    for (int i = 0; i < 200 && !std::filesystem::exists(dir_ / "help.rec"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return ReadRecord(dir_ / "help.rec");
  }
  static std::string Screen(int32_t x, int32_t y) {
    return "move screen " + std::to_string(kLeft + x) + " " + std::to_string(kTop + y) + "\n";
  }
};

TEST_F(ScriptAboutTest, OpensOnTheScreenAndClosesOnAClick) {
  const auto r = RunScript(kOpen + "shot screen \"open.png\"\n" + Screen(200, 40) + "click\nwait 50\n" +
                               "shot screen \"closed.png\"\n",
                           dir_);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto open = ReadPng((dir_ / "open.png").string());
  const auto closed = ReadPng((dir_ / "closed.png").string());
  ASSERT_EQ(open.width, 1024);
  ASSERT_EQ(open.height, 768);
  // Inside the box the open screen differs from the one after the click; outside it is the same.
  int inside = 0;
  for (int32_t y = kTop; y < kTop + about::kBackgroundHeight; y += 4)
    for (int32_t x = kLeft; x < kLeft + about::kBackgroundWidth; x += 4)
      inside += open.rgb[y * 1024 + x] != closed.rgb[y * 1024 + x];
  EXPECT_GT(inside, 1000);
  EXPECT_EQ(open.rgb[5 * 1024 + 5], closed.rgb[5 * 1024 + 5]);
}

TEST_F(ScriptAboutTest, F1AndTheHelpButtonStartTheHelpProgram) {
  const int32_t help = about::kBackgroundWidth - about::kHelpSize - 14 + about::kHelpSize / 2;
  const int32_t helpY = about::kBackgroundHeight - about::kHelpSize - 12 + about::kHelpSize / 2;
  for (const std::string& how : {std::string("key F1\n"), Screen(help, helpY) + "click\n"}) {
    std::filesystem::remove(dir_ / "help.rec");
    const auto r = RunScript(kOpen + how, dir_);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto rec = HelpRecord();
    ASSERT_EQ(rec.size(), 3u) << how;
    EXPECT_EQ(rec[1], "arg:/OmbrixPicture");
    EXPECT_EQ(rec[2], "cwd:" + (dir_ / "Apps" / "OmbrixHelp").string());
  }
}

}  // namespace
