#pragma once
// Decode tables of the inflater: one probe of a main table (plus one of a
// subtable for long codes) gives a symbol with everything needed to act on it.
#include <cstdint>
#include <vector>

#include "xpPicture/png/clsPNG.h"

namespace xp {

// Entry layout: bits 0-5 code length, bits 6-8 kind, bits 9-13 extra bits
// (subtable: its index bits), bits 16-31 value (literal, base, subtable
// start). Literal/length entries of literals also have bit 31 set, so that
// the commonest test is a sign test.
namespace inflate_entry {
inline constexpr uint32_t kLiteral = 0, kLength = 1, kEndOfBlock = 2, kSubtable = 3, kInvalid = 4, kDistance = 5;
constexpr uint32_t Make(uint32_t len, uint32_t kind, uint32_t extra, uint32_t value) {
  return len | (kind << 6) | (extra << 9) | (value << 16);
}
constexpr uint32_t Len(uint32_t e) { return e & 63u; }
constexpr uint32_t Kind(uint32_t e) { return (e >> 6) & 7u; }
constexpr uint32_t Extra(uint32_t e) { return (e >> 9) & 31u; }
constexpr uint32_t Value(uint32_t e) { return e >> 16; }
constexpr bool IsLiteral(uint32_t e) { return static_cast<int32_t>(e) < 0; }
inline constexpr uint32_t kLiteralFlag = 0x80000000u;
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
