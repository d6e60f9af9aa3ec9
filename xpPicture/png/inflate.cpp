// SPDX-License-Identifier: MIT
// clsPNG: the DEFLATE decompressor (RFC 1951) for the image data and the
// zTXt texts. Table-driven: one refill and one table probe per symbol.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xpPicture/errors/Procedure.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/platform/runtime/Checked.h"
#include "xpPicture/platform/runtime/Cpu.h"
#include "xpPicture/platform/runtime/Library.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/buffers.h"
#include "xpPicture/png/inflate_tables.h"
#include "xpPicture/png/threads.h"

namespace xp {
namespace {

namespace ie = inflate_entry;

constexpr const char* kModule = "clsPNG";

constexpr uint16_t kLenBase[32] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27, 31,
                                   35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258, 0,  0,  0};
constexpr uint8_t kLenExtra[32] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,
                                   3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0, 0, 0, 0};
constexpr uint16_t kDistBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                    49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                    2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,  6,
                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Alphabet { LitLen, Dist, CodeLen };

[[gnu::always_inline]] inline uint32_t EntryFor(Alphabet a, uint32_t sym, uint32_t len) {
  switch (a) {
    case Alphabet::LitLen:
      if (sym < 256) return ie::MakeLiteral(len, sym);
      if (sym == 256) return ie::Make(len, ie::kEndOfBlock, 0, 0);
      return ie::MakeLength(len, kLenExtra[sym - 257], kLenBase[sym - 257]);
    case Alphabet::Dist:
      return ie::Make(len + kDistExtra[sym], ie::kDistance, len, kDistBase[sym]);
    case Alphabet::CodeLen:
      return ie::Make(len, ie::kLiteral, 0, sym);
  }
  return ie::kInvalidEntry;
}

constexpr std::array<uint8_t, 256> kReverse8 = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    int r = 0;
    for (int b = 0; b < 8; ++b) r |= ((i >> b) & 1) << (7 - b);
    t[i] = static_cast<uint8_t>(r);
  }
  return t;
}();

// The lowest n bits of v (n up to 16) in reverse order.
inline uint32_t BitReverse(uint32_t v, int n) {
  const uint32_t r = (uint32_t{kReverse8[v & 0xFF]} << 8) | kReverse8[(v >> 8) & 0xFF];
  return r >> (16 - n);
}

// e[n, 2n) = e[0, n): the library's memcpy (its vector loops; the string
// instruction the compiler puts in for a bounded size starts slowly).
inline void DoubleEntries(uint32_t* e, size_t n) {
  size_t bytes = n * sizeof(uint32_t);
  asm("" : "+r"(bytes));
  std::memcpy(e + n, e, bytes);
}

// Create_Codes: counts the lengths, keeps the object's length bounds, and
// returns `left` (0 for a complete code, positive when incomplete, negative
// when over-subscribed). The table is built unless over-subscribed. For a
// literal/length table `plan` keeps what JoinPairs needs to add pairs of
// literals to it later.
// Calls f(k) for every k with lengths[k] == l (`found` of them), in
// order: 16 lengths a compare where the build has it.
template <class F>
[[gnu::always_inline]] inline void ForEachOfLength(const uint8_t* lengths, int32_t groups, uint8_t l, int32_t found,
                                                   F f) {
#if defined(__SSE2__)
  const __m128i want = _mm_set1_epi8(static_cast<char>(l));
  for (int32_t g = 0; found > 0 && g < groups; ++g) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(lengths + 16 * g));
    uint32_t m = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want)));
    for (; m; m &= m - 1, --found) f(static_cast<uint32_t>(16 * g + __builtin_ctz(m)));
  }
#else
  for (int32_t k = 0; found > 0 && k < 16 * groups; ++k)
    if (lengths[k] == l) {
      f(static_cast<uint32_t>(k));
      --found;
    }
#endif
}

template <Alphabet A>
int32_t CreateCodes(CodeTable& t, const uint8_t* lengthsIn, int32_t last, int32_t& max, int32_t& min, int tableBits,
                    PairPlan* plan = nullptr) {
  // the lengths in whole groups of 16, zero past `last`
  alignas(16) uint8_t lengths[kMaxSymbols];
  const int32_t n = last + 1;
  const int32_t groups = (n + 15) / 16;
  std::memcpy(lengths, lengthsIn, static_cast<size_t>(n));
  std::memset(lengths + n, 0, static_cast<size_t>(groups * 16 - n));
  int32_t count[17] = {};
  int32_t top = max, low = 16;
  // four counts, so that a run of one length does not wait on its own
  // increments; lengths of 16 or more (none come from a stream) go the slow way
  uint16_t c4[4][16] = {};
  uint32_t any = 0;
  int32_t i = 0;
  for (; i + 3 <= last; i += 4) {
    const uint32_t l0 = lengths[i], l1 = lengths[i + 1], l2 = lengths[i + 2], l3 = lengths[i + 3];
    any |= l0 | l1 | l2 | l3;
    ++c4[0][l0 & 15];
    ++c4[1][l1 & 15];
    ++c4[2][l2 & 15];
    ++c4[3][l3 & 15];
  }
  for (; i <= last; ++i) {
    any |= lengths[i];
    ++c4[0][lengths[i] & 15];
  }
  if (any < 16) [[likely]] {
    for (int32_t l = 0; l < 16; ++l) count[l] = c4[0][l] + c4[1][l] + c4[2][l] + c4[3][l];
    for (int32_t l = 15; l > top; --l)
      if (count[l]) {
        top = l;
        break;
      }
    for (int32_t l = 1; l < 16; ++l)
      if (count[l]) {
        low = l;
        break;
      }
  } else {
    for (int32_t k = 0; k <= last; ++k) {
      const int32_t l = lengths[k];
      if (l >= 17) {
        max = top;
        min = low;
        rt::Raise(rt::errSubscript);
      }
      ++count[l];
      if (l > top) top = l;
      if (l > 0 && l < low) low = l;
    }
  }
  max = top;
  min = low;
  int32_t left = 1;
  for (int32_t l = 1; l <= top; ++l) {
    left = 2 * left - count[l];
    if (left < 0) return left;
  }
  int32_t next[17] = {};
  int32_t code = 0;
  count[0] = 0;
  for (int32_t l = 1; l <= 16; ++l) {
    code = (code + count[l - 1]) * 2;
    next[l] = code;
  }
  // Main table, then one subtable per main slot that long codes share.
  const uint32_t mainSize = 1u << tableBits;
  PairPlan local;
  PairPlan& p = plan ? *plan : local;
  uint16_t* const reversed = p.reversed;
  uint16_t* const sorted = p.sorted;  // the short codes by length, then symbol
  int32_t* const sortedEnd = p.sortedEnd;
  p.tableBits = tableBits;
  sortedEnd[0] = 0;
  for (int32_t l = 1; l <= 16; ++l) sortedEnd[l] = sortedEnd[l - 1] + (l <= tableBits ? count[l] : 0);
  t.mainBits = tableBits;
  t.entries.resize(mainSize);
  uint32_t* e = t.entries.data();
  // An incomplete code leaves holes: they start out invalid (the doubling
  // below spreads those of the first entries). A complete one writes every entry.
  if (left != 0) e[0] = e[1] = ie::kInvalidEntry;
  // Codes of length l go in the first 2^l entries, which are doubled before
  // the next length: each code ends up at every index whose low l bits are
  // its own. Codes of one length are consecutive in symbol order.
  uint16_t longCodes[kMaxSymbols];
  int32_t longCount = 0;
  uint32_t filled = 2, at = 0;
  for (int32_t l = 1; l <= top; ++l) {
    if (count[l] == 0) continue;
    uint32_t c = static_cast<uint32_t>(next[l]);
    if (l <= tableBits) {
      for (; filled < (1u << l); filled *= 2) DoubleEntries(e, filled);
      ForEachOfLength(lengths, groups, static_cast<uint8_t>(l), count[l], [&](uint32_t k) {
        const uint32_t r = BitReverse(c++, l);
        reversed[k] = static_cast<uint16_t>(r);
        sorted[at++] = static_cast<uint16_t>(k);
        e[r] = EntryFor(A, k, static_cast<uint32_t>(l));
      });
    } else {
      ForEachOfLength(lengths, groups, static_cast<uint8_t>(l), count[l], [&](uint32_t k) {
        reversed[k] = static_cast<uint16_t>(BitReverse(c++, l));
        longCodes[longCount++] = static_cast<uint16_t>(k);
      });
    }
  }
  for (; filled < mainSize; filled *= 2) DoubleEntries(e, filled);
  if (longCount == 0) return left;
  // the subtables, each as large as its longest code needs
  uint8_t subBits[1u << kLitTableBits];
  std::memset(subBits, 0, mainSize);
  uint16_t slots[kMaxSymbols];
  int slotCount = 0;
  for (int32_t k = 0; k < longCount; ++k) {
    const uint32_t s = longCodes[k];
    const uint32_t slot = reversed[s] & (mainSize - 1);
    if (subBits[slot] == 0) slots[slotCount++] = static_cast<uint16_t>(slot);
    subBits[slot] = static_cast<uint8_t>(std::max<int>(subBits[slot], lengths[s] - tableBits));
  }
  uint32_t total = mainSize;
  for (int k = 0; k < slotCount; ++k) total += 1u << subBits[slots[k]];
  t.entries.resize(total);
  e = t.entries.data();
  if (left != 0) std::fill(e + mainSize, e + total, ie::kInvalidEntry);
  uint32_t offset = mainSize;
  for (int k = 0; k < slotCount; ++k) {
    const uint32_t slot = slots[k];
    e[slot] = ie::Make(static_cast<uint32_t>(tableBits), ie::kSubtable, subBits[slot], offset);
    offset += 1u << subBits[slot];
  }
  for (int32_t k = 0; k < longCount; ++k) {
    const uint32_t s = longCodes[k];
    const int l = lengths[s];
    const uint32_t entry = EntryFor(A, s, static_cast<uint32_t>(l));
    const uint32_t r = reversed[s];
    const uint32_t slot = e[r & (mainSize - 1)];
    const uint32_t base = ie::Value(slot), size = 1u << ie::Extra(slot);
    for (uint32_t j = r >> tableBits; j < size; j += 1u << (l - tableBits)) e[base + j] = entry;
  }
  return left;
}

// Pairs: where a first literal code of length l1 sits (index i), e[i >> l1]
// holds the code that follows it, whole when its length is at most
// tableBits - l1; a literal there makes a pair of literals, a length code one
// length entry with the literal before it. Only entries whose first code is
// such a literal change, so the pass goes by first codes, reading what
// followed from a copy of the table as built. Only for a table just built
// from `plan` (and not joined yet).
void JoinPairs(CodeTable& t, const PairPlan& plan) {
  const int32_t tableBits = plan.tableBits;
  const uint16_t* const sorted = plan.sorted;
  const int32_t* const sortedEnd = plan.sortedEnd;
  uint32_t* const e = t.entries.data();
  int32_t shortestLiteral = 16, shortestLength = 16;
  // sorted by symbol within a length: literals first, lengths last
  for (int32_t l = 1; l <= tableBits; ++l)
    if (sortedEnd[l] > sortedEnd[l - 1]) {
      if (sorted[sortedEnd[l - 1]] < 256) shortestLiteral = std::min(shortestLiteral, l);
      if (sorted[sortedEnd[l] - 1] > 256) shortestLength = std::min(shortestLength, l);
    }
  const int32_t shortestSecond = std::min(shortestLiteral, shortestLength);
  if (shortestLiteral + shortestSecond > tableBits) return;
  // One pass for a block whose length codes can follow a literal in the
  // index, a lighter one for pairs of literals alone.
  const auto joinAll = [&](auto withLengths) {
    uint32_t before[1u << (kLitTableBits - 1)];
    std::memcpy(before, e, (size_t{1} << (tableBits - shortestLiteral)) * sizeof(uint32_t));
    for (int32_t l1 = shortestLiteral; l1 <= tableBits - shortestSecond; ++l1) {
      const uint32_t room = static_cast<uint32_t>(tableBits - l1);
      for (int32_t k = sortedEnd[l1 - 1]; k < sortedEnd[l1] && sorted[k] < 256; ++k) {
        const uint32_t first = ie::MakeLiteral(static_cast<uint32_t>(l1), sorted[k]);
        uint32_t* const at = e + plan.reversed[sorted[k]];
        // without branches: which entries pair up follows the code, not a pattern
        for (uint32_t j = 0; j < (1u << room); ++j) {
          const uint32_t second = before[j];
          const bool literal = int{ie::IsLiteral(second)} & int{ie::Len(second) <= room};
          if constexpr (decltype(withLengths)::value) {
            const bool length = int{ie::IsLength(second)} & int{ie::CodeBits(second) <= room};
            const uint32_t joined = literal ? ie::MakePair(first, second) : ie::MakeLiteralThenLength(first, second);
            at[j << l1] = (literal | length) ? joined : first;
          } else {
            at[j << l1] = literal ? ie::MakePair(first, second) : first;
          }
        }
      }
    }
  };
  if (shortestLiteral + shortestLength <= tableBits)
    joinAll(std::true_type{});
  else
    joinAll(std::false_type{});
}

// The bit reader: a 64-bit buffer, refilled once per symbol. Bits past the
// end of the input read as zeros; a fixed-width read (extra bits, header
// fields) past the end is error 9.
struct BitReader {
  const uint8_t* begin;
  const uint8_t* in;
  const uint8_t* end;
  uint64_t buf = 0;
  uint32_t left = 0;
  int64_t pad = 0;  // zero bytes taken past the end
  int64_t totalBits;

  // Input given in pieces: `end` is where the bytes there so far end, `last` where the input does.
  const uint8_t* last;
  clsPNG::InflateWatch* source = nullptr;

  BitReader(const uint8_t* p, size_t n)
      : begin(p), in(p), end(p + n), totalBits(static_cast<int64_t>(n) * 8), last(p + n) {}

  void From(clsPNG::InflateWatch* s) {
    source = s;
    end = begin + std::min<int64_t>(last - begin, s->Input(0, 0));
  }
  // At least one byte more of input; false at its end.
  bool More() {
    if (end >= last || !source) return false;
    end = begin + std::clamp<int64_t>(source->Input(in - begin, end - begin + 1), end - begin + 1, last - begin);
    return true;
  }
  // The input up to byte `upto` there (as far as it goes).
  void Want(int64_t upto) {
    while (end - begin < upto && More()) {
    }
  }

  int64_t Consumed() const { return (in - begin + pad) * 8 - left; }

  inline void Refill() {
    if (end - in >= 8) [[likely]] {
      uint64_t w;
      std::memcpy(&w, in, 8);
      buf |= w << left;
      in += (63 - left) >> 3;
      left |= 56;
    } else {
      SlowRefill();
    }
  }
  void SlowRefill() {
    while (left <= 56) {
      uint64_t b = 0;
      if (in == end) More();
      if (in < end) b = *in++;
      else ++pad;
      buf |= b << left;
      left += 8;
    }
  }
  inline void Drop(uint32_t n) {
    buf >>= n;
    left -= n;
  }
  inline void CheckEnd() const {
    if (pad != 0 && Consumed() > totalBits) [[unlikely]] rt::Raise(rt::errSubscript);
  }
  uint32_t GetBits(uint32_t n) {
    if (left < n) Refill();
    const uint32_t v = static_cast<uint32_t>(buf & ((uint64_t{1} << n) - 1));
    Drop(n);
    CheckEnd();
    return v;
  }
  // Continues at a byte position (after a stored block).
  void Restart(int64_t pos) {
    in = begin + pos;
    buf = 0;
    left = 0;
    pad = 0;
  }
};

// The entry of the subtable that main-table entry `e` leads to, from the
// bits past the main table's index.
[[gnu::always_inline]] inline uint32_t SubtableEntry(const uint32_t* table, uint32_t e, uint64_t bits,
                                                     uint32_t mainBits) {
  return table[ie::Value(e) + ((bits >> mainBits) & ((1u << ie::Extra(e)) - 1))];
}

inline uint32_t ReadSymbol(const uint32_t* table, uint32_t mainBits, BitReader& br) {
  const uint32_t e = table[br.buf & ((1u << mainBits) - 1)];
  return ie::Kind(e) == ie::kSubtable ? SubtableEntry(table, e, br.buf, mainBits) : e;
}

// How often a watched inflate says how far it is, in output bytes.
constexpr int64_t kWatchStep = int64_t{1} << 18;

// Output still to come below which a block's literal pairs cost more to
// build than they save.
constexpr int64_t kPairsWorthBytes = 16384;

// A block's pairs are added to its table at once after a block of at least
// kLongBlockBytes, else only once it has written kPairsAfterBytes (many
// small blocks would pay more for the pairs than they save).
constexpr int64_t kLongBlockBytes = 8192;
constexpr int64_t kPairsAfterBytes = 2048;

// Whether a block is for the loop that writes a length's literal under a
// branch: where the entries of a literal then a length take under a
// twenty-fourth of the code's room (near enough how often a probe finds
// one, so the branch is rarely taken), or where literals take under a fifth
// of it (a block mostly of matches, where the store and add that the
// branch saves come on nearly every symbol).
constexpr uint32_t kFewLiteralFirstRoom = (1u << 16) / 24;
constexpr uint32_t kFewLiteralsRoom = (1u << 16) / 5;

bool FewLiteralsFirst(const uint8_t* lens, uint32_t hlit) {
  uint32_t literals[16] = {}, lengths[16] = {};
  for (uint32_t s = 0; s < 256; ++s) ++literals[lens[s] & 15];
  for (uint32_t s = 257; s < hlit; ++s) ++lengths[lens[s] & 15];
  uint64_t literalRoom = 0, joinedRoom = 0;  // of 2^16
  for (int l1 = 1; l1 < 16; ++l1) {
    literalRoom += uint64_t{literals[l1]} << (16 - l1);
    uint64_t after = 0;  // the room of the length codes that fit after a literal code of l1 bits
    for (int l2 = 1; l1 + l2 <= kLitTableBits; ++l2) after += uint64_t{lengths[l2]} << (16 - l2);
    joinedRoom += (uint64_t{literals[l1]} << (16 - l1)) * after >> 16;
  }
  return joinedRoom < kFewLiteralFirstRoom || literalRoom < kFewLiteralsRoom;
}

// A literal/length table whose pairs are added when its block's output
// passes `at`.
struct PairsLater {
  CodeTable* table;
  const PairPlan* plan;
  int64_t at;
};

// Upper bound of what a stream of n bytes can inflate to before its bits
// run out (258 bytes per two bits, plus what the last bits can add).
int64_t MaxInflatedSize(size_t n) { return static_cast<int64_t>(n) * 1032 + 4096; }

// Byte shuffles that repeat the first d bytes of a register over all 16.
using V16 = uint8_t __attribute__((vector_size(16)));
constexpr auto kPeriodIndex = [] {
  std::array<std::array<uint8_t, 16>, 16> t{};
  for (int d = 1; d < 16; ++d)
    for (int i = 0; i < 16; ++i) t[d][i] = static_cast<uint8_t>(i % d);
  return t;
}();

// The whole periods of d bytes (d under 16) in 16, in bytes: a table
// instead of a division in the match copy.
constexpr auto kPeriodStep = [] {
  std::array<uint8_t, 16> t{};
  for (int d = 1; d < 16; ++d) t[d] = static_cast<uint8_t>(16 - 16 % d);
  return t;
}();

// The first d bytes of v (d under 16) repeated over all 16: one byte
// shuffle where the build has it.
[[gnu::always_inline]] inline V16 RepeatPeriod(V16 v, uint32_t d) {
#if defined(__clang__)
  V16 r;
  for (int i = 0; i < 16; ++i) r[i] = v[kPeriodIndex[d][i]];
  return r;
#else
  V16 index;
  std::memcpy(&index, kPeriodIndex[d].data(), 16);
  return __builtin_shuffle(v, index);
#endif
}

// Copies N bytes a step from src to dst until dst reaches `end` (the last
// step may write past it). Sources at least N bytes back only.
template <size_t N>
[[gnu::always_inline]] inline void CopySteps(uint8_t* dst, const uint8_t* src, const uint8_t* end) {
  do {
    std::memcpy(dst, src, N);
    dst += N;
    src += N;
  } while (dst < end);
}

// Stores `v` at dst, dst + step, ... until `end`, two a step.
template <class V>
[[gnu::always_inline]] inline void StoreRepeated(uint8_t* dst, const V& v, uint32_t step, const uint8_t* end) {
  do {
    std::memcpy(dst, &v, sizeof v);
    std::memcpy(dst + step, &v, sizeof v);
    dst += 2 * step;
  } while (dst < end);
}

// The bits of v below bit (n AND 255), in one instruction: only for the
// loop built for processors with BMI2.
[[gnu::always_inline]] inline uint64_t LowBitsBmi2(uint64_t v, uint32_t n) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  uint64_t r;
  asm("bzhi %2, %1, %0" : "=r"(r) : "r"(v), "r"(uint64_t{n}));
  return r;
#else
  return n >= 64 ? v : v & ((uint64_t{1} << n) - 1);
#endif
}

// A distance code with its extra bits takes at most this many bits.
constexpr uint32_t kMaxDistanceBits = 15 + 13;

// The state of the fast loop, handed in and out by value so that it stays in
// registers there.
struct FastRun {
  const uint8_t* in;
  uint64_t bits;
  uint32_t have;  // the bits in `bits`: the low 6 bits only (entries are taken off whole)
  uint8_t* op;
  const uint8_t* lastDistIn;  // where the last distance code was read (cheaper than the bit count)
  uint32_t lastDistLeft;
  uint32_t endEntry;  // the end-of-block entry that stopped the loop, else 0
};

// The fast loop: input for two refills and room for the longest match
// (plus the 32 bytes a copy may write past it) are there, so no end test is
// needed per symbol. It stops at the end of the block (its bits not taken
// yet) or when input or room for the next symbol runs short.
// kFewLiterals: for a block whose code gives entries of a literal then a
// length little room, the literal a length entry may carry is written under
// a branch that is then rarely taken, instead of a store and an add on every
// match.
template <bool kWide, bool kFewLiterals>
[[gnu::always_inline]] inline FastRun FastLoopBody(FastRun r, const uint32_t* lit, const uint32_t* dist, uint8_t* o,
                                                   uint8_t* const opEnd, const uint8_t* const inFastEnd) {
  constexpr uint32_t litMask = (1u << kLitTableBits) - 1;
  uint8_t* op = r.op;
  const uint8_t* in = r.in;
  uint64_t bits = r.bits;
  uint32_t have = r.have;
  // The low 6 bits of an entry are the bits it takes, so taking off the
  // whole entry keeps the low 6 bits of `have` right; the rest is ignored.
  const auto refill = [&]() __attribute__((always_inline)) {
    uint64_t w;
    std::memcpy(&w, in, 8);
    bits |= w << (have & 63);
    in += 7 - ((have >> 3) & 7);
    have |= 56;
  };
  const auto take = [&](uint32_t entry) __attribute__((always_inline)) {
    bits >>= (entry & 63);
    have -= entry;
  };
  // After a refill all 64 bits of `bits` are input (the ones past `have`
  // too), so a table probe may come before the refill that follows it: up to
  // three literal entries or a length and a distance use at most 48 of them.
  // The probe then does not wait for the refill, only the next one does.
  refill();
  uint32_t e = lit[bits & litMask];
  // the literal or the pair of `e` (two bytes are written either way), then the next entry
  const auto literals = [&](uint32_t entry) __attribute__((always_inline)) {
    take(entry);
    const uint16_t v = static_cast<uint16_t>(ie::Value(entry));
    std::memcpy(op, &v, 2);
    op += ie::LiteralCount(entry);
    return lit[bits & litMask];
  };
  do {
    if (ie::IsLiteral(e)) {
      e = literals(e);
      if (ie::IsLiteral(e)) {
        e = literals(e);
        if (ie::IsLiteral(e)) {
          e = literals(e);
          refill();
          continue;
        }
      }
    }
    if (!ie::HasLengthBit(e)) [[unlikely]] {
      if (ie::Kind(e) == ie::kSubtable) {
        e = SubtableEntry(lit, e, bits, kLitTableBits);
        if (ie::IsLiteral(e)) {
          e = literals(e);
          refill();
          continue;
        }
      }
      if (ie::Kind(e) == ie::kEndOfBlock) {
        r.endEntry = e;
        break;
      }
      if (!ie::IsLength(e)) rt::Raise(rt::errSubscript);
    }
    // the literal of the entry, if any (a plain length's byte is written over)
    if constexpr (kFewLiterals) {
      if (e & ie::kLiteralFirst) [[unlikely]]
        *op++ = static_cast<uint8_t>(e >> 24);
    } else {
      *op = static_cast<uint8_t>(e >> 24);
      op += (e & ie::kLiteralFirst) >> 6;
    }
    const uint32_t length = ie::LengthBase3(e) + 3 + ie::ExtraBits(bits, e);
    const uint32_t lengthEntry = e;
    take(e);
    r.lastDistIn = in;
    r.lastDistLeft = have;
    uint32_t d = dist[bits & ((1u << kDistTableBits) - 1)];
    // Mostly the bits left hold the longest distance and the next probe:
    // a refill only where they may not.
    if ((have & 63) < kMaxDistanceBits + kLitTableBits) refill();
    // a distance table holds distances, subtables and invalid entries: of
    // these kinds only a distance has the length bit
    static_assert(ie::HasLengthBit(ie::kDistance << 13) && !ie::HasLengthBit(ie::kSubtable << 13) &&
                  !ie::HasLengthBit(ie::kInvalid << 13) && !ie::HasLengthBit(ie::kEndOfBlock << 13));
    if (!ie::HasLengthBit(d)) [[unlikely]] {
      if (ie::Kind(d) == ie::kSubtable) d = SubtableEntry(dist, d, bits, kDistTableBits);
      if (!ie::IsDistance(d)) rt::Raise(rt::errSubscript);
    }
    uint32_t distance;
    if constexpr (kWide) {
      // the low byte of a distance entry is the bits it takes (bits 6 and 7 are clear)
      distance = ie::Value(d) + static_cast<uint32_t>(LowBitsBmi2(bits, d) >> ie::CodeBits(d));
    } else {
      distance = ie::Value(d) + ie::ExtraBits(bits, d);
    }
    take(d);
    e = lit[bits & litMask];
    refill();
    if (lengthEntry & ie::kZeroLength) [[unlikely]] continue;
    // The source before the output's start: in the loop for mostly matches
    // as addresses, from the subtraction the copy needs anyway (fewer
    // instructions); in the other as a count (measured faster there).
    const uintptr_t from = reinterpret_cast<uintptr_t>(op) - distance;
    if constexpr (kFewLiterals) {
      if (from < reinterpret_cast<uintptr_t>(o)) [[unlikely]] rt::Raise(rt::errSubscript);
    } else {
      if (distance > op - o) [[unlikely]] rt::Raise(rt::errSubscript);
    }
    uint8_t* dst = op;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(from);
    op += length;
    if (distance >= 16) [[likely]] {
      // Most matches are at most 48 bytes long: three 16-byte steps without a
      // test, so that the one branch here rarely goes the unexpected way.
      std::memcpy(dst, src, 16);
      std::memcpy(dst + 16, src + 16, 16);
      std::memcpy(dst + 32, src + 32, 16);
      if (length > 48) [[unlikely]] {
        dst += 48;
        src += 48;
        // one register of 32 bytes a step where the build has them
        if (kWide && distance >= 32)
          CopySteps<32>(dst, src, op);
        else
          CopySteps<16>(dst, src, op);
      }
    } else if (kWide) {
      // A period under 16 bytes spread over one register (a byte shuffle):
      // stored at steps of a whole number of periods, never read back.
      V16 v;
      std::memcpy(&v, src, 16);
      StoreRepeated(dst, RepeatPeriod(v, distance), kPeriodStep[distance], op);
    } else if (distance >= 8) {
      std::memcpy(dst, src, 8);
      std::memcpy(dst + 8, src + 8, 8);
      if (length > 16) CopySteps<8>(dst + 16, src + 16, op);
    } else {
      // A period under 8 bytes spread over one word, stored as above.
      uint64_t v;
      std::memcpy(&v, src, 8);
      v &= ~uint64_t{0} >> (64 - 8 * distance);
      for (uint32_t s = 8 * distance; s < 64; s *= 2) v |= v << s;
      StoreRepeated(dst, v, distance * (8 / distance), op);
    }
  } while (in < inFastEnd && op <= opEnd);
  r.op = op;
  r.in = in;
  r.bits = bits;
  r.have = have & 63;
  r.lastDistLeft &= 63;
  return r;
}

#define XP_FAST_LOOP_ARGS \
  FastRun r, const uint32_t *lit, const uint32_t *dist, uint8_t *o, uint8_t *const opEnd, const uint8_t *const inFastEnd
using FastLoopFn = FastRun (*)(XP_FAST_LOOP_ARGS);

// The loops start on a cache line of their own, so that where their hot
// parts fall does not move with the code before them.
template <bool kFewLiterals>
[[gnu::noinline, gnu::aligned(64)]] FastRun FastLoopGeneric(XP_FAST_LOOP_ARGS) {
  return FastLoopBody<false, kFewLiterals>(r, lit, dist, o, opEnd, inFastEnd);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same loop with BMI2: variable shifts in one instruction, which the
// bit reader does several times per symbol, and AVX2 for 32-byte copies.
template <bool kFewLiterals>
[[gnu::target("bmi,bmi2,avx2"), gnu::noinline, gnu::aligned(64)]] FastRun FastLoopBmi2(XP_FAST_LOOP_ARGS) {
  return FastLoopBody<true, kFewLiterals>(r, lit, dist, o, opEnd, inFastEnd);
}
#endif
#undef XP_FAST_LOOP_ARGS

// One block of Huffman codes up to its end-of-block code. True when
// decoding ends inside it (a match that reaches past the capacity). The
// state is copied in and out so that it stays in registers.
template <FastLoopFn Fast>
[[gnu::always_inline]] inline bool HuffmanBlockBody(BitReader& brIn, const uint32_t* lit, const uint32_t* dist,
                                                   uint8_t* o, int64_t& outPosIn, const int32_t C, const int64_t alloc,
                                                   const int64_t inLen, const int32_t MaxLitLen,
                                                   const int32_t MaxDistLen, int64_t& demandIn,
                                                   clsPNG::InflateWatch* watch, PairsLater* later) {
  BitReader br = brIn;
  int64_t outPos = outPosIn;
  int64_t demand = demandIn;
        const uint32_t litMask = (1u << kLitTableBits) - 1;
        const int64_t limit = std::min<int64_t>(C, alloc - 1);  // last index a literal may take
        int64_t lastDistAt = -1;
        // where the fast loop read its last distance code (cheaper than the bit count)
        const uint8_t* lastDistIn = nullptr;
        uint32_t lastDistLeft = 0;
        bool stop = false;
        bool endOfBlock = false;
        const int64_t fastEnd = std::min<int64_t>(int64_t{C} + 1, alloc) - 258 - 6;
        const auto fastInEnd = [&] { return br.end - br.begin >= 16 ? br.end - 16 : br.begin; };
        const uint8_t* inFastEnd = fastInEnd();
        // With a watch the fast loop stops every kWatchStep bytes to say how
        // far it is; input given in pieces is taken further as it runs out.
        while (outPos <= fastEnd) {
          if (br.in >= inFastEnd) {
            if (!br.More()) break;
            inFastEnd = fastInEnd();
            continue;
          }
          const int64_t watchAt = watch ? std::min<int64_t>(fastEnd, outPos + kWatchStep) : fastEnd;
          const int64_t stopAt = later ? std::min<int64_t>(watchAt, later->at) : watchAt;
          const FastRun r = Fast({br.in, br.buf, br.left, o + outPos, lastDistIn, lastDistLeft, 0}, lit, dist, o,
                                 o + stopAt, inFastEnd);
          br.in = r.in;
          br.buf = r.bits;
          br.left = r.have;
          outPos = r.op - o;
          lastDistIn = r.lastDistIn;
          lastDistLeft = r.lastDistLeft;
          if (r.endEntry != 0) {
            if (lastDistIn) lastDistAt = (lastDistIn - br.begin) * 8 - lastDistLeft;
            demand = std::max<int64_t>(demand, std::min<int64_t>(br.Consumed() + MaxLitLen, inLen * 8));
            if (lastDistAt >= 0)
              demand = std::max<int64_t>(demand, std::min<int64_t>(lastDistAt + MaxDistLen, inLen * 8));
            br.Drop(ie::Len(r.endEntry));
            endOfBlock = true;
            break;
          }
          if (later && outPos > later->at) {
            JoinPairs(*later->table, *later->plan);
            later = nullptr;
            if (outPos <= watchAt) continue;
          }
          if (!watch) break;
          watch->Written(outPos);
        }
        if (lastDistIn) lastDistAt = (lastDistIn - br.begin) * 8 - lastDistLeft;
        for (; !endOfBlock;) {
          br.Refill();
          uint32_t e = lit[br.buf & litMask];
          if (ie::Kind(e) == ie::kSubtable) [[unlikely]]
            e = SubtableEntry(lit, e, br.buf, kLitTableBits);
          if (ie::Kind(e) == ie::kLiteral) [[likely]] {
            e = ie::Single(e);
            br.Drop(ie::Len(e));
            if (outPos > limit) [[unlikely]] rt::Raise(rt::errSubscript);
            o[outPos++] = static_cast<uint8_t>(ie::Value(e));
            // a second literal without a refill when the bits are there
            const uint32_t e2 = ie::Single(lit[br.buf & litMask]);
            if (ie::Kind(e2) == ie::kLiteral && ie::Len(e2) <= br.left) {
              br.Drop(ie::Len(e2));
              if (outPos > limit) [[unlikely]] rt::Raise(rt::errSubscript);
              o[outPos++] = static_cast<uint8_t>(ie::Value(e2));
            }
            continue;
          }
          if (ie::Kind(e) == ie::kEndOfBlock) {
            demand = std::max<int64_t>(demand, std::min<int64_t>(br.Consumed() + MaxLitLen, inLen * 8));
            if (lastDistAt >= 0) demand = std::max<int64_t>(demand, std::min<int64_t>(lastDistAt + MaxDistLen, inLen * 8));
            br.Drop(ie::Len(e));
            break;
          }
          if (ie::Kind(e) != ie::kLength) [[unlikely]] rt::Raise(rt::errSubscript);
          if (e & ie::kLiteralFirst) {
            if (outPos > limit) [[unlikely]] rt::Raise(rt::errSubscript);
            o[outPos++] = static_cast<uint8_t>(e >> 24);
          }
          const uint32_t length = ie::LengthBase3(e) + 3 + ie::ExtraBits(br.buf, e);
          br.Drop(ie::Len(e));
          lastDistAt = br.Consumed();
          uint32_t d = dist[br.buf & ((1u << kDistTableBits) - 1)];
          if (ie::Kind(d) == ie::kSubtable) [[unlikely]]
            d = SubtableEntry(dist, d, br.buf, kDistTableBits);
          if (ie::Kind(d) != ie::kDistance) [[unlikely]] rt::Raise(rt::errSubscript);
          const uint32_t distance = ie::Value(d) + ie::ExtraBits(br.buf, d);
          br.Drop(ie::Len(d));
          br.CheckEnd();
          if (e & ie::kZeroLength) continue;
          if (outPos > C) {
            outPos = C;
            stop = true;
            break;
          }
          if (distance > outPos) [[unlikely]] rt::Raise(rt::errSubscript);
          uint32_t n = length;
          const int64_t room = int64_t{C} + 1 - outPos;
          bool cut = false;
          if (n > room) {
            n = static_cast<uint32_t>(room);
            cut = true;
          }
          if (outPos + n > alloc) rt::Raise(rt::errSubscript);
          uint8_t* dst = o + outPos;
          const uint8_t* src = dst - distance;
          if (distance >= 8) {
            uint8_t* const stopAt = dst + n;
            do {
              std::memcpy(dst, src, 8);
              dst += 8;
              src += 8;
            } while (dst < stopAt);
          } else if (distance == 1) {
            std::memset(dst, *src, n);
          } else {
            // Repeat the pattern at a whole multiple of its period of at least 8 bytes.
            const uint32_t period = distance * ((8 + distance - 1) / distance);
            if (period <= outPos && n > 16) {
              uint32_t k = 0;
              for (; k < period; ++k) dst[k] = src[k];
              const uint8_t* s2 = dst + k - period;
              uint8_t* d2 = dst + k;
              uint8_t* const stopAt = dst + n;
              while (d2 < stopAt) {
                std::memcpy(d2, s2, 8);
                d2 += 8;
                s2 += 8;
              }
            } else {
              for (uint32_t k = 0; k < n; ++k) dst[k] = src[k];
            }
          }
          outPos += n;
          if (cut) {
            outPos = C;
            stop = true;
            break;
          }
        }
  brIn = br;
  outPosIn = outPos;
  demandIn = demand;
  return stop;
}

// A stored block's bytes: N a step, the stores aligned. The library's copy
// takes a string instruction for blocks of this size, which is slow on some
// processors for some relative alignments of source and destination.
template <size_t N>
[[gnu::always_inline]] inline void CopyStoredBody(uint8_t* dst, const uint8_t* src, size_t n) {
  if (n < 4 * N) {
    std::memcpy(dst, src, n);
    return;
  }
  std::memcpy(dst, src, N);
  size_t i = N - (reinterpret_cast<uintptr_t>(dst) & (N - 1));
  for (; i + 4 * N <= n; i += 4 * N) {
    std::memcpy(dst + i, src + i, N);
    std::memcpy(dst + i + N, src + i + N, N);
    std::memcpy(dst + i + 2 * N, src + i + 2 * N, N);
    std::memcpy(dst + i + 3 * N, src + i + 3 * N, N);
  }
  for (; i + N <= n; i += N) std::memcpy(dst + i, src + i, N);
  std::memcpy(dst + n - N, src + n - N, N);
}

using CopyStoredFn = void (*)(uint8_t*, const uint8_t*, size_t);

void CopyStoredGeneric(uint8_t* dst, const uint8_t* src, size_t n) { CopyStoredBody<16>(dst, src, n); }

#define XP_HUFFMAN_BLOCK_ARGS                                                                                 \
  BitReader &br, const uint32_t *lit, const uint32_t *dist, uint8_t *o, int64_t &outPos, const int32_t C,      \
      const int64_t alloc, const int64_t inLen, const int32_t MaxLitLen, const int32_t MaxDistLen, int64_t &demand, \
      clsPNG::InflateWatch *watch, PairsLater *later

template <bool kFewLiterals>
bool HuffmanBlockGeneric(XP_HUFFMAN_BLOCK_ARGS) {
  return HuffmanBlockBody<FastLoopGeneric<kFewLiterals>>(br, lit, dist, o, outPos, C, alloc, inLen, MaxLitLen,
                                                         MaxDistLen, demand, watch, later);
}

using HuffmanBlockFn = bool (*)(XP_HUFFMAN_BLOCK_ARGS);

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The block with BMI2 around the fast loop with it.
template <bool kFewLiterals>
[[gnu::target("bmi,bmi2,avx2")]] bool HuffmanBlockBmi2(XP_HUFFMAN_BLOCK_ARGS) {
  return HuffmanBlockBody<FastLoopBmi2<kFewLiterals>>(br, lit, dist, o, outPos, C, alloc, inLen, MaxLitLen, MaxDistLen,
                                                      demand, watch, later);
}

[[gnu::target("bmi,bmi2,avx2")]] void CopyStoredBmi2(uint8_t* dst, const uint8_t* src, size_t n) {
  CopyStoredBody<32>(dst, src, n);
}

bool RunsBmi2() {
  return rt::CpuRuns(rt::CpuFeature::kBmi2) && rt::CpuRuns(rt::CpuFeature::kAvx2);
}
HuffmanBlockFn BlockOf(InflateCode code, bool fewLiterals) {
  if (code == InflateCode::Bmi2) return fewLiterals ? HuffmanBlockBmi2<true> : HuffmanBlockBmi2<false>;
  return fewLiterals ? HuffmanBlockGeneric<true> : HuffmanBlockGeneric<false>;
}
CopyStoredFn CopyStoredOf(InflateCode code) { return code == InflateCode::Bmi2 ? CopyStoredBmi2 : CopyStoredGeneric; }
#else
bool RunsBmi2() { return false; }
HuffmanBlockFn BlockOf(InflateCode, bool fewLiterals) {
  return fewLiterals ? HuffmanBlockGeneric<true> : HuffmanBlockGeneric<false>;
}
CopyStoredFn CopyStoredOf(InflateCode) { return CopyStoredGeneric; }
#endif
#undef XP_HUFFMAN_BLOCK_ARGS

// Chosen once, at start-up; a ScopedInflateCode may put another in place.
const InflateCode kChosenInflateCode = RunsBmi2() ? InflateCode::Bmi2 : InflateCode::Generic;
std::optional<InflateCode> g_inflateOverride;

HuffmanBlockFn HuffmanBlock(bool fewLiterals) {
  return BlockOf(g_inflateOverride.value_or(kChosenInflateCode), fewLiterals);
}

void CopyStored(uint8_t* dst, const uint8_t* src, size_t n) {
  CopyStoredOf(g_inflateOverride.value_or(kChosenInflateCode))(dst, src, n);
}

}  // namespace

InflateCode ActiveInflateCode() { return g_inflateOverride.value_or(kChosenInflateCode); }

bool RunsInflateCode(InflateCode code) { return code == InflateCode::Generic || RunsBmi2(); }

ScopedInflateCode::ScopedInflateCode(InflateCode code) : applied_(RunsInflateCode(code)) {
  if (!applied_) return;
  kept_ = g_inflateOverride;
  g_inflateOverride = code;
}

ScopedInflateCode::~ScopedInflateCode() {
  if (!applied_) return;
  g_inflateOverride = kept_;
}

int64_t clsPNG::InflateBufferSize(int32_t expected, size_t inSize) {
  return std::min<int64_t>(int64_t{expected} + 101, MaxInflatedSize(inSize)) + 32;
}

int32_t clsPNG::Decompress(rt::ByteArray& data, int32_t& expected) noexcept {
  rt::ByteArray out;
  bool delivered = false;
  const int32_t result = DecompressInto(data.data(), data.size(), out, delivered, expected);
  if (delivered) data = std::move(out);
  return result;
}

int32_t clsPNG::DecompressInto(const uint8_t* inData, size_t inSize, rt::ByteArray& output, bool& delivered,
                               int32_t& expected, InflateWatch* watch) noexcept {
  int32_t result = 0;
  delivered = false;
  Procedure p("Decompress", kKindClass, kModule);
  if (!inflate_) inflate_ = std::make_unique<InflateTables>();
  InflateTables& tabs = *inflate_;

  int32_t C = 0;
  int64_t alloc = 0;
  rt::ByteArray out;
  uint8_t* lent = nullptr;
  int64_t outPos = 0;
  bool decoded = false;
  bool treeFailed = false;

  // 1. capacity and set-up
  XP_STEP_R(p, result, {
    C = rt::Add<int32_t>(expected, 100);
    if (C < 0) rt::Raise(rt::errSubscript);
    alloc = InflateBufferSize(expected, inSize) - 32;
    // a buffer made ahead on a worker, when it is the one needed
    const size_t need = static_cast<size_t>(alloc) + 32;
    if (watch) lent = watch->Lend(static_cast<int64_t>(need));
    if (lent) inflateBuffer_.reset();
    if (!lent && inflateBuffer_) {
      out = inflateBuffer_->Take(need);
      inflateBuffer_.reset();
    }
    // memory already touched is worth more than fresh (only the bytes it
    // lacks are made zero)
    if (!lent && out.empty() && output.vec().capacity() >= need) {
      out = std::move(output);
      output = rt::ByteArray();
      out.vec().resize(need);
    }
    if (!lent && out.empty()) png_buffers::ReDimLarge(out, need);
    if (watch) watch->Begin(lent ? lent : out.data(), alloc);
  });
  // The watch hears of the end on every way out, before `out` goes.
  struct WatchEnd {
    InflateWatch* watch;
    const int64_t& bytes;
    void Now() noexcept {
      if (watch) watch->End(bytes);
      watch = nullptr;
    }
    ~WatchEnd() { Now(); }
  } watchEnd{lent || !out.empty() ? watch : nullptr, outPos};

  // 2. the blocks
  XP_STEP_R(p, result, {
    const int64_t inLen = static_cast<int64_t>(inSize);
    BitReader br(inData, inSize);
    if (watch) br.From(watch);
    uint8_t* o = lent ? lent : out.data();
    int64_t demand = 0;  // bits the byte-wise reader would have taken in so far
    int64_t lastBlockBytes = -1;  // output of the last Huffman block (-1: none yet)
    for (;;) {
      const uint32_t final = br.GetBits(1);
      const uint32_t type = br.GetBits(2);
      demand = std::max<int64_t>(demand, br.Consumed());
      if (type == 0) {
        const int64_t inPos = std::min<int64_t>(inLen, (demand + 7) / 8);
        if (inPos + 4 > inLen - 1) {
          result = -1;
          break;
        }
        int64_t pos = (br.Consumed() + 7) / 8;
        br.Want(pos + 4);
        const uint32_t len = inData[pos] | (inData[pos + 1] << 8);
        const uint32_t nlen = inData[pos + 2] | (inData[pos + 3] << 8);
        pos += 4;
        if (len != (~nlen & 0xFFFFu)) result = -2;
        if (pos + len - 1 > inLen - 1 || outPos + len - 1 > C) {
          result = -1;
          break;
        }
        if (outPos + len > alloc) rt::Raise(rt::errSubscript);
        br.Want(pos + len);
        CopyStored(o + outPos, inData + pos, len);
        outPos += len;
        if (watch) watch->Written(outPos);
        pos += len;
        br.Restart(pos);
        demand = pos * 8;
      } else if (type == 1 || type == 2) {
        int32_t rc = 0;
        PairsLater pairsLater{};
        bool fewLiterals = false;
        if (type == 1) {
          // the fixed code's literals (8 and 9 bits) and lengths (7 and 8) never share an entry
          fewLiterals = true;
          if (!IsTrue(StaticTablesBuilt)) {
            uint8_t lens[288];
            std::fill(lens, lens + 144, 8);
            std::fill(lens + 144, lens + 256, 9);
            std::fill(lens + 256, lens + 280, 7);
            std::fill(lens + 280, lens + 288, 8);
            PairPlan plan;
            rc = CreateCodes<Alphabet::LitLen>(tabs.staticLit, lens, 287, MaxLitLen, MinLitLen, kLitTableBits, &plan);
            if (rc == 0) {
              JoinPairs(tabs.staticLit, plan);
              uint8_t d[32];
              std::fill(d, d + 32, 5);
              rc = CreateCodes<Alphabet::Dist>(tabs.staticDist, d, 31, MaxDistLen, MinDistLen, kDistTableBits);
              StaticTablesBuilt = True;
            } else {
              rc = -1;
            }
          } else {
            MinLitLen = 7;
            MaxLitLen = 9;
            MinDistLen = 5;
            MaxDistLen = 5;
          }
        } else {
          // Create_Dynamic_Tree
          const uint32_t hlit = br.GetBits(5) + 257;
          const uint32_t hdist = br.GetBits(5) + 1;
          const uint32_t hclen = br.GetBits(4) + 4;
          uint8_t clLens[19] = {};
          for (uint32_t i = 0; i < hclen; ++i) clLens[kCodeLengthOrder[i]] = static_cast<uint8_t>(br.GetBits(3));
          int32_t clMax = 0, clMin = 0;
          rc = CreateCodes<Alphabet::CodeLen>(tabs.codeLen, clLens, 18, clMax, clMin, kCodeLenTableBits);
          if (rc != 0) rc = -1;
          uint8_t lens[320] = {};
          const uint32_t total = hlit + hdist;
          uint32_t i = 0;
          // the bits of the last symbol's read (the reader would take in its longest code first)
          int64_t lastSymbolAt = -1;
          while (rc == 0 && i < total) {
            if (br.left < 14) br.Refill();  // a code and its extra bits: at most 7 + 7
            lastSymbolAt = br.Consumed();
            const uint32_t e = ReadSymbol(tabs.codeLen.entries.data(), kCodeLenTableBits, br);
            if (ie::Kind(e) == ie::kInvalid) rt::Raise(rt::errSubscript);
            br.Drop(ie::Len(e));
            const uint32_t s = ie::Value(e);
            if (s < 16) {
              lens[i++] = static_cast<uint8_t>(s);
              continue;
            }
            uint32_t repeat;
            uint8_t value = 0;
            if (s == 16) {
              if (i == 0) {
                rc = -5;
                break;
              }
              value = lens[i - 1];
              repeat = br.GetBits(2) + 3;
            } else if (s == 17) {
              repeat = br.GetBits(3) + 3;
            } else {
              repeat = br.GetBits(7) + 11;
            }
            if (i + repeat > total) {
              rc = -6;
              break;
            }
            std::fill(lens + i, lens + i + repeat, value);
            i += repeat;
          }
          if (lastSymbolAt >= 0)
            demand = std::max<int64_t>(demand, std::min<int64_t>(lastSymbolAt + clMax, inLen * 8));
          if (rc == 0) {
            rc = CreateCodes<Alphabet::LitLen>(tabs.lit, lens, static_cast<int32_t>(hlit) - 1, MaxLitLen, MinLitLen,
                                               kLitTableBits, &tabs.litPlan);
            if (rc != 0) rc = -1;
            // pairs cost a pass over the table: worth it only for a block that can still be long
            if (rc == 0 && int64_t{C} - outPos >= kPairsWorthBytes) {
              if (lastBlockBytes < 0 || lastBlockBytes >= kLongBlockBytes) {
                JoinPairs(tabs.lit, tabs.litPlan);
                fewLiterals = FewLiteralsFirst(lens, hlit);
              } else
                pairsLater = PairsLater{&tabs.lit, &tabs.litPlan, outPos + kPairsAfterBytes};
            }
          }
          if (rc == 0) {
            const uint8_t* dl = lens + hlit;
            rc = CreateCodes<Alphabet::Dist>(tabs.dist, dl, static_cast<int32_t>(hdist) - 1, MaxDistLen, MinDistLen,
                                             kDistTableBits);
            // A distance code of one code of length 1, or of none, is accepted as zlib does.
            if (rc > 0) {
              int used = 0, longest = 0;
              for (uint32_t k = 0; k < hdist; ++k)
                if (dl[k]) ++used, longest = std::max<int>(longest, dl[k]);
              if (used == 0 || (used == 1 && longest == 1)) rc = 0;
            }
          }
        }
        if (rc != 0) {
          platform::MessageBoxA(0, "Error in tree creation (Static)", rt::LibraryFileName(), platform::MB_OK);
          treeFailed = true;
          return;
        }
        const CodeTable& litT = type == 1 ? tabs.staticLit : tabs.lit;
        const CodeTable& distT = type == 1 ? tabs.staticDist : tabs.dist;
        const uint32_t* lit = litT.entries.data();
        const uint32_t* dist = distT.entries.data();
        const int64_t blockStart = outPos;
        const bool stop = HuffmanBlock(fewLiterals)(br, lit, dist, o, outPos, C, alloc, inLen, MaxLitLen, MaxDistLen, demand,
                                         watch, pairsLater.table ? &pairsLater : nullptr);
        if (stop) break;
        lastBlockBytes = outPos - blockStart;
        if (watch) watch->Written(outPos);
      } else {
        result = -1;
        break;
      }
      if (final) break;
    }
    decoded = true;
  });
  if (treeFailed) return result;

  // 3. the output replaces the input
  watchEnd.Now();
  XP_STEP_R(p, result, {
    if (!decoded) return;
    if (lent) {
      // the watch has the bytes
      output = rt::ByteArray();
      delivered = true;
      return;
    }
    out.vec().resize(static_cast<size_t>(outPos));
    delivered = true;
    output = std::move(out);
  });
  return result;
}

}  // namespace xp
