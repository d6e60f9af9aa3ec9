// SPDX-License-Identifier: MIT
#pragma once
// Decode tables of the inflater: one probe of a main table (plus one of a
// subtable for long codes) gives a symbol with everything needed to act on it.
#include <cstdint>
#include <optional>
#include <vector>

#include "xpPicture/png/clsPNG.h"

namespace xp {

// Entry layout: bits 0-5 the bits the entry takes (under 32: bit 5 stays
// clear, so that a shift by the whole entry takes them), bits 6-7 the
// literals of a literal entry (1 or 2), bits 8-12 a small
// field, bits 13-15 the kind, bits 16-31 the value (literal, base,
// subtable start). Length and distance entries take their extra bits too,
// and their field (bits 8-11) is the length of the code alone: the extra
// bits are then the taken bits shifted down by it. A subtable's field is
// its index bits. Literal entries may hold two literals whose codes fit in
// the index together (a pair): bits 6-7 are then 2, bits 8-11 give the
// first one's length, bits 16-23 and 24-31 the two literals.
// A length entry holds its base less 3 in bits 16-23 (bit 12 set for the
// two symbols of length 0). It may hold a literal that comes before it when
// both codes fit in the index: bit 6 is then set, bits 24-31 are the
// literal, and the bits taken and the field count the literal's code too.
namespace inflate_entry {
// Of the kinds a literal/length table holds, only a length has bit 1 (bit 14
// of the entry), and of those of a distance table only a distance: one test
// tells them from the rest. (A length and a distance share the number; no
// table holds both.)
inline constexpr uint32_t kLiteral = 0, kEndOfBlock = 1, kLength = 2, kSubtable = 5, kDistance = 2, kInvalid = 4;
constexpr uint32_t Make(uint32_t len, uint32_t kind, uint32_t field, uint32_t value) {
  return len | (field << 8) | (kind << 13) | (value << 16);
}
constexpr uint32_t Len(uint32_t e) { return e & 63u; }
constexpr uint32_t Kind(uint32_t e) { return (e >> 13) & 7u; }
constexpr uint32_t Extra(uint32_t e) { return (e >> 8) & 31u; }
constexpr uint32_t Value(uint32_t e) { return e >> 16; }
// The bits of a length or distance entry's code (its field).
constexpr uint32_t CodeBits(uint32_t e) { return (e >> 8) & 15u; }
// The extra bits of a length or distance entry, from the bits its code starts.
constexpr uint32_t ExtraBits(uint64_t bits, uint32_t e) {
  return static_cast<uint32_t>((bits & ((uint64_t{1} << Len(e)) - 1)) >> CodeBits(e));
}
constexpr bool IsLiteral(uint32_t e) { return (e & (7u << 13)) == 0; }
constexpr bool IsLength(uint32_t e) { return (e & (7u << 13)) == (kLength << 13); }
constexpr bool IsDistance(uint32_t e) { return (e & (7u << 13)) == (kDistance << 13); }
// For an entry known not to be a literal (literal/length table) or of a
// distance table: whether it is a length or a distance.
constexpr bool HasLengthBit(uint32_t e) { return (e & (kLength << 13)) != 0; }
inline constexpr uint32_t kOneLiteral = 1u << 6, kPairFlag = 2u << 6;
// A length entry's literal before it (bit 6, as a literal entry's one
// literal), and the flag of a length of 0.
inline constexpr uint32_t kLiteralFirst = kOneLiteral, kZeroLength = 1u << 12;
constexpr uint32_t MakeLength(uint32_t len, uint32_t extra, uint32_t base) {
  return Make(len + extra, kLength, len, (base - 3) & 0xFFu) | (base == 0 ? kZeroLength : 0);
}
// The base of a length entry, less 3.
constexpr uint32_t LengthBase3(uint32_t e) { return (e >> 16) & 0xFFu; }
constexpr uint32_t MakeLiteral(uint32_t len, uint32_t sym) { return Make(len, kLiteral, 0, sym) | kOneLiteral; }
// Literals an entry of kind literal writes: 1, or 2 for a pair.
constexpr uint32_t LiteralCount(uint32_t e) { return (e >> 6) & 3u; }
constexpr uint32_t MakePair(uint32_t first, uint32_t second) {
  return (Len(first) + Len(second)) | (Len(first) << 8) | kPairFlag | ((Value(first) & 0xFFu) << 16) |
         ((Value(second) & 0xFFu) << 24);
}
// A literal and the length code that follows it, as one length entry.
constexpr uint32_t MakeLiteralThenLength(uint32_t literal, uint32_t length) {
  return (Len(literal) + Len(length)) | kLiteralFirst | ((Len(literal) + CodeBits(length)) << 8) |
         (length & (kZeroLength | (7u << 13) | (0xFFu << 16))) | ((Value(literal) & 0xFFu) << 24);
}
// The first literal of a pair as an entry of its own; other entries as they are.
constexpr uint32_t Single(uint32_t e) {
  return (e & kPairFlag) ? MakeLiteral((e >> 8) & 15u, (e >> 16) & 0xFFu) : e;
}
inline constexpr uint32_t kInvalidEntry = Make(0, kInvalid, 0, 0);
}  // namespace inflate_entry

inline constexpr int kLitTableBits = 11;
inline constexpr int kDistTableBits = 8;
inline constexpr int kCodeLenTableBits = 7;

// The two builds of the Huffman loop; the best one this processor runs is
// chosen once, at start-up. The tests and fuzz targets run both: a
// ScopedInflateCode puts one in place for as long as it lives.
enum class InflateCode { Generic, Bmi2 };
InflateCode ActiveInflateCode();
bool RunsInflateCode(InflateCode code);

class ScopedInflateCode {
 public:
  // Nothing changes (and Applied() is false) where this processor cannot run `code`.
  explicit ScopedInflateCode(InflateCode code);
  ~ScopedInflateCode();
  ScopedInflateCode(const ScopedInflateCode&) = delete;
  ScopedInflateCode& operator=(const ScopedInflateCode&) = delete;
  bool Applied() const noexcept { return applied_; }

 private:
  bool applied_;
  std::optional<InflateCode> kept_;  // the choice in place before this one
};

struct CodeTable {
  std::vector<uint32_t> entries;
  int32_t mainBits = 0;
};

// Symbols of the largest alphabet (literal/length codes), with room to spare.
inline constexpr int kMaxSymbols = 320;

// What a literal/length table's build leaves for its pairs of literals to be
// added later (only once a block has shown that it is long enough to pay).
struct PairPlan {
  uint16_t reversed[kMaxSymbols];  // each symbol's code, bits reversed
  uint16_t sorted[kMaxSymbols];    // the codes that fit in the main table, by length, then symbol
  int32_t sortedEnd[17];           // where the codes of each length end in `sorted`
  int32_t tableBits;
};

struct clsPNG::InflateTables {
  CodeTable staticLit, staticDist;
  CodeTable lit, dist, codeLen;  // the dynamic tables, reused from block to block
  PairPlan litPlan;              // for `lit`
};

// Someone who reads the output while it is written (the decoder's own
// unfiltering thread): told where the buffer is before the first byte,
// how many bytes are final as they grow (on the inflating thread, every
// few hundred kilobytes; a byte is final once written, but the 64 KiB
// before the last count may still be read as the source of a match), and
// the end, always, before the buffer is given up or handed over.
struct clsPNG::InflateWatch {
  virtual ~InflateWatch() = default;
  // Memory of `size` bytes for the output, or nullptr for a buffer of the
  // inflate's own. Lent memory is the watch's: the inflate only writes it
  // and reads the matches back, and on success hands over no bytes (the
  // watch has seen them all by End).
  virtual uint8_t* Lend(int64_t /*size*/) noexcept { return nullptr; }
  // Input given in pieces: how many bytes of it there are so far, once the
  // reader at byte `at` needs those up to `upto` (by default the input is
  // all there). A watch that gives it in pieces keeps the bytes from 128 KiB
  // before `at` on.
  virtual int64_t Input(int64_t /*at*/, int64_t /*upto*/) noexcept { return INT64_MAX; }
  virtual void Begin(uint8_t* out, int64_t size) noexcept = 0;
  virtual void Written(int64_t bytes) noexcept = 0;
  virtual void End(int64_t bytes) noexcept = 0;
};

}  // namespace xp
