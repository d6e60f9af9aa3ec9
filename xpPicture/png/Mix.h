#pragma once
// The decoder's mix of partly transparent pixels with a background, for a
// picture that arrives already decoded (from a toolkit) and must look as the
// decoder would have drawn it over one solid colour.
#include <cstdint>

namespace xp {

// n pixels of 4 bytes (blue, green, red, alpha; alpha not premultiplied)
// mixed with the solid colour (a COLORREF, 0x00BBGGRR) into n pixels of 3
// bytes (blue, green, red): the pixel at alpha 255, the colour at alpha 0.
// `out` holds at least 3 x n + 4 bytes and may be `bgra` itself.
void MixOverColour(const uint8_t* bgra, int64_t n, uint32_t colorRef, uint8_t* out);

}  // namespace xp
