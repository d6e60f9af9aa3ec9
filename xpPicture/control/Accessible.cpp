// What a screen reader learns of the control beyond its surface: its
// tooltip names and describes it, and its mouse state is its hot and
// pressed states. A press through the reader reaches the same handlers a
// click does (the surface's Press), so nothing here raises events.
#include <string_view>

#include "xpPicture/control/xpPicture.h"

namespace xp {
namespace {

// The tooltip's lines end in CR LF; a reader takes plain line feeds.
std::string PlainLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The first line with more than blanks in it, without its outer blanks.
std::string_view FirstLine(std::string_view text) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    const size_t from = line.find_first_not_of(" \t");
    if (from != std::string_view::npos) {
      line.remove_prefix(from);
      line.remove_suffix(line.size() - (line.find_last_not_of(" \t") + 1));
      return line;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return {};
}

}  // namespace

void xpPicture::DescribeAccessible(platform::AccessibleInfo& info) const {
  info.description = PlainLines(m_PlixToolTip);
  if (const std::string_view first = FirstLine(info.description); !first.empty()) info.name = first;
  info.states.disabled = info.states.disabled || !IsTrue(m_Enabled);
  info.states.hot = IsTrue(bOver_);
  info.states.pressed = sState_ == "down";
}

}  // namespace xp
