#pragma once
// The objects of the GDI+ layer, shared by its units.
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "xpPicture/platform/gdi/Gdi.h"
#include "xpPicture/platform/gdiplus/GifImage.h"

namespace xp::platform::gdiplus {

struct State {
  std::set<uint32_t> tokens;
  std::map<uint32_t, std::unique_ptr<gif::Image>> images;
  std::map<uint32_t, HDC> graphics;  // graphics handle -> its device context
  uint32_t tokenCounter = 0, imageCounter = 0, graphicsCounter = 0;
};

State& TheState();
gif::Image* FindImage(uint32_t image);
uint32_t NextHandle(uint32_t& counter);

}  // namespace xp::platform::gdiplus
