// What a successful export must have written, worked out from the AU encodings table
// (minihost/format/au_file_format.h) apart from the module: an AU file whose header
// says what was asked (encoding, rate, channels, the source's values for the options
// not given) and whose data is exactly as long as the header says.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_ids.h"
#include "host/qel_interfaces.h"
#include "minihost/format/au_file_format.h"
#include "minihost/minihost.h"

namespace oracle {

// The source as its reader describes it; known is false where the oracle cannot tell.
struct SourceShape {
  bool known = false;
  int32_t frameRate = 0;
  int32_t channels = 0;
  int32_t bits = 0;      // of the linear sound, decoded where coded
  int32_t encoding = 0;  // the AU encoding it keeps when passed through; 0 for linear
  ClassId compressor = NullId;
};

// An AU file read by the module's reader: linear sound at its own width, coded sound
// decoded by its codec (the companded ones to 16 bits, the wider linear and float ones
// at their own width). The ADPCM ones and those nothing codes are not followed.
inline SourceShape AuSourceShape(const std::vector<uint8_t>& file) {
  SourceShape s;
  if (file.size() < minihost::kAuHeaderBytes) return s;
  const minihost::AuHeaderWords h = minihost::ReadAuHeader(file.data());
  s.frameRate = static_cast<int32_t>(h.sampleRate);
  s.channels = static_cast<int32_t>(h.channels);
  const minihost::AuEncoding* e = minihost::FindAuEncoding(h.encoding);
  if (e == nullptr || e->coder == minihost::AuCoder::kNone || e->kind == minihost::AuSampleKind::kAdpcm) return s;
  s.known = true;
  s.bits = e->kind == minihost::AuSampleKind::kCompanded ? 16 : static_cast<int32_t>(e->bitsPerSample);
  if (e->compressor != nullptr) {
    s.encoding = e->number;
    s.compressor = *e->compressor;
  }
  return s;
}

// An option as the export converter reads it: its value, or found false for a key the
// options do not hold (the source's value is kept).
template <class T>
QelResult ReadBack(IQelValueDict* options, int32_t type, const char* key, T* value, bool* found) {
  *found = false;
  const QelResult r = options->Get(type, value, sizeof *value, key);
  if (r == minihost::ErrNoSuchKey) return kOk;
  if (r == kOk) *found = true;
  return r;
}

// The encoding of uncompressed sound of that width: the first linear row of the
// table that something here writes; -1 for a width none has.
inline int32_t LinearEncoding(int32_t bits) {
  for (const minihost::AuEncoding& e : minihost::kAuEncodings)
    if (e.kind == minihost::AuSampleKind::kLinear && e.coder != minihost::AuCoder::kNone && e.bitsPerSample == bits)
      return e.number;
  return -1;
}

// The encoding a compressor writes; -1 for a class that codes none.
inline int32_t CompressorEncoding(const ClassId& compressor) {
  const minihost::AuEncoding* e = minihost::FindAuEncodingOfCompressor(compressor);
  return e != nullptr ? e->number : -1;
}

// What is wrong with the file a successful export wrote, from a source of that shape
// with those options; empty when nothing is.
inline std::string CheckWrittenFile(const std::vector<uint8_t>& file, IQelValueDict* options,
                                    const SourceShape& source) {
  if (file.size() < minihost::kAuHeaderBytes)
    return "a successful export wrote " + std::to_string(file.size()) + " bytes, not an AU file";
  const minihost::AuHeaderWords h = minihost::ReadAuHeader(file.data());
  if (h.magic != minihost::kAuFileMagic) return "a successful export wrote a file without the AU magic";
  if (h.dataOffset != minihost::kAuHeaderBytes) return "the header's data offset is " + std::to_string(h.dataOffset);
  if (h.dataSize != file.size() - minihost::kAuHeaderBytes)
    return "the header declares " + std::to_string(h.dataSize) + " data bytes and the file holds " +
           std::to_string(file.size() - minihost::kAuHeaderBytes);
  const int32_t encoding = static_cast<int32_t>(h.encoding);
  const int32_t rate = static_cast<int32_t>(h.sampleRate);
  const int32_t channels = static_cast<int32_t>(h.channels);

  int32_t wantRate = source.frameRate, wantChannels = source.channels, wantBits = source.bits;
  ClassId wantCompressor = source.compressor;
  bool rateFound = false, channelsFound = false, bitsFound = false, compressorFound = false;
  if (ReadBack(options, kDictInteger, "PrefFrameRate", &wantRate, &rateFound) ||
      ReadBack(options, kDictInteger, "PrefNumChannels", &wantChannels, &channelsFound) ||
      ReadBack(options, kDictInteger, "PrefBitsSample", &wantBits, &bitsFound) ||
      ReadBack(options, kDictId, "PrefCompressor", &wantCompressor, &compressorFound))
    return "the export succeeded with an option the converter cannot read";
  if (!source.known) return std::string();  // only the file's own consistency can be checked
  if (rate != wantRate) return "the header's rate is " + std::to_string(rate) + ", not " + std::to_string(wantRate);
  if (channels != wantChannels)
    return "the header's channel count is " + std::to_string(channels) + ", not " + std::to_string(wantChannels);
  const bool passedThrough = !IsNullId(source.compressor) && wantCompressor == source.compressor &&
                             wantRate == source.frameRate && wantChannels == source.channels;
  const int32_t wantEncoding = passedThrough              ? source.encoding
                               : IsNullId(wantCompressor) ? LinearEncoding(wantBits)
                                                          : CompressorEncoding(wantCompressor);
  if (encoding != wantEncoding)
    return "the header's encoding is " + std::to_string(encoding) + ", not " + std::to_string(wantEncoding);
  return std::string();
}

}  // namespace oracle
