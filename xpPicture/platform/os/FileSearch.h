#pragma once
// Directory search in the shape of FindFirstFileA / FindClose. The last path
// component may hold the wildcards * and ?, matched against the entries of
// its folder; nothing is ever expanded by a shell, and the folder part is
// taken literally.
#include <cstdint>
#include <string>
#include <string_view>

namespace xp::platform {

inline constexpr uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;

struct WIN32_FIND_DATAA {
  uint32_t dwFileAttributes = 0;
  uint64_t nFileSize = 0;
  std::string cFileName;  // the entry's name, without its folder
};

using SearchHandle = intptr_t;
inline constexpr SearchHandle INVALID_HANDLE_VALUE = -1;

// Starts a search; INVALID_HANDLE_VALUE when nothing matches.
SearchHandle FindFirstFileA(const std::string& lpFileName, WIN32_FIND_DATAA* lpFindFileData) noexcept;
// Releases a search handle; false for a handle that is not open.
bool FindClose(SearchHandle hFindFile) noexcept;

// The wildcard match of a directory search: * any run of characters, ? one
// character (a UTF-8 sequence counts as one); case-sensitive, as the file
// system is. A pattern ending in ".*" also matches the name without it, so
// that "*.*" matches every name.
bool MatchesFilePattern(std::string_view pattern, std::string_view name) noexcept;

}  // namespace xp::platform
