/*
 * Checks what SpEv::PlayMusic sends to the sound output by having SDL write it to a file instead
 * of a device. The fixture points SDL at out.raw in a fresh folder; each test writes its own input
 * files there, plays them and looks at the size or the bytes of the output. PlayMusic returns
 * while the sound still plays, so a test that compares bytes must wait with WaitForSoundEnd first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/common/TestFiles.h"
#include "xpPicture/platform/os/Audio.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/util/SpEv.h"

namespace fs = std::filesystem;
using namespace xp;

namespace {

// 16-bit mono PCM; every sample differs from silence and from its neighbours.
std::vector<uint8_t> Samples(int count) {
  std::vector<uint8_t> s;
  for (int i = 0; i < count; ++i) {
    // Runs from 1000 to at most 20999, so it fits int16_t and is never 0: sample 0 is 1000
    // (0x03E8, stored as E8 03), sample 1 is 1037.
    const int16_t v = static_cast<int16_t>(1000 + (i * 37) % 20000);
    s.push_back(static_cast<uint8_t>(v & 0xFF));
    s.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return s;
}

void WriteWav(const fs::path& p, const std::vector<uint8_t>& pcm, uint32_t rate) {
  auto le32 = [](std::ofstream& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto le16 = [](std::ofstream& o, uint16_t v) {
    o.put(static_cast<char>(v & 0xFF));
    o.put(static_cast<char>(v >> 8));
  };
  std::ofstream o(p, std::ios::binary);
  o << "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for the
  // data header make 36, so 3200 bytes of samples give 3236.
  le32(o, 36 + static_cast<uint32_t>(pcm.size()));
  o << "WAVEfmt ";
  le32(o, 16);
  le16(o, 1);  // PCM
  le16(o, 1);  // mono
  le32(o, rate);
  le32(o, rate * 2);
  le16(o, 2);
  le16(o, 16);
  o << "data";
  le32(o, static_cast<uint32_t>(pcm.size()));
  o.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
}

std::vector<uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SpEvSound : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = xp::test::FreshTestDir("ombrix-sound-");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "out.raw").c_str(), 1);
  }
  void TearDown() override {
    // Stops what a test left playing, such as the half-minute sound, before the folder that holds
    // its output goes.
    platform::sndPlaySoundA(nullptr, 0);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  SpEv spev_;
};

TEST_F(SpEvSound, PlaysTheSamplesOfTheFile) {
  const auto pcm = Samples(1600);  // 0.2 s at 8 kHz
  WriteWav(dir_ / "s.wav", pcm, 8000);
  platform::MessageBoxCapture boxes;
  spev_.PlayMusic((dir_ / "s.wav").string());
  ASSERT_TRUE(platform::WaitForSoundEnd(10000));
  const auto out = Slurp(dir_ / "out.raw");
  // The output holds the samples in one run (with silence around them).
  EXPECT_NE(std::search(out.begin(), out.end(), pcm.begin(), pcm.end()), out.end()) << out.size() << " bytes out";
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SpEvSound, ReturnsWhileTheSoundPlays) {
  // 240000 samples are 480000 bytes, so the limit below is 240000 bytes, or 15 seconds of sound.
  const auto pcm = Samples(8000 * 30);  // half a minute
  WriteWav(dir_ / "long.wav", pcm, 8000);
  spev_.PlayMusic((dir_ / "long.wav").string());
  // Back at once: most of the sound is still to come, and another call stops it.
  EXPECT_LT(fs::file_size(dir_ / "out.raw"), pcm.size() / 2);
  // A timeout of 0 only asks: false means the sound is still playing.
  EXPECT_FALSE(platform::WaitForSoundEnd(0));
  EXPECT_LT(fs::file_size(dir_ / "out.raw"), pcm.size() / 2);
}

TEST_F(SpEvSound, ANewSoundStopsTheOldOne) {
  const auto first = Samples(8000 * 30);
  WriteWav(dir_ / "long.wav", first, 8000);
  std::vector<uint8_t> second(3200);
  for (size_t i = 0; i < second.size(); ++i) second[i] = static_cast<uint8_t>(0x40 + i % 7);
  WriteWav(dir_ / "short.wav", second, 8000);
  spev_.PlayMusic((dir_ / "long.wav").string());
  // Set after the long sound has opened out.raw, so only the second sound goes to out2.raw and the
  // two can be told apart.
  setenv("SDL_DISKAUDIOFILE", (dir_ / "out2.raw").c_str(), 1);
  spev_.PlayMusic((dir_ / "short.wav").string());
  ASSERT_TRUE(platform::WaitForSoundEnd(10000));
  const auto out = Slurp(dir_ / "out2.raw");
  EXPECT_NE(std::search(out.begin(), out.end(), second.begin(), second.end()), out.end());
  EXPECT_LT(fs::file_size(dir_ / "out.raw"), first.size() / 2);
}

TEST_F(SpEvSound, AFileThatCannotPlayPlaysNothingAndSaysNothing) {
  std::ofstream(dir_ / "junk.wav", std::ios::binary) << "RIFF....WAVEjunk";
  std::ofstream(dir_ / "text.wav") << "not a sound";
  const std::string cases[] = {(dir_ / "none.wav").string(), (dir_ / "junk.wav").string(),
                               (dir_ / "text.wav").string(), dir_.string(), ""};
  for (const auto& file : cases) {
    platform::MessageBoxCapture boxes;
    spev_.PlayMusic(file);
    EXPECT_TRUE(platform::WaitForSoundEnd(0)) << file;
    EXPECT_FALSE(fs::exists(dir_ / "out.raw")) << file;  // no output was ever opened
    EXPECT_TRUE(boxes.Boxes().empty()) << file;
  }
}

}  // namespace
