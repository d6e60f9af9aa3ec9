// SPDX-License-Identifier: MIT
// The GIF player of the picture control on any bytes: load, play on the
// player's timers, pause, resize, stop, and load again over a playing file.
// The last byte chooses the site's size, AutoResize, AutoPlay and the clock.
#include "FuzzCommon.h"
#include "tests/common/FakeGifSite.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/media/ctlGif.h"

namespace {

// A site that does not copy what the player keeps drawn (the copies cost
// time and check nothing here).
class Site : public mediatest::FakeGifSite {
 public:
  using FakeGifSite::FakeGifSite;
  void KeepDrawing() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Scratch();
  if (size < 1) return 0;
  // The player draws the whole logical screen at start and at each loop,
  // and its site copies it per resize: screens past 2^16 pixels (up to the
  // limit) are fuzz_gif's.
  const uint64_t screen = fuzz::GifScreenPixels(data, size - 1);
  if (screen > (1u << 16) && screen <= fuzz::kGifScreenLimit) return 0;
  const uint8_t mode = data[size - 1];
  const std::string path = fuzz::WriteScratch("in.gif", data, size - 1);
  if (path.empty()) return 0;
  xp::Error::App()->SetSilentError(xp::ToBoolean(mode & 1));
  Site site(1 + (mode >> 4), 1 + (mode & 0x0E), (mode & 0x10) != 0);
  {
    xp::ctlGif gif(site);
    gif.UserControl_InitProperties();
    gif.SetAutoResize(xp::ToBoolean(mode & 2));
    gif.SetAutoPlay(xp::ToBoolean(mode & 4));
    gif.SetFilename(path);
    gif.UserControl_Show();
    gif.GifPlay();
    site.Advance(35 + (mode & 0x70) * 4u);
    gif.GifPause();
    site.Advance(50);
    site.SetHeight(site.Height() + 15);
    gif.UserControl_Resize();
    gif.GifPlay();
    site.Advance(250);
    gif.GifStop();
    // the same file again, playing, then the player goes with its timer armed
    gif.SetFilename(path);
    gif.GifPlay();
    site.Advance(30);
  }
  fuzz::Check(site.ArmedTimers() == 0, "a player that is gone leaves no timer");
  return 0;
}
