// SPDX-License-Identifier: MIT
// Decodes a PNG file with the library's own decoder and reads its pixels:
// the picture control draws the file (LoadPNG) and Point reads the colour of
// a pixel of what it shows.
//
//   decode_png FILE.png [X Y]...
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "xpPicture/control/xpPicture.h"
#include "xpPicture/platform/Framework.h"
#include "xpPicture/platform/Picture.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: decode_png FILE.png [X Y]...\n");
    return 2;
  }
  std::string file = argv[1];

  // A form on the library's desktop (headless unless a program starts the
  // Qt one) with one picture control that sizes itself to its picture.
  auto form = std::make_shared<xp::platform::Form>("Form1");
  form->SetClientPixels(1024, 768);
  auto surface = std::dynamic_pointer_cast<xp::platform::UserControl>(form->AddControl("xpPicture", "P1"));
  auto picture = std::dynamic_pointer_cast<xp::xpPicture>(surface->Code());
  picture->SetBorderStyle(xp::cKeiner);
  picture->SetAutoSize(xp::True);

  // The decoder draws the file (with its alpha channel and transparent
  // colour) into the control's Picture. A failure is reported as a message
  // box (on the headless desktop: a text on standard error).
  if (!xp::IsTrue(picture->LoadPNG(file))) {
    std::fprintf(stderr, "decode_png: %s is not a PNG file\n", file.c_str());
    return 1;
  }
  const xp::platform::PictureRef image = picture->GetPicture();
  std::printf("%s: %d x %d pixels\n", file.c_str(), image->PixelWidth(), image->PixelHeight());

  // Point answers an OLE colour, 0x00BBGGRR (-1 outside the picture).
  for (int i = 2; i + 1 < argc; i += 2) {
    xp::rt::Variant x(std::atoi(argv[i])), y(std::atoi(argv[i + 1]));
    const int32_t c = picture->Point(x, y);
    if (c < 0) {
      std::printf("(%s, %s) outside\n", argv[i], argv[i + 1]);
    } else {
      std::printf("(%s, %s) = #%02X%02X%02X\n", argv[i], argv[i + 1], c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  }
  return 0;
}
