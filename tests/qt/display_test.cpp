// Which display the backend opens, and what it says when there is none.
#include <gtest/gtest.h>

#include "xpPicture/platform/qt/DisplayChoice.h"

namespace {

using xp::platform::qt::internal::ChooseDisplay;
using xp::platform::qt::internal::DisplayFacts;

// Feeds ChooseDisplay plain facts instead of a real environment, so no plugin, compositor or X
// server is needed to run it. Each row holds the six facts and the answer expected from them. With
// no platform asked for, Wayland comes first and X is the fallback; a platform named by the caller
// is kept to, so "wayland" without the plugin fails even where X answers. The loop compares the
// outcome, the platform and the whole message for each row.
TEST(DisplayChoice, TheDisplayThatAnswersOrWhatIsMissing) {
  // Shared by three rows: two add what is wrong with X after it, the one that asks for "wayland"
  // ends here.
  const std::string noPlugin = "the Wayland display wayland-0 is there, but Qt's Wayland plugin is not installed "
                               "(Debian's qt6-wayland)";
  struct Case {
    DisplayFacts facts;  // platform, WAYLAND_DISPLAY, DISPLAY, plugin, compositor answers, X answers
    bool ok;
    std::string platform, why;
  } cases[] = {
      {{"", "", ""}, false, "",
       "no display to show windows on: DISPLAY (an X server) and WAYLAND_DISPLAY (a Wayland compositor, with "
       "Debian's qt6-wayland) are not set"},
      {{"", "wayland-0", "", false, true, false}, false, "", noPlugin + "; and DISPLAY is not set for an X server"},
      {{"", "wayland-0", ":0", false, true, false}, false, "", noPlugin + "; and the display :0 cannot be opened"},
      {{"", "wayland-0", ":0", false, true, true}, true, "xcb", ""},
      {{"wayland", "wayland-0", ":0", false, true, true}, false, "", noPlugin},
      {{"wayland", "wayland-0", "", false, false, false}, false, "", "cannot open the Wayland display wayland-0"},
      {{"wayland", "", ":0", true, false, true}, false, "",
       "no Wayland display to show windows on (WAYLAND_DISPLAY is not set)"},
      {{"", "wayland-0", "", true, true, false}, true, "wayland", ""},
      {{"wayland", "wayland-0", "", true, true, false}, true, "", ""},
      {{"", "wayland-0", "", true, false, false}, false, "",
       "cannot open the Wayland display wayland-0; and DISPLAY is not set for an X server"},
      {{"", "wayland-0", ":0", true, false, true}, true, "xcb", ""},
      {{"xcb", "wayland-0", ":0", true, true, true}, true, "", ""},
      {{"xcb", "wayland-0", "", true, true, false}, false, "", "no display to show windows on (DISPLAY is not set)"},
      {{"", "", ":4711", false, false, false}, false, "", "cannot open the display :4711"},
      {{"offscreen", "", "", false, false, false}, true, "", ""},
  };
  for (const Case& c : cases) {
    const DisplayFacts& f = c.facts;
    // The rows have no names, so a failure is told by its facts.
    SCOPED_TRACE("QT_QPA_PLATFORM=" + f.platform + " WAYLAND_DISPLAY=" + f.waylandDisplay + " DISPLAY=" + f.display +
                 (f.waylandPlugin ? " plugin" : "") + (f.waylandReachable ? " compositor" : "") +
                 (f.x11Reachable ? " X" : ""));
    const auto got = ChooseDisplay(f);
    EXPECT_EQ(got.ok, c.ok);
    // Empty on success too when the platform was already named: "xcb" with X answering gives ok
    // and "", while "" with only X answering gives "xcb".
    EXPECT_EQ(got.platform, c.platform);
    EXPECT_EQ(got.why, c.why);
  }
}

}  // namespace
