// SPDX-License-Identifier: MIT
// The decompressor against zlib, and its edge cases.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "xpPicture/errors/Error.h"
#include "xpPicture/platform/os/MessageBox.h"
#include "xpPicture/png/clsPNG.h"
#include "xpPicture/png/inflate_tables.h"

namespace {

using xp::rt::ByteArray;

// Runs a test once with each build of the Huffman loop this processor runs;
// the one chosen at start-up is back in place afterwards.
template <class F>
void ForEachInflateCode(F body) {
  for (xp::InflateCode code : {xp::InflateCode::Generic, xp::InflateCode::Bmi2}) {
    xp::ScopedInflateCode use(code);
    if (!use.Applied()) continue;
    SCOPED_TRACE(code == xp::InflateCode::Bmi2 ? "BMI2 build" : "generic build");
    body();
    if (::testing::Test::HasFatalFailure()) break;
  }
}

#define INFLATE_TEST(Suite, Name)                                              \
  void Suite##_##Name##_Body();                                                \
  TEST(Suite, Name) { ForEachInflateCode([] { Suite##_##Name##_Body(); }); } \
  void Suite##_##Name##_Body()

TEST(InflateCodes, TheBestBuildRunsAndBothCanBeChosen) {
#if defined(__x86_64__)
  const bool bmi2 = __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  const xp::InflateCode best = bmi2 ? xp::InflateCode::Bmi2 : xp::InflateCode::Generic;
  EXPECT_EQ(xp::ActiveInflateCode(), best);
  {
    xp::ScopedInflateCode use(xp::InflateCode::Bmi2);
    EXPECT_EQ(use.Applied(), bmi2);
  }
#endif
  {
    xp::ScopedInflateCode use(xp::InflateCode::Generic);
    EXPECT_TRUE(use.Applied());
    EXPECT_EQ(xp::ActiveInflateCode(), xp::InflateCode::Generic);
  }
#if defined(__x86_64__)
  EXPECT_EQ(xp::ActiveInflateCode(), best);  // back when the scope ends
#endif
}

std::vector<uint8_t> ZlibCompress(const std::vector<uint8_t>& in, int level, int strategy, int windowBits, int memLevel) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, memLevel, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, in.size()) + 64);
  z.next_in = const_cast<uint8_t*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The stream as the decoder's callers hand it over: header dropped, trailer kept.
ByteArray Raw(const std::vector<uint8_t>& zlib) { return ByteArray(zlib.data() + 2, zlib.size() - 2); }

std::vector<uint8_t> Sample(int kind, size_t n, std::mt19937& rng) {
  std::vector<uint8_t> v(n);
  switch (kind) {
    case 0:  // noise
      for (auto& b : v) b = static_cast<uint8_t>(rng());
      break;
    case 1:  // small alphabet, text-like
      for (auto& b : v) b = static_cast<uint8_t>("etaoin shrdlu\n"[rng() % 14]);
      break;
    case 2:  // runs and repeats at every distance
      for (size_t i = 0; i < n; ++i) {
        const size_t d = 1 + rng() % 300;
        v[i] = (i >= d && rng() % 8) ? v[i - d] : static_cast<uint8_t>(rng() % 4);
      }
      break;
    default:  // image-like rows with long-distance repeats
      for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i >= 4096 && rng() % 3 ? v[i - 4096] + (rng() % 3) : rng() % 64);
  }
  return v;
}

INFLATE_TEST(InflateAgainstZlib, EveryLevelStrategyAndWindow) {
  std::mt19937 rng(12345);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  xp::clsPNG png;  // one object: the fixed tables and length bounds carry over, as in real use
  int cases = 0;
  for (int kind = 0; kind < 4; ++kind)
    for (int level = 0; level <= 9; ++level)
      for (int strategy : strategies)
        for (int windowBits : {9, 12, 15}) {
          const size_t n = 1 + rng() % 70000;
          const auto original = Sample(kind, n, rng);
          const auto z = ZlibCompress(original, level, strategy, windowBits, 1 + (level % 9));
          ByteArray data = Raw(z);
          int32_t expected = static_cast<int32_t>(n);
          png.Decompress(data, expected);
          ASSERT_EQ(data.vec(), original) << "kind " << kind << " level " << level << " strategy " << strategy
                                          << " window " << windowBits;
          ++cases;
        }
  EXPECT_GT(cases, 0);
}

// Runs of every short period (pixels repeated across a row) and every length:
// the matches whose source overlaps the bytes they write.
INFLATE_TEST(InflateAgainstZlib, RepeatsOfEveryShortPeriod) {
  std::mt19937 rng(31);
  std::vector<uint8_t> original;
  for (int round = 0; round < 3; ++round)
    for (size_t period = 1; period <= 20; ++period)
      for (size_t length : {size_t{3}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{64}, size_t{200},
                            size_t{258}, size_t{700}}) {
        for (size_t i = 0; i < period; ++i) original.push_back(static_cast<uint8_t>(rng()));
        for (size_t i = 0; i < length; ++i) original.push_back(original[original.size() - period]);
      }
  xp::clsPNG png;
  for (int level : {1, 6, 9}) {
    ByteArray data = Raw(ZlibCompress(original, level, Z_DEFAULT_STRATEGY, 15, 8));
    int32_t expected = static_cast<int32_t>(original.size());
    png.Decompress(data, expected);
    ASSERT_EQ(data.vec(), original) << "level " << level;
  }
}

// A repeat at every distance 1 to 32 that ends the output exactly: the copy
// runs up to the last byte of the room asked for, after short and long prefixes
// (the last bytes of a stream are decoded with the end in sight, the others not).
INFLATE_TEST(InflateAgainstZlib, RepeatsOfEveryDistanceEndTheOutput) {
  std::mt19937 rng(77);
  xp::clsPNG png;
  for (size_t distance = 1; distance <= 32; ++distance)
    for (size_t prefix : {size_t{0}, size_t{40}, size_t{600}})
      for (size_t length : {size_t{3}, size_t{31}, size_t{32}, size_t{33}, size_t{258}, size_t{1000}}) {
        std::vector<uint8_t> original;
        for (size_t i = 0; i < prefix + distance; ++i) original.push_back(static_cast<uint8_t>(rng()));
        for (size_t i = 0; i < length; ++i) original.push_back(original[original.size() - distance]);
        for (int strategy : {Z_DEFAULT_STRATEGY, Z_RLE}) {
          ByteArray data = Raw(ZlibCompress(original, 9, strategy, 15, 9));
          int32_t expected = static_cast<int32_t>(original.size());
          png.Decompress(data, expected);
          ASSERT_EQ(data.vec(), original) << "distance " << distance << " prefix " << prefix << " length " << length
                                          << " strategy " << strategy;
        }
      }
}

// Literals of one- and two-bit codes, so that table entries hold two each:
// every output length, so that such an entry also makes the last two bytes
// and the last one alone.
INFLATE_TEST(InflateAgainstZlib, PairsOfLiteralsUpToTheLastByte) {
  std::mt19937 rng(5);
  xp::clsPNG png;
  for (size_t n = 1; n <= 700; ++n) {
    std::vector<uint8_t> original(n);
    for (auto& b : original) b = "aab"[rng() % 3];
    ByteArray data = Raw(ZlibCompress(original, 6, Z_HUFFMAN_ONLY, 15, 8));
    int32_t expected = static_cast<int32_t>(n);
    png.Decompress(data, expected);
    ASSERT_EQ(data.vec(), original) << "n " << n;
  }
}

INFLATE_TEST(InflateAgainstZlib, FlushedStreamsWithEmptyStoredBlocks) {
  std::mt19937 rng(7);
  const auto original = Sample(2, 50000, rng);
  z_stream z{};
  ASSERT_EQ(deflateInit(&z, 6), Z_OK);
  std::vector<uint8_t> out(200000);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  for (size_t at = 0; at < original.size(); at += 5000) {
    z.next_in = const_cast<uint8_t*>(original.data() + at);
    z.avail_in = 5000;
    ASSERT_EQ(deflate(&z, at % 10000 ? Z_FULL_FLUSH : Z_SYNC_FLUSH), Z_OK);
  }
  ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  xp::clsPNG png;
  ByteArray data = Raw(out);
  int32_t expected = 50000;
  EXPECT_EQ(png.Decompress(data, expected), 0);
  EXPECT_EQ(data.vec(), original);
}

// Stored blocks of every short size and some long ones, each after a block
// that puts its output at another offset in the buffer (every alignment of
// the copy's stores to its loads), into a new and into a kept buffer.
INFLATE_TEST(InflateAgainstZlib, StoredBlocksOfEverySizeAtEveryOffset) {
  std::mt19937 rng(99);
  std::vector<uint32_t> sizes;
  for (uint32_t n = 0; n <= 140; ++n) sizes.push_back(n);
  for (uint32_t n : {191u, 255u, 256u, 257u, 1000u, 4095u, 4097u, 16383u, 65535u}) sizes.push_back(n);
  xp::clsPNG png;
  ByteArray kept;
  for (uint32_t lead = 0; lead < 64; lead += 3)
    for (uint32_t n : sizes) {
      std::vector<uint8_t> stream;
      const auto block = [&](uint32_t len, bool final) {
        stream.push_back(final ? 1 : 0);
        for (uint32_t v : {len, ~len}) {
          stream.push_back(static_cast<uint8_t>(v));
          stream.push_back(static_cast<uint8_t>(v >> 8));
        }
        for (uint32_t k = 0; k < len; ++k) stream.push_back(static_cast<uint8_t>(rng()));
      };
      block(lead, false);
      block(n, true);
      std::vector<uint8_t> want(lead + n + 1);
      z_stream z{};
      ASSERT_EQ(inflateInit2(&z, -15), Z_OK);
      z.next_in = stream.data();
      z.avail_in = static_cast<uInt>(stream.size());
      z.next_out = want.data();
      z.avail_out = static_cast<uInt>(want.size());
      ASSERT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
      want.resize(z.total_out);
      inflateEnd(&z);
      for (int k = 0; k < 4; ++k) stream.push_back(0);  // where the checksum would be
      ByteArray data(stream.data(), stream.size());
      int32_t expected = static_cast<int32_t>(lead + n);
      EXPECT_EQ(png.Decompress(data, expected), 0);
      ASSERT_EQ(data.vec(), want) << "lead " << lead << " size " << n;
      bool delivered = false;
      expected = static_cast<int32_t>(lead + n);
      EXPECT_EQ(png.DecompressInto(stream.data(), stream.size(), kept, delivered, expected), 0);
      ASSERT_TRUE(delivered);
      ASSERT_EQ(kept.vec(), want) << "kept buffer, lead " << lead << " size " << n;
    }
}

// Streams whose blocks change size: runs of small blocks (a few symbols to
// a few kilobytes, as a small memLevel or frequent flushes make them) before
// and after long ones, so that every block's tables are built afresh after
// blocks of every other size; each stream also with a watch on its output.
INFLATE_TEST(InflateAgainstZlib, BlocksOfEverySizeInOneStream) {
  struct Watch final : xp::clsPNG::InflateWatch {
    int64_t size = -1, last = 0, ends = 0;
    void Begin(uint8_t*, int64_t s) noexcept override { size = s; }
    void Written(int64_t bytes) noexcept override { last = bytes; }
    void End(int64_t bytes) noexcept override { last = bytes, ++ends; }
  };
  std::mt19937 rng(2024);
  xp::clsPNG png;
  for (int kind = 0; kind < 4; ++kind)
    for (int memLevel : {1, 2, 8}) {
      const auto original = Sample(kind, 700000, rng);
      z_stream z{};
      ASSERT_EQ(deflateInit2(&z, 1 + kind * 2, Z_DEFLATED, 15, memLevel, Z_DEFAULT_STRATEGY), Z_OK);
      std::vector<uint8_t> out(deflateBound(&z, original.size()) + 65536);
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      for (size_t at = 0; at < original.size();) {
        // stretches of small, middling and long blocks
        const size_t pieces[] = {40, 300, 2500, 9000, 60000};
        const size_t n = std::min(original.size() - at, pieces[(at / 90000) % 5] + rng() % 64);
        z.next_in = const_cast<uint8_t*>(original.data() + at);
        z.avail_in = static_cast<uInt>(n);
        at += n;
        ASSERT_EQ(deflate(&z, at < original.size() ? Z_BLOCK : Z_FINISH), at < original.size() ? Z_OK : Z_STREAM_END);
      }
      out.resize(z.total_out);
      deflateEnd(&z);
      for (bool watched : {false, true}) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " memLevel " << memLevel << " watched " << watched);
        Watch watch;
        ByteArray result;
        bool delivered = false;
        int32_t expected = static_cast<int32_t>(original.size());
        EXPECT_EQ(png.DecompressInto(out.data() + 2, out.size() - 2, result, delivered, expected,
                                     watched ? &watch : nullptr),
                  0);
        ASSERT_TRUE(delivered);
        ASSERT_TRUE(result.vec() == original) << "not the original bytes";
        if (watched) {
          EXPECT_EQ(watch.ends, 1);
          EXPECT_EQ(watch.last, static_cast<int64_t>(original.size()));
        }
      }
    }
}

// Bits in the order deflate packs them.
struct BitWriter {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int n = 0;
  void Bits(uint32_t v, int count) {
    for (int i = 0; i < count; ++i) {
      acc |= ((v >> i) & 1u) << n;
      if (++n == 8) out.push_back(static_cast<uint8_t>(acc)), acc = 0, n = 0;
    }
  }
  void Code(uint32_t code, int len) {  // Huffman codes go most significant bit first
    for (int i = len - 1; i >= 0; --i) Bits((code >> i) & 1u, 1);
  }
  std::vector<uint8_t> Done() {
    if (n) out.push_back(static_cast<uint8_t>(acc));
    for (int i = 0; i < 4; ++i) out.push_back(0);  // a trailer, never read
    return out;
  }
};

std::vector<uint32_t> Canonical(const std::vector<int>& lens) {
  int count[16] = {};
  for (int l : lens) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {}, code = 0;
  for (int b = 1; b < 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
  std::vector<uint32_t> codes(lens.size());
  for (size_t i = 0; i < lens.size(); ++i)
    if (lens[i]) codes[i] = next[lens[i]]++;
  return codes;
}

// A dynamic block header whose code-length code gives lengths 0 to 15 four bits each.
void DynamicHeader(BitWriter& w, bool final, const std::vector<int>& lit, const std::vector<int>& dist) {
  w.Bits(final, 1);
  w.Bits(2, 2);
  w.Bits(static_cast<uint32_t>(lit.size() - 257), 5);
  w.Bits(static_cast<uint32_t>(dist.size() - 1), 5);
  w.Bits(15, 4);
  const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (int s : order) w.Bits(s < 16 ? 4 : 0, 3);
  for (int l : lit) w.Code(static_cast<uint32_t>(l), 4);
  for (int l : dist) w.Code(static_cast<uint32_t>(l), 4);
}

struct Result {
  std::vector<uint8_t> data;
  int32_t rc;
  std::vector<std::string> boxes;
};

Result Inflate(const std::vector<uint8_t>& raw, int32_t expected, xp::clsPNG* png = nullptr) {
  xp::platform::MessageBoxCapture capture;
  xp::clsPNG local;
  if (!png) png = &local;
  ByteArray data(raw.data(), raw.size());
  Result r;
  r.rc = png->Decompress(data, expected);
  r.data = data.vec();
  for (const auto& b : capture.Boxes()) r.boxes.push_back(b.text);
  return r;
}

std::vector<uint8_t> Bytes(const char* s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

INFLATE_TEST(Inflate, StoredBlock) {
  const Result r = Inflate({0x01, 0x03, 0x00, 0xFC, 0xFF, 0x61, 0x62, 0x63, 1, 2, 3, 4}, 3);
  EXPECT_EQ(r.data, Bytes("abc"));
  EXPECT_EQ(r.rc, 0);
}

INFLATE_TEST(Inflate, StoredBlockWithWrongComplementIsCopiedAnyway) {
  const Result r = Inflate({0x01, 0x03, 0x00, 0x00, 0x00, 0x61, 0x62, 0x63, 1, 2, 3, 4}, 3);
  EXPECT_EQ(r.data, Bytes("abc"));
  EXPECT_EQ(r.rc, -2);
}

INFLATE_TEST(Inflate, StoredBlockTooCloseToTheEndOfTheInput) {
  const Result r = Inflate({0x01, 0x00, 0x00, 0xFF}, 3);
  EXPECT_TRUE(r.data.empty());
  EXPECT_EQ(r.rc, -1);
}

INFLATE_TEST(Inflate, FixedBlockWithOnlyEndOfBlock) {
  const Result r = Inflate({0x03, 0x00, 0, 0, 0, 0}, 10);
  EXPECT_TRUE(r.data.empty());
  EXPECT_TRUE(r.boxes.empty());
}

INFLATE_TEST(Inflate, FixedTablesAreBuiltOnceAndReused) {
  xp::clsPNG png;
  EXPECT_EQ(png.StaticTablesBuilt, xp::False);
  const auto z = ZlibCompress(Bytes("hello hello hello"), 9, Z_FIXED, 15, 8);
  EXPECT_EQ(Inflate(Raw(z).vec(), 17, &png).data, Bytes("hello hello hello"));
  EXPECT_EQ(png.StaticTablesBuilt, xp::True);
  EXPECT_EQ(Inflate(Raw(z).vec(), 17, &png).data, Bytes("hello hello hello"));
}

INFLATE_TEST(Inflate, DistanceOneLength258RepeatsThePreviousByte) {
  // fixed block: literal 'x', length 258 (code 285), distance 1 (code 0), end of block
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(1, 2);
  w.Code(0x30 + 'x', 8);
  w.Code(0xC5, 8);  // 285: codes 280-287 are 11000000 + (sym - 280)
  w.Code(0, 5);
  w.Code(0, 7);
  const Result r = Inflate(w.Done(), 259);
  EXPECT_EQ(r.data, std::vector<uint8_t>(259, 'x'));
}

// Codes 286 and 287 are lengths of 0: their distance is read (even one far
// past the output) and nothing is copied. Short codes, so that a literal and
// the length after it share a table entry where the output is long enough
// for such entries to be built, in rounds that end in the fast loop and
// after it.
INFLATE_TEST(Inflate, LengthsOfZeroReadTheirDistanceAndCopyNothing) {
  std::vector<int> lit(288, 0);
  lit['a'] = 2;
  lit['b'] = lit['c'] = lit[256] = lit[257] = lit[286] = lit[287] = 3;
  const std::vector<int> dist = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  const auto litCode = Canonical(lit), distCode = Canonical(dist);
  for (int rounds : {1, 2, 3, 50, 3000, 3001, 3002}) {
    BitWriter w;
    DynamicHeader(w, true, lit, dist);
    std::vector<uint8_t> expected;
    for (int k = 0; k < rounds; ++k) {
      w.Code(litCode['a'], 2);
      w.Code(litCode[286], 3);  // length 0, distance 32768
      w.Code(distCode[29], 1);
      w.Bits(0x1FFF, 13);
      w.Code(litCode['b'], 3);
      w.Code(litCode[257], 3);  // length 3, distance 1
      w.Code(distCode[0], 1);
      w.Code(litCode['c'], 3);
      w.Code(litCode[287], 3);  // length 0, distance 1
      w.Code(distCode[0], 1);
      for (char c : std::string("abbbbc")) expected.push_back(static_cast<uint8_t>(c));
    }
    w.Code(litCode[256], 3);
    const Result r = Inflate(w.Done(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(r.rc, 0) << rounds;
    EXPECT_EQ(r.data, expected) << rounds;
    EXPECT_TRUE(r.boxes.empty()) << rounds;
  }
}

INFLATE_TEST(Inflate, ExpectedSizeZeroGivesRoomForAHundredBytes) {
  // a match that runs past the capacity ends decoding with exactly 100 bytes
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(1, 2);
  w.Code(0x30 + 'x', 8);
  w.Code(0xC5, 8);
  w.Code(0, 5);
  w.Code(0, 7);
  Result r = Inflate(w.Done(), 0);
  EXPECT_EQ(r.data, std::vector<uint8_t>(100, 'x'));
  // literals past the capacity are error 9: reported, and the input stays
  std::mt19937 rng(1);
  const auto noise = Sample(1, 300, rng);
  const auto z = ZlibCompress(noise, 6, Z_HUFFMAN_ONLY, 15, 8);
  r = Inflate(Raw(z).vec(), 0);
  EXPECT_EQ(r.data, Raw(z).vec());
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_NE(r.boxes[0].find("Decompress"), std::string::npos);
}

TEST(Inflate, AHugeStreamStopsAtTheSizeTheHeaderImplies) {
  // A fixed block: one literal, then matches of 258 bytes at distance 1, 13
  // bits each, enough for 4 GiB. Under the rows of an 8192 x 8192 grey image
  // the output ends at their size and its margin.
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(1, 2);
  w.Code(0x30, 8);
  for (int i = 0; i < 16; ++i) w.Code(0xC5, 8), w.Code(0, 5);
  const std::vector<uint8_t> head = w.out;
  // from byte 2 on, the matches repeat every 13 bytes (8 matches)
  for (size_t j = 2; j + 13 < head.size(); ++j) ASSERT_EQ(head[j], head[j + 13]);
  const size_t matches = (size_t{4} << 30) / 258 + 1;
  std::vector<uint8_t> stream(head.begin(), head.begin() + 2);
  stream.reserve(matches * 13 / 8 + 32);
  while (stream.size() < matches * 13 / 8) stream.insert(stream.end(), head.begin() + 2, head.begin() + 15);
  xp::clsPNG png;
  int32_t expected = 8193 * 8192;
  ByteArray out;
  bool delivered = false;
  png.DecompressInto(stream.data(), stream.size(), out, delivered, expected);
  ASSERT_TRUE(delivered);
  EXPECT_EQ(out.size(), size_t{8193} * 8192 + 100);
}

INFLATE_TEST(Inflate, BlockTypeThreeEndsDecoding) {
  // a stored block "ab", then a block of type 3
  const Result r = Inflate({0x00, 0x02, 0x00, 0xFD, 0xFF, 'a', 'b', 0x07, 0, 0, 0, 0}, 2);
  EXPECT_EQ(r.data, Bytes("ab"));
  EXPECT_EQ(r.rc, -1);
}

INFLATE_TEST(Inflate, TruncatedStreamIsError9AndKeepsTheInput) {
  std::mt19937 rng(3);
  const auto z = ZlibCompress(Sample(1, 5000, rng), 9, Z_DEFAULT_STRATEGY, 15, 8);
  std::vector<uint8_t> cut(z.begin() + 2, z.begin() + 2 + (z.size() - 2) / 2);
  const Result r = Inflate(cut, 5000);
  EXPECT_EQ(r.data, cut);
  EXPECT_EQ(r.boxes.size(), 1u);
}

// A stream cut at every byte, so also inside every refill of the bit reader:
// the two builds of the loop agree on each.
TEST(Inflate, StreamsCutAtEveryByteDecodeAlikeInBothBuilds) {
  std::mt19937 rng(11);
  const auto original = Sample(3, 6000, rng);
  const auto z = ZlibCompress(original, 6, Z_DEFAULT_STRATEGY, 15, 8);
  for (size_t k = 0; k + 2 <= z.size(); ++k) {
    const std::vector<uint8_t> cut(z.begin() + 2, z.begin() + 2 + static_cast<std::ptrdiff_t>(k));
    std::vector<Result> results;
    for (xp::InflateCode code : {xp::InflateCode::Generic, xp::InflateCode::Bmi2})
      if (xp::ScopedInflateCode use(code); use.Applied()) results.push_back(Inflate(cut, 6000));
    const Result& r = results[0];
    // short of the whole deflate data it is error 9 with the input kept; past
    // it (into the trailer, never read) the original
    if (r.boxes.empty())
      ASSERT_EQ(r.data, original) << "cut " << k;
    else
      ASSERT_EQ(r.data, cut) << "cut " << k;
    for (const Result& other : results) {
      ASSERT_EQ(other.data, r.data) << "cut " << k;
      ASSERT_EQ(other.rc, r.rc) << "cut " << k;
      ASSERT_EQ(other.boxes, r.boxes) << "cut " << k;
    }
  }
}

// litlen code of four 2-bit codes: 'a', 'b', end of block, length 3
std::vector<int> FourSymbols() {
  std::vector<int> lit(258, 0);
  lit['a'] = lit['b'] = lit[256] = lit[257] = 2;
  return lit;
}

struct TreeCase {
  const char* what;
  std::vector<int> lit, dist;
  bool useMatch;
  uint32_t distCode;
  const char* output;  // nullptr: the tree box, "input": error 9 and the input kept
};

INFLATE_TEST(Inflate, DistanceCodesAsZlibAcceptsThem) {
  std::vector<int> over(3, 1);
  std::vector<int> litIncomplete(257, 0);
  litIncomplete['a'] = 1;
  litIncomplete[256] = 2;
  const TreeCase cases[] = {
      {"one distance code of length 1", FourSymbols(), {1}, true, 0, "abbbb"},
      {"no distance code, no match", FourSymbols(), {0}, false, 0, "ab"},
      {"no distance code, but a match", FourSymbols(), {0}, true, 0, "input"},
      {"the unused code of a single distance code", FourSymbols(), {1}, true, 1, "input"},
      {"one distance code of length 2", FourSymbols(), {2}, false, 0, nullptr},
      {"over-subscribed distance code", FourSymbols(), over, false, 0, nullptr},
      {"incomplete literal/length code", litIncomplete, {1, 1}, false, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BitWriter w;
    DynamicHeader(w, true, c.lit, c.dist);
    const auto lc = Canonical(c.lit);
    auto sym = [&](int s) { w.Code(lc[s], c.lit[s]); };
    sym('a');
    if (c.lit['b']) sym('b');
    if (c.useMatch) {
      sym(257);
      w.Code(c.distCode, 1);
    }
    sym(256);
    const auto raw = w.Done();
    const Result r = Inflate(raw, 5);
    if (!c.output) {
      EXPECT_EQ(r.data, raw);
      ASSERT_EQ(r.boxes.size(), 1u);
      EXPECT_EQ(r.boxes[0], "Error in tree creation (Static)");
    } else if (std::string(c.output) == "input") {
      EXPECT_EQ(r.data, raw);
      EXPECT_EQ(r.boxes.size(), 1u);
    } else {
      EXPECT_EQ(r.data, Bytes(c.output));
      EXPECT_TRUE(r.boxes.empty());
    }
  }
}

INFLATE_TEST(Inflate, TreeBoxIsShownEvenWhenSilent) {
  auto error = xp::Error::App();
  error->SetSilentError(xp::True);
  std::vector<int> over(3, 1);
  BitWriter w;
  DynamicHeader(w, true, FourSymbols(), over);
  const Result r = Inflate(w.Done(), 5);
  error->SetSilentError(xp::False);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Error in tree creation (Static)");
}

INFLATE_TEST(Inflate, RepeatOfThePreviousLengthFirstIsATreeError) {
  BitWriter w;
  w.Bits(1, 1);
  w.Bits(2, 2);
  w.Bits(1, 5);
  w.Bits(0, 5);
  w.Bits(15, 4);
  // code-length code: 16 and 0-14 of length 4 (complete: 16 symbols)
  const int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (int s : order) w.Bits((s == 16 || s < 15) ? 4 : 0, 3);
  // symbol 16 is the first of the code (canonical order: 0..14 get 0000.., 16 gets 1111)
  w.Code(15, 4);
  w.Bits(0, 2);
  const auto raw = w.Done();
  const Result r = Inflate(raw, 5);
  EXPECT_EQ(r.data, raw);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_EQ(r.boxes[0], "Error in tree creation (Static)");
}

}  // namespace

namespace {

INFLATE_TEST(Inflate, TablesOfAnEarlierStreamLeaveNoTrace) {
  // the same decoder first fills its distance table from a full code of two
  // codes, then meets a single distance code whose unused code a match takes
  xp::clsPNG png;
  const auto lit = FourSymbols();
  const auto lc = Canonical(lit);
  auto stream = [&](const std::vector<int>& dist, uint32_t distCode) {
    BitWriter w;
    DynamicHeader(w, true, lit, dist);
    for (int s : {int('a'), int('b'), 257}) w.Code(lc[s], lit[s]);
    w.Code(distCode, 1);
    w.Code(lc[256], lit[256]);
    return w.Done();
  };
  Result r = Inflate(stream({1, 1}, 1), 5, &png);
  EXPECT_EQ(r.data, Bytes("ababa"));
  r = Inflate(stream({1}, 0), 5, &png);
  EXPECT_EQ(r.data, Bytes("abbbb"));
  const auto raw = stream({1}, 1);
  r = Inflate(raw, 5, &png);
  EXPECT_EQ(r.data, raw);
  EXPECT_EQ(r.boxes.size(), 1u);
}

}  // namespace

namespace {

// One output buffer for a run of streams: each result is the stream's own
// (whatever the buffer held before), a buffer too small is replaced, and a
// failing stream leaves it empty.
INFLATE_TEST(Inflate, OneOutputBufferForManyStreams) {
  std::mt19937 rng(11);
  struct Case {
    int kind;
    size_t size;
    bool fails;
  } cases[] = {{2, 300000, false}, {0, 200000, false}, {1, 250000, false}, {2, 600000, false},
               {0, 1000, false},   {1, 400000, true},  {2, 100000, false}};
  ByteArray out;
  xp::platform::MessageBoxCapture boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " size " << c.size);
    const std::vector<uint8_t> raw = Sample(c.kind, c.size, rng);
    std::vector<uint8_t> z = ZlibCompress(raw, 6, Z_DEFAULT_STRATEGY, 15, 8);
    if (c.fails) z.resize(z.size() / 2);  // cut off: the bits run out
    xp::clsPNG png;
    int32_t expected = static_cast<int32_t>(raw.size());
    bool delivered = false;
    png.DecompressInto(z.data() + 2, z.size() - 2, out, delivered, expected);
    if (c.fails) {
      EXPECT_FALSE(delivered);
      EXPECT_TRUE(out.empty());
      continue;
    }
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(out.vec() == raw) << "not the stream's bytes";
  }
}

}  // namespace
