/*
 * Finds the first directory entry that fits a name or wildcard pattern and hands out a handle for
 * it. A leaf without wildcards is looked up directly; otherwise the folder is read until
 * MatchesFilePattern accepts an entry. Either way Fill writes the result and Open records the
 * handle in a map, under a mutex, until FindClose erases it. The folder is closed before the
 * search returns, so an open handle holds no descriptor.
 */
#include "xpPicture/platform/os/FileSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

namespace xp::platform {
namespace {

// Open searches: the handle stands for the first match only, since no
// caller walks on with FindNextFile.
std::mutex g_mutex;
std::map<SearchHandle, std::string> g_open;
// Counts up from 1, so a handle never equals INVALID_HANDLE_VALUE; guarded by g_mutex like the
// map.
SearchHandle g_next = 1;

bool HasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Length of a UTF-8 sequence from its first byte; a stray continuation byte counts as one
// character.
size_t CharLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// On a mismatch the last * takes one more character and matching resumes after it. With "a*c" and
// "abcc", * first takes "b", the pattern ends with a "c" left over, so * grows to "bc" and the
// last "c" fits.
bool Match(std::string_view p, std::string_view n) {
  // Iterative glob with one backtrack point: linear enough for file names.
  size_t pi = 0, ni = 0, starP = std::string_view::npos, starN = 0;
  while (ni < n.size()) {
    if (pi < p.size() && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < p.size() && p[pi] == '?') {
      ++pi;
      // The clamp keeps a sequence cut off at the end of the name from running past it.
      ni += std::min(CharLength(static_cast<unsigned char>(n[ni])), n.size() - ni);
    } else if (pi < p.size() && p[pi] == n[ni]) {
      ++pi;
      ++ni;
    } else if (starP != std::string_view::npos) {
      pi = starP + 1;
      starN += std::min(CharLength(static_cast<unsigned char>(n[starN])), n.size() - starN);
      ni = starN;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

// `known` is the entry's status when it was read already and is not a link.
void Fill(const std::string& path, const std::string& name, WIN32_FIND_DATAA* out, const struct stat* known = nullptr) {
  if (!out) return;
  struct stat st {};
  out->cFileName = name;
  // These values stay when stat fails, as for a link without a target: a normal file of size 0.
  out->dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  out->nFileSize = 0;
  if (known) st = *known;
  if (known || ::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) out->dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    else out->nFileSize = static_cast<uint64_t>(st.st_size);
  }
}

SearchHandle Open(const std::string& name) {
  std::lock_guard lock(g_mutex);
  const SearchHandle h = g_next++;
  g_open.emplace(h, name);
  return h;
}

}  // namespace

bool MatchesFilePattern(std::string_view pattern, std::string_view name) noexcept {
  if (Match(pattern, name)) return true;
  // "*.*" does not fit "README", which has no dot; cut to "*" it does.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
    return Match(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

SearchHandle FindFirstFileA(const std::string& lpFileName, WIN32_FIND_DATAA* lpFindFileData) noexcept {
  try {
    // A NUL inside the name would cut it short in the system calls.
    if (lpFileName.empty() || lpFileName.find('\0') != std::string::npos) return INVALID_HANDLE_VALUE;
    const size_t slash = lpFileName.rfind('/');
    // The slash is kept, so "/a*" searches "/" and not an empty name.
    const std::string folder = slash == std::string::npos ? std::string(".") : lpFileName.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? lpFileName : lpFileName.substr(slash + 1);

    if (!HasWildcards(leaf)) {
      struct stat st {};
      // The entry itself counts, also a link whose target is gone.
      if (::lstat(lpFileName.c_str(), &st) != 0) return INVALID_HANDLE_VALUE;
      // For a link, null makes Fill ask for the target's status instead of the link's.
      Fill(lpFileName, leaf, lpFindFileData, S_ISLNK(st.st_mode) ? nullptr : &st);
      return Open(leaf);
    }

    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return INVALID_HANDLE_VALUE;
    std::string found;
    bool any = false;
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      // The folder's self and parent links are not entries of it.
      if (name == "." || name == "..") continue;
      // The first match in readdir's order wins, which is not sorted.
      if (MatchesFilePattern(leaf, name)) {
        found = name;
        any = true;
        break;
      }
    }
    ::closedir(dir);
    if (!any) return INVALID_HANDLE_VALUE;
    const std::string full = slash == std::string::npos ? found : folder + found;
    Fill(full, found, lpFindFileData);
    return Open(found);
  } catch (...) {
    return INVALID_HANDLE_VALUE;
  }
}

bool FindClose(SearchHandle hFindFile) noexcept {
  std::lock_guard lock(g_mutex);
  // A second close of the same handle erases nothing and returns false.
  return g_open.erase(hFindFile) == 1;
}

}  // namespace xp::platform
