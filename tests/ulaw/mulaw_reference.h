// Mu-law coding written from the G.711 definitions at 16-bit scale, without the
// codec's tables or shifts: the oracle for the codec's own coding.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

// The G.711 reconstruction value of a code: +-4 x ((2m + 33) x 2^e - 33), with
// exponent e and mantissa m taken from the complemented code.
inline int32_t Decode(uint8_t code) {
  const int u = static_cast<uint8_t>(~code);
  const int e = (u >> 4) & 7;
  const int m = u & 15;
  int power = 1;
  for (int i = 0; i < e; ++i) power *= 2;
  const int32_t magnitude = 4 * ((2 * m + 33) * power - 33);
  return (u & 0x80) ? -magnitude : magnitude;
}

// The G.711 decision rule: the step (e, m) is the highest whose lower decision level
// 4 x ((m + 16) x 2^(e + 1) - 33) the magnitude reaches. Magnitudes above the top
// step stay in it; the all-zero code is replaced by 0x02.
inline uint8_t Encode(int32_t sample) {
  const int64_t magnitude = sample < 0 ? -static_cast<int64_t>(sample) : sample;
  int chosen = 0;  // e << 4 | m
  for (int e = 0; e < 8; ++e) {
    int power = 2;
    for (int i = 0; i < e; ++i) power *= 2;
    for (int m = 0; m < 16; ++m)
      if (magnitude >= 4 * ((m + 16) * power - 33)) chosen = e << 4 | m;
  }
  const int sign = sample < 0 ? 0x80 : 0;
  const uint8_t code = static_cast<uint8_t>(~(sign | chosen));
  return code == 0 ? 0x02 : code;
}

// Widening of 8-bit unsigned linear input, 128 being silence.
inline int32_t Widen8(uint8_t b) { return (static_cast<int32_t>(b) - 128) * 256; }

inline std::vector<uint8_t> EncodeLinear8(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (uint8_t b : in) out.push_back(Encode(Widen8(b)));
  return out;
}

// Whole little-endian samples only; an odd last byte codes nothing.
inline std::vector<uint8_t> EncodeLinear16(const std::vector<uint8_t>& in) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < in.size(); i += 2) out.push_back(Encode(static_cast<int16_t>(in[i] | in[i + 1] << 8)));
  return out;
}

// Little-endian 16-bit samples, two bytes per code.
inline std::vector<uint8_t> DecodeToBytes(const std::vector<uint8_t>& codes) {
  std::vector<uint8_t> out;
  for (uint8_t c : codes) {
    const uint16_t v = static_cast<uint16_t>(Decode(c));
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

// Bytes that vary from one to the next and cover every value.
inline std::vector<uint8_t> PatternBytes(size_t n, uint32_t seed = 1) {
  std::vector<uint8_t> out(n);
  uint32_t x = seed;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<uint8_t>(x >> 24);
  }
  return out;
}

}  // namespace reference
