// The Sun AU file header: six 32-bit big-endian words, then an optional annotation,
// then the sound data.
#pragma once

#include <cstdint>

inline constexpr uint32_t kAuMagic = 0x2E736E64;  // ".snd"
inline constexpr int32_t kAuHeaderSize = 24;
inline constexpr int32_t kAuHeaderWords = 6;

// The encodings this plug-in reads and writes as linear PCM. Every other one is coded
// sound, read and written through the compressor registered for its number in the AU
// family, which the module asks the host for: the module names none of them.
inline constexpr int32_t kAuEncodingLinear8 = 2;
inline constexpr int32_t kAuEncodingLinear16 = 3;
// Coded encodings the tests and fuzz programs write files of (mu-law, A-law).
inline constexpr int32_t kAuEncodingMulaw8 = 1;
inline constexpr int32_t kAuEncodingAlaw8 = 27;

inline uint32_t LoadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreBigEndian32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The name under which the AU class registers its media format, and by which the host
// looks up the format code of AU byte streams.
inline constexpr char kAuMediaFormatName[] = "kQelCfFormat_AU";
