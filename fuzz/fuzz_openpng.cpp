// OpenPNG on any bytes: the file reader and the whole picture assembly,
// drawn by the library's own bitmap procedures into a picture box.
#include <string>

#include "FuzzCommon.h"
#include "tests/common/FormPictureBox.h"
#include "xpPicture/errors/Error.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/filters.h"
#include "xpPicture/png/inflate_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteScratch("in.png", data, size);
  if (path.empty()) return 0;
  // both ways of the silent switch, both ways of the two switches
  const uint8_t mode = size ? data[size - 1] : 0;
  xp::Error::App()->SetSilentError(xp::ToBoolean(mode & 1));
  xp::test::FormPictureBox target(64, 64, 0xFF00FF);
  const auto& box = target.box;
  xp::clsPNG png;
  png.SetPicBox(box);
  if (mode & 2) png.SetBackgroundPicture(box);
  png.SetToBkgrnd(xp::ToBoolean(mode & 4));
  png.SetAlpha(xp::ToBoolean(mode & 8));
  png.SetTrans(xp::ToBoolean(mode & 16));
  // the scalar and the vector filters, both builds of the Huffman loop
  namespace pf = xp::png_filters;
  const pf::ScopedCode filters((mode & 32) ? pf::Code::Scalar : pf::BestCode());
  const xp::ScopedInflateCode inflate((mode & 64) ? xp::InflateCode::Generic : xp::InflateCode::Bmi2);
  std::string p = path;
  png.OpenPNG(p);
  return 0;
}
