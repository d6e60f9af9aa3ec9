#pragma once
// The platform's version record and its visual style, in the shape of
// GetVersionExA and GetCurrentThemeName. Linux has neither the NT family nor
// visual styles: its record carries the kernel version under a platform id
// of its own, and the style query fails as it does with the classic look.
#include <cstdint>
#include <functional>
#include <string>

namespace xp::platform {

inline constexpr uint32_t VER_PLATFORM_WIN32s = 0;
inline constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;
inline constexpr uint32_t VER_PLATFORM_LINUX = 0x4C;

struct OSVERSIONINFOA {
  uint32_t dwOSVersionInfoSize;
  uint32_t dwMajorVersion;
  uint32_t dwMinorVersion;
  uint32_t dwBuildNumber;
  uint32_t dwPlatformId;
  char szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOA) == 148);

// Fills the record; fails (false) unless dwOSVersionInfoSize is 148.
bool GetVersionExA(OSVERSIONINFOA* lpVersionInformation) noexcept;

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<int32_t>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<int32_t>(0x80070057u);

// Writes the style file, colour scheme and size names as NUL-terminated
// UTF-16 text into the three buffers (cut to their sizes). Fails when no
// visual style is active.
HRESULT GetCurrentThemeName(char16_t* pszThemeFileName, int32_t cchMaxNameChars, char16_t* pszColorBuff,
                            int32_t cchMaxColorChars, char16_t* pszSizeBuff, int32_t cchMaxSizeChars) noexcept;

// What a platform answers, for a desktop backend or a test to stand in for
// another system. An empty source restores the system's own answer.
struct VisualStyle {
  std::u16string fileName, colorName, sizeName;
};
using VersionSource = std::function<OSVERSIONINFOA()>;
using VisualStyleSource = std::function<bool(VisualStyle&)>;  // false: no visual style
VersionSource SetVersionSource(VersionSource source);
VisualStyleSource SetVisualStyleSource(VisualStyleSource source);

// Builds a version record.
OSVERSIONINFOA MakeVersionInfo(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build,
                               const std::string& servicePack = "");

}  // namespace xp::platform
