// SPDX-License-Identifier: MIT
#pragma once
// Small text helpers for names and keys that compare without case (ASCII only,
// as the automation names, ProgIDs and settings keys are).
#include <cctype>
#include <string>
#include <string_view>

namespace xp::rt {

inline char LowerChar(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

inline bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerChar(a[i]) != LowerChar(b[i])) return false;
  return true;
}

inline std::string Lower(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = LowerChar(c);
  return r;
}

inline std::string Upper(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return r;
}

// `s` without the leading and trailing characters that are in `chars`.
inline std::string_view Trim(std::string_view s, std::string_view chars) {
  const size_t a = s.find_first_not_of(chars);
  if (a == std::string_view::npos) return {};
  return s.substr(a, s.find_last_not_of(chars) - a + 1);
}

}  // namespace xp::rt
