/*
 * Answers version and theme queries from two replaceable sources, each held in a function-local
 * static. Without a source, GetVersionExA reports the kernel release from uname and
 * GetCurrentThemeName fails. The setters return the previous source, so a caller can put it back
 * afterwards. The statics have no lock, so replacing a source must not overlap with a query.
 */
#include "xpPicture/platform/os/Version.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace xp::platform {
namespace {

VersionSource& Versions() {
  static VersionSource s;
  return s;
}
VisualStyleSource& Styles() {
  static VisualStyleSource s;
  return s;
}

OSVERSIONINFOA SystemVersion() {
  unsigned major = 0, minor = 0, build = 0;
  utsname u{};
  // A release such as "6.8.0-45-generic" yields 6, 8 and 0; numbers that are absent stay 0.
  if (::uname(&u) == 0) std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
  return MakeVersionInfo(VER_PLATFORM_LINUX, major, minor, build);
}

void CopyName(const std::u16string& from, char16_t* to, int32_t cch) {
  if (!to || cch <= 0) return;
  // One unit is kept for the terminator: with cch 4, a five-unit name is cut to three.
  const size_t n = std::min(from.size(), static_cast<size_t>(cch - 1));
  std::memcpy(to, from.data(), n * sizeof(char16_t));
  to[n] = u'\0';
}

}  // namespace

OSVERSIONINFOA MakeVersionInfo(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build,
                               const std::string& servicePack) {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
  v.dwMajorVersion = major;
  v.dwMinorVersion = minor;
  v.dwBuildNumber = build;
  v.dwPlatformId = platformId;
  std::snprintf(v.szCSDVersion, sizeof v.szCSDVersion, "%s", servicePack.c_str());
  return v;
}

bool GetVersionExA(OSVERSIONINFOA* lpVersionInformation) noexcept {
  // The caller must set the size field before the call.
  if (!lpVersionInformation || lpVersionInformation->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA)) return false;
  try {
    // Built in a local copy, so a source that throws leaves the caller's record untouched.
    OSVERSIONINFOA v = Versions() ? Versions()() : SystemVersion();
    v.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    // A source may fill the whole text array, so the terminator is forced.
    v.szCSDVersion[sizeof v.szCSDVersion - 1] = '\0';
    *lpVersionInformation = v;
    return true;
  } catch (...) {
    return false;
  }
}

HRESULT GetCurrentThemeName(char16_t* pszThemeFileName, int32_t cchMaxNameChars, char16_t* pszColorBuff,
                            int32_t cchMaxColorChars, char16_t* pszSizeBuff, int32_t cchMaxSizeChars) noexcept {
  try {
    VisualStyle style;
    if (!Styles() || !Styles()(style)) return E_FAIL;
    CopyName(style.fileName, pszThemeFileName, cchMaxNameChars);
    CopyName(style.colorName, pszColorBuff, cchMaxColorChars);
    CopyName(style.sizeName, pszSizeBuff, cchMaxSizeChars);
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

VersionSource SetVersionSource(VersionSource source) {
  return std::exchange(Versions(), std::move(source));
}

VisualStyleSource SetVisualStyleSource(VisualStyleSource source) {
  return std::exchange(Styles(), std::move(source));
}

}  // namespace xp::platform
