// Single-sample mu-law coding between 16-bit linear samples and 8-bit codes.
//
// A code byte is the complement of sign | exponent << 4 | mantissa: sign 0x80 for a
// negative sample, exponent (segment) 0-7, mantissa 0-15. EncodeSample and
// DecodeSample are the filters' slot 10; they take their table as an argument.
//
// Each coding exists in forms that agree for every input (the tests check all of
// them):
// - the table form, which reads the table it is given and shifts by the exponent;
// - the lane form, for the standard tables only, which uses constant shifts, masks
//   and compares and no table at all, so that a loop over many samples compiles to
//   vector code (the filters' inner loops);
// - for encoding with the standard table, the code form: one read of kEncodeCodes,
//   the code byte of every 16-bit sample, made from the lane form when compiled.
// EncodeSample and DecodeSample take the fastest form for the target when they are
// handed the standard table; inlined into a loop that always passes it, the choice
// costs nothing.
#pragma once

#include <cstdint>

// Entry i: the number of significant bits of i (0 for 0, 7 for 64-127).
extern const int16_t kExponentTable[128];
// Entry e: the magnitude at the bottom of segment e, 132 x (2^e - 1).
extern const int16_t kSegmentBias[8];

namespace mulaw_detail {

constexpr uint32_t kBias = 132;
constexpr uint32_t kClipMagnitude = 32635;                 // larger magnitudes code like this one
constexpr uint32_t kBiasedLimit = kClipMagnitude + kBias;  // 32767

// All ones when b holds, else 0, at 16 bits: the select of the lane forms.
constexpr uint16_t Mask16(bool b) { return static_cast<uint16_t>(0u - static_cast<uint16_t>(b)); }

// Where encoding reads kEncodeCodes instead of running the lane form. On x86 with
// SSE2, the presets' baseline (x86-64, and the 32-bit builds' -msse2), the lane form
// needs 32-bit lanes for its compares and runs at 0.6 to 0.8 ns a sample, while the
// code table's loop, one load a sample, runs at 0.38 (1.1 cycles), on 64-bit and
// 32-bit code alike; the code table is the faster there. Targets with wider or
// other vector units keep the lane form.
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
constexpr bool kEncodeByCodeTable = true;
#else
constexpr bool kEncodeByCodeTable = false;
#endif

}  // namespace mulaw_detail

// Table form of encoding. Magnitudes above 32635 code like 32635, and the all-zero
// byte is never produced: it becomes 0x02. Any 32-bit sample is safe.
inline int32_t EncodeSampleTable(int32_t sample, const int16_t* exponentTable) {
  using namespace mulaw_detail;
  const int32_t sign = sample < 0 ? 0x80 : 0;
  // Unsigned, so that no input at all can overflow; for -32768 this is 32768.
  const uint32_t magnitude = sample < 0 ? 0u - static_cast<uint32_t>(sample) : static_cast<uint32_t>(sample);
  const int32_t biased = static_cast<int32_t>(magnitude > kClipMagnitude ? kBiasedLimit : magnitude + kBias);
  const int32_t exponent = exponentTable[(biased >> 8) & 0x7F];
  const int32_t mantissa = (biased >> (exponent + 3)) & 0x0F;
  const int32_t code = ~(sign | exponent << 4 | mantissa) & 0xFF;
  return code == 0 ? 0x02 : code;
}

// Lane form of encoding with kExponentTable. The biased magnitude, shifted down by
// 3, lies in 16..4095; halving the range three times (by 16, 4, 2) finds the
// exponent bit by bit and leaves the mantissa in the low 4 bits.
constexpr uint8_t EncodeSampleLanes(int16_t sample) {
  using namespace mulaw_detail;
  const uint16_t negative = Mask16(sample < 0);
  const uint16_t raw = static_cast<uint16_t>(sample);
  const uint16_t magnitude = static_cast<uint16_t>((raw ^ negative) - negative);  // 32768 for -32768
  uint16_t v = static_cast<uint16_t>((magnitude > kClipMagnitude ? kBiasedLimit : magnitude + kBias) >> 3);
  uint16_t exponent = 0;
  uint16_t m = Mask16(v >= 256);
  v = static_cast<uint16_t>((v & ~m) | ((v >> 4) & m));
  exponent = static_cast<uint16_t>(exponent | (m & 4));
  m = Mask16(v >= 64);
  v = static_cast<uint16_t>((v & ~m) | ((v >> 2) & m));
  exponent = static_cast<uint16_t>(exponent | (m & 2));
  m = Mask16(v >= 32);
  v = static_cast<uint16_t>((v & ~m) | ((v >> 1) & m));
  exponent = static_cast<uint16_t>(exponent | (m & 1));
  const uint16_t code = static_cast<uint16_t>(~((negative & 0x80) | exponent << 4 | (v & 0x0F)) & 0xFF);
  return static_cast<uint8_t>(code | (Mask16(code == 0) & 0x02));
}

// The code form: entry (uint16_t)s holds the code byte of the 16-bit sample s, the
// lane form's, for all 65536 samples. 64 KiB, made by the compiler; a sound touches
// only the parts of it its amplitudes reach.
struct MulawEncodeCodes {
  uint8_t code[65536];
};
extern const MulawEncodeCodes kEncodeCodes;

inline uint8_t EncodeSampleCodes(int16_t sample) { return kEncodeCodes.code[static_cast<uint16_t>(sample)]; }

// The code byte of a linear sample in the 16-bit range (widened to 32 bits), in the
// low 8 bits of the result.
inline int32_t EncodeSample(int32_t sample, const int16_t* exponentTable) {
  if (exponentTable == kExponentTable && sample >= -32768 && sample <= 32767) {
    const auto narrow = static_cast<int16_t>(sample);
    return mulaw_detail::kEncodeByCodeTable ? EncodeSampleCodes(narrow) : EncodeSampleLanes(narrow);
  }
  return EncodeSampleTable(sample, exponentTable);
}

// Table form of decoding: the mantissa shifted into its segment plus the segment's bias.
inline int32_t DecodeSampleTable(int32_t code, const int16_t* biasTable) {
  const uint32_t u = ~static_cast<uint32_t>(code) & 0xFF;
  const uint32_t exponent = (u >> 4) & 7;
  const uint32_t mantissa = u & 0x0F;
  const int32_t magnitude = static_cast<int32_t>(mantissa << (exponent + 3)) + biasTable[exponent];
  return (u & 0x80) ? -magnitude : magnitude;
}

// Lane form of decoding with kSegmentBias. The magnitude is (8 x mantissa + 132)
// shifted up by the exponent, less 132; the shift is made of the exponent's three
// bits one at a time (by 1, 2, 4).
inline int16_t DecodeSampleLanes(uint8_t code) {
  using namespace mulaw_detail;
  const uint16_t u = static_cast<uint16_t>(code ^ 0xFF);
  uint16_t t = static_cast<uint16_t>(((u & 0x0F) << 3) + kBias);
  uint16_t m = Mask16((u & 0x10) != 0);
  t = static_cast<uint16_t>(t + (t & m));
  m = Mask16((u & 0x20) != 0);
  t = static_cast<uint16_t>(t ^ ((t ^ (t << 2)) & m));
  m = Mask16((u & 0x40) != 0);
  t = static_cast<uint16_t>(t ^ ((t ^ (t << 4)) & m));
  const uint16_t magnitude = static_cast<uint16_t>(t - kBias);
  const uint16_t negative = Mask16((u & 0x80) != 0);
  return static_cast<int16_t>((magnitude ^ negative) - negative);
}

// The linear sample of the code byte in the low 8 bits of code (the upper bits are
// ignored), as a 32-bit value in the 16-bit range.
inline int32_t DecodeSample(int32_t code, const int16_t* biasTable) {
  if (biasTable == kSegmentBias) return DecodeSampleLanes(static_cast<uint8_t>(code));
  return DecodeSampleTable(code, biasTable);
}
