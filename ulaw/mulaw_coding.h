// Single-sample mu-law coding between 16-bit linear samples and 8-bit codes.
//
// A code byte is the complement of sign | exponent << 4 | mantissa: sign 0x80 for a
// negative sample, exponent (segment) 0-7, mantissa 0-15. Both directions are
// table driven with no search over the segments; the filters' slot 10 calls these.
#pragma once

#include <cstdint>

// Entry i: the number of significant bits of i (0 for 0, 7 for 64-127).
extern const int16_t kExponentTable[128];
// Entry e: the magnitude at the bottom of segment e, 132 x (2^e - 1).
extern const int16_t kSegmentBias[8];

// The code byte of a linear sample in the 16-bit range (widened to 32 bits), in the
// low 8 bits of the result. Magnitudes above 32635 code like 32635, and the all-zero
// byte is never produced: it becomes 0x02.
inline int32_t EncodeSample(int32_t sample, const int16_t* exponentTable) {
  const int32_t sign = sample < 0 ? 0x80 : 0;
  // Unsigned, so that no input at all can overflow; for -32768 this is 32768.
  const uint32_t magnitude = sample < 0 ? 0u - static_cast<uint32_t>(sample) : static_cast<uint32_t>(sample);
  constexpr uint32_t kBias = 132;
  constexpr uint32_t kBiasedLimit = 32767;
  const int32_t biased = static_cast<int32_t>(magnitude > kBiasedLimit - kBias ? kBiasedLimit : magnitude + kBias);
  const int32_t exponent = exponentTable[(biased >> 8) & 0x7F];
  const int32_t mantissa = (biased >> (exponent + 3)) & 0x0F;
  const int32_t code = ~(sign | exponent << 4 | mantissa) & 0xFF;
  return code == 0 ? 0x02 : code;
}

// The linear sample of the code byte in the low 8 bits of code (the upper bits are
// ignored), as a 32-bit value in the 16-bit range.
inline int32_t DecodeSample(int32_t code, const int16_t* biasTable) {
  const uint32_t u = ~static_cast<uint32_t>(code) & 0xFF;
  const uint32_t exponent = (u >> 4) & 7;
  const uint32_t mantissa = u & 0x0F;
  const int32_t magnitude = static_cast<int32_t>(mantissa << (exponent + 3)) + biasTable[exponent];
  return (u & 0x80) ? -magnitude : magnitude;
}
