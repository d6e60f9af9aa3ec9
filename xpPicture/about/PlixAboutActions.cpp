// What the About box does, apart from its window.

#include "xpPicture/about/PlixAbout.h"
#include "xpPicture/platform/os/Registry.h"
#include "xpPicture/platform/os/Shell.h"
#include "xpPicture/platform/runtime/Library.h"

namespace xp::about {

// Supplies the About box's texts and link targets, and starts the help program or a link through
// the shell. For help, StartHelp relies on HelpFolder, which builds its path from a setting read
// by RegRead. These three and OpenLink catch every exception and end in an empty string or no
// action, so a click handler need not deal with failures.
std::string ComponentText() {
  const rt::LibraryVersion v = rt::LibraryVersionInfo();
  return rt::LibraryFileName() + " v" + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
         std::to_string(v.revision);
}

std::string AuthorText(int32_t year) { return "Written by the Ombrix team, \xC2\xA9 2004-" + std::to_string(year); }

std::string LinkText(int16_t Index) { return Index == 0 ? "www.ombrix.example" : "info@ombrix.example"; }

// Uses the same split as LinkText, 0 or anything else, so text and target stay paired.
std::string LinkTarget(int16_t Index) {
  return Index == 0 ? "https://www.ombrix.example/" : "mailto:info@ombrix.example";
}

std::string RegRead(const std::string& sPath) noexcept {
  try {
    // The last backslash parts key from value name: "HKCU\Key\Value" gives "HKCU\Key" and "Value".
    const size_t cut = sPath.rfind('\\');
    if (cut == std::string::npos) return "";
    platform::HKEY root = 0;
    std::string key;
    if (!platform::ParseKeyPath(sPath.substr(0, cut), root, key)) return "";
    return platform::ReadRegistryString(root, key, sPath.substr(cut + 1)).value_or("");
  } catch (...) {
    return "";
  }
}

std::string HelpFolder() noexcept {
  try {
    std::string sFolder = RegRead(kApplicationsPathValue);
    // Without a stored folder there is no help program; a folder "/OmbrixHelp/"
    // at the root of the file system is never meant.
    if (sFolder.empty()) return "";
    // "/opt/apps" and "/opt/apps/" thus lead to the same folder.
    if (sFolder.back() != '/') sFolder += '/';
    return sFolder + kHelpSubfolder + "/";
  } catch (...) {
    return "";
  }
}

void StartHelp(platform::HWND hwndOwner) noexcept {
  try {
    if (HelpFolder().empty()) return;
    platform::ShellExecuteA(hwndOwner, "Open", HelpFolder() + kHelpProgram, "/" + rt::LibraryFileName(),
                            HelpFolder(), platform::SW_SHOWMAXIMIZED);
  } catch (...) {
  }
}

void OpenLink(platform::HWND hwndOwner, const std::string& sTarget) noexcept {
  try {
    platform::ShellExecuteA(hwndOwner, "Open", sTarget, "", rt::LibraryFolder(), platform::SW_SHOWNORMAL);
  } catch (...) {
  }
}

}  // namespace xp::about
