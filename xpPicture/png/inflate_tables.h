#pragma once
// Decode tables of the inflater: one probe of a main table (plus one of a
// subtable for long codes) gives a symbol with everything needed to act on it.
#include <cstdint>
#include <vector>

#include "xpPicture/png/clsPNG.h"

namespace xp {

// Entry layout: bits 0-4 code length, bits 5-7 kind, bits 8-12 extra bits
// (subtable: its index bits), bits 16-31 value (literal, base, subtable start).
namespace inflate_entry {
inline constexpr uint32_t kLiteral = 0, kLength = 1, kEndOfBlock = 2, kSubtable = 3, kInvalid = 4, kDistance = 5;
constexpr uint32_t Make(uint32_t len, uint32_t kind, uint32_t extra, uint32_t value) {
  return len | (kind << 5) | (extra << 8) | (value << 16);
}
constexpr uint32_t Len(uint32_t e) { return e & 31u; }
constexpr uint32_t Kind(uint32_t e) { return (e >> 5) & 7u; }
constexpr uint32_t Extra(uint32_t e) { return (e >> 8) & 31u; }
constexpr uint32_t Value(uint32_t e) { return e >> 16; }
inline constexpr uint32_t kInvalidEntry = Make(0, kInvalid, 0, 0);
}  // namespace inflate_entry

inline constexpr int kLitTableBits = 11;
inline constexpr int kDistTableBits = 8;
inline constexpr int kCodeLenTableBits = 7;

struct CodeTable {
  std::vector<uint32_t> entries;
  int32_t mainBits = 0;
};

struct clsPNG::InflateTables {
  CodeTable staticLit, staticDist;
  CodeTable lit, dist, codeLen;  // the dynamic tables, reused from block to block
};

}  // namespace xp
