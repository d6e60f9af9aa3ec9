#pragma once
// Decode tables of the inflater: one probe of a main table (plus one of a
// subtable for long codes) gives a symbol with everything needed to act on it.
#include <cstdint>
#include <vector>

#include "xpPicture/png/clsPNG.h"

namespace xp {

// Entry layout: bits 0-5 code length, bits 6-8 kind, bits 9-13 extra bits
// (subtable: its index bits), bits 16-31 value (literal, base, subtable
// start). For lengths and distances the code length counts the extra bits
// too, so that one shift takes both. Literal entries also give the number of literals in bits 14-15:
// a main-table entry may hold two whose codes fit in the index together (a
// pair); bits 0-5 then give both lengths, bits 9-12 the first one's, bits
// 16-23 and 24-31 the two literals.
namespace inflate_entry {
inline constexpr uint32_t kLiteral = 0, kLength = 1, kEndOfBlock = 2, kSubtable = 3, kInvalid = 4, kDistance = 5;
constexpr uint32_t Make(uint32_t len, uint32_t kind, uint32_t extra, uint32_t value) {
  return len | (kind << 6) | (extra << 9) | (value << 16);
}
constexpr uint32_t Len(uint32_t e) { return e & 63u; }
constexpr uint32_t Kind(uint32_t e) { return (e >> 6) & 7u; }
constexpr uint32_t Extra(uint32_t e) { return (e >> 9) & 31u; }
constexpr uint32_t Value(uint32_t e) { return e >> 16; }
// The extra bits of a length or distance entry, from the bits its code starts.
constexpr uint32_t ExtraBits(uint64_t bits, uint32_t e) {
  return static_cast<uint32_t>(bits >> (Len(e) - Extra(e))) & ((1u << Extra(e)) - 1);
}
constexpr bool IsLiteral(uint32_t e) { return (e & (7u << 6)) == 0; }
inline constexpr uint32_t kOneLiteral = 1u << 14, kPairFlag = 2u << 14;
constexpr uint32_t MakeLiteral(uint32_t len, uint32_t sym) { return Make(len, kLiteral, 0, sym) | kOneLiteral; }
// Literals an entry of kind literal writes: 1, or 2 for a pair.
constexpr uint32_t LiteralCount(uint32_t e) { return (e >> 14) & 3u; }
constexpr uint32_t MakePair(uint32_t first, uint32_t second) {
  return (Len(first) + Len(second)) | (Len(first) << 9) | kPairFlag | ((Value(first) & 0xFFu) << 16) |
         ((Value(second) & 0xFFu) << 24);
}
// The first literal of a pair as an entry of its own; other entries as they are.
constexpr uint32_t Single(uint32_t e) {
  return (e & kPairFlag) ? MakeLiteral((e >> 9) & 15u, (e >> 16) & 0xFFu) : e;
}
inline constexpr uint32_t kInvalidEntry = Make(0, kInvalid, 0, 0);
}  // namespace inflate_entry

inline constexpr int kLitTableBits = 11;
inline constexpr int kDistTableBits = 8;
inline constexpr int kCodeLenTableBits = 7;

// The two builds of the Huffman loop; the best one this processor runs is
// chosen at start-up. The tests switch to run both.
enum class InflateCode { Generic, Bmi2 };
InflateCode ActiveInflateCode();
// False (and no change) when this processor cannot run `code`.
bool UseInflateCode(InflateCode code);

struct CodeTable {
  std::vector<uint32_t> entries;
  int32_t mainBits = 0;
};

struct clsPNG::InflateTables {
  CodeTable staticLit, staticDist;
  CodeTable lit, dist, codeLen;  // the dynamic tables, reused from block to block
};

}  // namespace xp
