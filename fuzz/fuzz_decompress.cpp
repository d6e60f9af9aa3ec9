// Decompress on any bytes; the first two bytes choose the expected size.
#include <string>

#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/inflate_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool once = [] {
    xp::platform::SetMessageBoxHandler([](const xp::platform::MessageBoxRecord&) { return xp::platform::IDOK; });
    return true;
  }();
  (void)once;
  if (size < 2) return 0;
  int32_t expected = (data[0] | (data[1] << 8)) * 4;
  xp::Error::App()->SetSilentError(xp::ToBoolean(data[0] & 1));
  // both builds of the Huffman loop (the BMI2 one where the processor has it)
  const xp::ScopedInflateCode code((data[0] & 2) ? xp::InflateCode::Generic : xp::InflateCode::Bmi2);
  static xp::clsPNG png;  // one object: the fixed tables and bounds carry over
  xp::rt::ByteArray in(data + 2, size - 2);
  png.Decompress(in, expected);
  // a second stream on the same bytes through the same object
  xp::rt::ByteArray again(data + 2, size - 2);
  int32_t more = expected + 1000;
  png.Decompress(again, more);
  return 0;
}
