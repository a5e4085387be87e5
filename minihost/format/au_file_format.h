// The Sun AU file as the host knows it: the six big-endian words of its header, and
// one table of the encodings its fourth word numbers, each a row with its name, its
// sample width, its kind of sample and what codes it in this host. Adding an encoding
// is adding its row. The command line, the host's codecs and the tests' oracles read
// AU files through this header; the module's own reading of the header is its own, so
// that a fault there is not hidden by the host making the same one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_ids.h"
#include "minihost/host_classes.h"

namespace minihost {

inline constexpr uint32_t kAuFileMagic = 0x2E736E64;  // ".snd"
inline constexpr size_t kAuHeaderBytes = 24;
// A data size word with all bits set: the data runs to the end of the file.
inline constexpr uint32_t kAuUnknownDataSize = 0xFFFFFFFFu;

// The header's words, unsigned as the file holds them.
struct AuHeaderWords {
  uint32_t magic = 0;
  uint32_t dataOffset = 0;
  uint32_t dataSize = 0;
  uint32_t encoding = 0;
  uint32_t sampleRate = 0;
  uint32_t channels = 0;
};

inline uint32_t LoadAuWord(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline void StoreAuWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The words of the kAuHeaderBytes bytes at bytes.
inline AuHeaderWords ReadAuHeader(const uint8_t* bytes) {
  AuHeaderWords w;
  w.magic = LoadAuWord(bytes);
  w.dataOffset = LoadAuWord(bytes + 4);
  w.dataSize = LoadAuWord(bytes + 8);
  w.encoding = LoadAuWord(bytes + 12);
  w.sampleRate = LoadAuWord(bytes + 16);
  w.channels = LoadAuWord(bytes + 20);
  return w;
}

// The header's kAuHeaderBytes bytes into out.
inline void WriteAuHeader(const AuHeaderWords& w, uint8_t* out) {
  const uint32_t words[] = {w.magic, w.dataOffset, w.dataSize, w.encoding, w.sampleRate, w.channels};
  for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) StoreAuWord(out + 4 * i, words[i]);
}

// ---- The encodings ---------------------------------------------------------------------

// The numbers of the encodings this host codes, by name, for the code that handles
// one of them in particular.
inline constexpr int32_t kAuMulaw8 = 1;
inline constexpr int32_t kAuLinear8 = 2;
inline constexpr int32_t kAuLinear16 = 3;
inline constexpr int32_t kAuLinear24 = 4;
inline constexpr int32_t kAuLinear32 = 5;
inline constexpr int32_t kAuFloat32 = 6;
inline constexpr int32_t kAuFloat64 = 7;
inline constexpr int32_t kAuG721 = 23;
inline constexpr int32_t kAuG723_24 = 25;
inline constexpr int32_t kAuG723_40 = 26;
inline constexpr int32_t kAuAlaw8 = 27;

enum class AuSampleKind { kLinear, kFloat, kFixedPoint, kCompanded, kAdpcm, kOther };

// What codes an encoding here.
enum class AuCoder {
  kNone,          // nothing: an import of it is refused
  kModuleLinear,  // the module reads and writes it as linear sound itself
  kModuleCodec,   // the module's own compressor
  kHostCodec,     // one of the host's codecs (the ADPCM ones only where libsndfile is built in)
};

struct AuEncoding {
  int32_t number;
  const char* name;
  double bitsPerSample;  // 0 where a sample has no fixed width
  AuSampleKind kind;
  AuCoder coder;
  const ClassId* compressor;  // the codec's class; null unless a codec codes it
};

inline constexpr AuEncoding kAuEncodings[] = {
    {kAuMulaw8, "8-bit G.711 mu-law", 8, AuSampleKind::kCompanded, AuCoder::kModuleCodec, &UlawClassId},
    {kAuLinear8, "8-bit linear PCM", 8, AuSampleKind::kLinear, AuCoder::kModuleLinear, nullptr},
    {kAuLinear16, "16-bit linear PCM", 16, AuSampleKind::kLinear, AuCoder::kModuleLinear, nullptr},
    {kAuLinear24, "24-bit linear PCM", 24, AuSampleKind::kLinear, AuCoder::kHostCodec, &Pcm24ClassId},
    {kAuLinear32, "32-bit linear PCM", 32, AuSampleKind::kLinear, AuCoder::kHostCodec, &Pcm32ClassId},
    {kAuFloat32, "32-bit IEEE float", 32, AuSampleKind::kFloat, AuCoder::kHostCodec, &Float32ClassId},
    {kAuFloat64, "64-bit IEEE float", 64, AuSampleKind::kFloat, AuCoder::kHostCodec, &Float64ClassId},
    {8, "fragmented sample data", 0, AuSampleKind::kOther, AuCoder::kNone, nullptr},
    {10, "DSP program", 0, AuSampleKind::kOther, AuCoder::kNone, nullptr},
    {11, "8-bit fixed point", 8, AuSampleKind::kFixedPoint, AuCoder::kNone, nullptr},
    {12, "16-bit fixed point", 16, AuSampleKind::kFixedPoint, AuCoder::kNone, nullptr},
    {13, "24-bit fixed point", 24, AuSampleKind::kFixedPoint, AuCoder::kNone, nullptr},
    {14, "32-bit fixed point", 32, AuSampleKind::kFixedPoint, AuCoder::kNone, nullptr},
    {18, "16-bit linear with emphasis", 16, AuSampleKind::kLinear, AuCoder::kNone, nullptr},
    {19, "16-bit linear compressed", 16, AuSampleKind::kLinear, AuCoder::kNone, nullptr},
    {20, "16-bit linear with emphasis and compression", 16, AuSampleKind::kLinear, AuCoder::kNone, nullptr},
    {21, "music kit DSP commands", 0, AuSampleKind::kOther, AuCoder::kNone, nullptr},
    {kAuG721, "4-bit G.721 ADPCM", 4, AuSampleKind::kAdpcm, AuCoder::kHostCodec, &G721ClassId},
    {24, "G.722 ADPCM", 0, AuSampleKind::kAdpcm, AuCoder::kNone, nullptr},
    {kAuG723_24, "3-bit G.723 ADPCM", 3, AuSampleKind::kAdpcm, AuCoder::kHostCodec, &G723_24ClassId},
    {kAuG723_40, "5-bit G.723 ADPCM", 5, AuSampleKind::kAdpcm, AuCoder::kHostCodec, &G723_40ClassId},
    {kAuAlaw8, "8-bit G.711 A-law", 8, AuSampleKind::kCompanded, AuCoder::kHostCodec, &AlawClassId},
};

// The row of an encoding; null for a number the AU format does not define.
inline const AuEncoding* FindAuEncoding(int64_t number) {
  for (const AuEncoding& e : kAuEncodings)
    if (e.number == number) return &e;
  return nullptr;
}

// The row of the encoding a compressor codes; null for a class that codes none.
inline const AuEncoding* FindAuEncodingOfCompressor(const ClassId& compressor) {
  for (const AuEncoding& e : kAuEncodings)
    if (e.compressor != nullptr && *e.compressor == compressor) return &e;
  return nullptr;
}

// "8-bit G.711 mu-law"; "unknown" for a number the AU format does not define.
inline const char* AuEncodingName(int64_t number) {
  const AuEncoding* e = FindAuEncoding(number);
  return e ? e->name : "unknown";
}

}  // namespace minihost
