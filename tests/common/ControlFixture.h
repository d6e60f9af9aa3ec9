#pragma once
// A form on a fresh headless desktop with one picture control, pictures
// made of plain pixels, PNG files read back with libpng, and a runner of
// `ombrix script`.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/ReadPng.h"
#include "xpPicture/control/xpPicture.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/desktop/Desktop.h"
#include "xpPicture/platform/framework/Framework.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/gdi/Picture.h"
#include "xpPicture/platform/headless/HeadlessDesktop.h"

namespace ctltest {

namespace pf = xp::platform;

// 0x00RRGGBB pixels as the surfaces hold them.
inline pf::PictureRef Solid(int32_t w, int32_t h, uint32_t rgb) { return pf::PictureFromSurface(pf::Surface(w, h, rgb)); }

// A picture with one pixel of another colour.
inline pf::PictureRef WithPixel(int32_t w, int32_t h, uint32_t rgb, int32_t x, int32_t y, uint32_t other) {
  pf::Surface s(w, h, rgb);
  s.Row(y)[x] = other;
  return pf::PictureFromSurface(s);
}

inline uint32_t At(const pf::Surface& s, int32_t x, int32_t y) { return s.Row(y)[x] & 0xFFFFFFu; }

using xp::test::PngImage;
using xp::test::ReadPng;

struct ScriptResult {
  int status = -1;
  std::string out;
};

// Runs `ombrix script -` in `folder` with the text on standard input.
inline ScriptResult RunScript(const std::string& text, const std::filesystem::path& folder) {
  const std::filesystem::path script = folder / "script.txt";
  {
    std::ofstream f(script, std::ios::binary);
    f << text;
  }
  const std::string cmd = "cd '" + folder.string() + "' && '" OMBRIX_BINARY_DIR "/bin/ombrix' script - < '" +
                          script.string() + "' 2>'" + (folder / "stderr.txt").string() + "'";
  ScriptResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A shown form of 200 x 150 pixels with P1 at (10, 10), 64 x 48 pixels.
class ControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pf::headless::ResetDesktop();
    xp::Error::App()->SetSilentError(xp::False);
    form = std::make_shared<pf::Form>("Form1");
    form->SetClientPixels(200, 150);
    form->SetEventSink([this](pf::Control* c, std::string_view e, xp::rt::Args) {
      if (c) events += std::string(c->Name()) + "." + std::string(e) + ";";
    });
    form->Show();
    surface = std::dynamic_pointer_cast<pf::UserControl>(form->AddControl("xpPicture", "P1"));
    ASSERT_TRUE(surface);
    surface->SetPixelBounds(10, 10, 64, 48);
    pic = std::dynamic_pointer_cast<xp::xpPicture>(surface->Code());
    ASSERT_TRUE(pic);
    events.clear();
    surface->ClearChangedProperties();
  }
  void TearDown() override {
    pic.reset();
    surface.reset();
    form.reset();
    pf::headless::ResetDesktop();
  }

  // What the form shows now, in its client pixels.
  pf::Surface Screen() const { return pf::CaptureWindow(form->hWnd()); }
  // What P1's own surface shows (its picture, in its scale area).
  pf::PictureRef Shown() const { return surface->Picture(); }

  pf::FormRef form;
  pf::UserControlRef surface;
  std::shared_ptr<xp::xpPicture> pic;
  std::string events;
  pf::MessageBoxCapture boxes;
};

}  // namespace ctltest
