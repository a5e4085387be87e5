/*
 * Converts between linear samples and A-law bytes through two lookup tables, one indexed by all
 * 65536 sample values and one by the 256 codes. The arithmetic runs only while the tables are
 * built, on first use; after that the single-sample and block functions just index them.
 */
#include "minihost/codecs/alaw_coding.h"

#include <array>

namespace minihost {

namespace {

constexpr uint8_t kEvenBitInversion = 0x55;
constexpr uint8_t kPositive = 0x80;
constexpr int32_t kMaxMagnitude13 = 4095;  // the largest 13-bit magnitude, the top of segment 7

// Segment of a 13-bit magnitude v from v >> 5: the number of significant bits.
constexpr std::array<uint8_t, 128> MakeSegmentTable() {
  std::array<uint8_t, 128> t{};
  // Entry 0 keeps its initial 0, since zero has no significant bits; 3 gives 2 and 127 gives 7.
  for (int i = 1; i < 128; ++i) {
    int bits = 0;
    for (int v = i; v != 0; v >>= 1) ++bits;
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(bits);
  }
  return t;
}
constexpr std::array<uint8_t, 128> kSegmentOf = MakeSegmentTable();

// For 1000, v is 125, v >> 5 is 3 and the segment is 2; the step is 31 & 15 = 15, so 0xAF is
// inverted to 0xFA. That code decodes to 1008.
uint8_t EncodeMagnitude(int32_t magnitude, uint8_t sign) {
  int32_t v = magnitude >> 3;  // the standard's 13-bit scale
  // Needed for -32768 alone: its magnitude gives 4096, and 4096 >> 5 would index one past the
  // segment table.
  if (v > kMaxMagnitude13) v = kMaxMagnitude13;
  const int segment = kSegmentOf[static_cast<size_t>(v >> 5)];
  // Segments 0 and 1 share a step size, hence the same shift. From segment 1 up, the mask drops
  // the leading bit, which the segment already implies.
  const int step = (v >> (segment == 0 ? 1 : segment)) & 0x0F;
  return static_cast<uint8_t>((sign | (segment << 4) | step) ^ kEvenBitInversion);
}

struct Tables {
  uint8_t encode[65536];  // by the 16-bit sample's bits
  int16_t decode[256];
  Tables() {
    for (int32_t s = -32768; s < 32768; ++s)
      encode[static_cast<uint16_t>(s)] = s >= 0 ? EncodeMagnitude(s, kPositive) : EncodeMagnitude(-s, 0);
    for (int c = 0; c < 256; ++c) {
      const int u = c ^ kEvenBitInversion;
      const int segment = (u >> 4) & 7;
      const int step = u & 0x0F;
      // 0x108 is the segment base 256 plus half a step of 16. The largest result, 504 << 6 =
      // 32256, fits in 16 bits.
      const int magnitude = segment == 0 ? (step << 4) + 8 : ((step << 4) + 0x108) << (segment - 1);
      decode[c] = static_cast<int16_t>((u & kPositive) != 0 ? magnitude : -magnitude);
    }
  }
};

const Tables& GetTables() {
  // A function-local static is built once, even when threads race to the first call.
  static const Tables tables;
  return tables;
}

}  // namespace

// Only the low 16 bits count, so a sample out of range wraps instead of clipping: 70000 codes as
// 4464.
uint8_t AlawEncode(int32_t sample) { return GetTables().encode[static_cast<uint16_t>(sample)]; }

int16_t AlawDecode(uint8_t code) { return GetTables().decode[code]; }

void AlawEncodeLittle16(const uint8_t* in, size_t samples, uint8_t* out) {
  const uint8_t* table = GetTables().encode;
  for (size_t i = 0; i < samples; ++i) out[i] = table[in[2 * i] | (in[2 * i + 1] << 8)];
}

void AlawEncodeUnsigned8(const uint8_t* in, size_t samples, uint8_t* out) {
  const uint8_t* table = GetTables().encode;
  // Widened as (b - 128) << 8, whose low byte is 0: its 16 bits are (b ^ 0x80) << 8.
  for (size_t i = 0; i < samples; ++i) out[i] = table[static_cast<uint16_t>((in[i] ^ 0x80) << 8)];
}

// out needs 2 * count bytes and must not overlap in, because writing runs ahead of reading.
void AlawDecodeToLittle16(const uint8_t* in, size_t count, uint8_t* out) {
  const int16_t* table = GetTables().decode;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t v = static_cast<uint16_t>(table[in[i]]);
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

}  // namespace minihost
