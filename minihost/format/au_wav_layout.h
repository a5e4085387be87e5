// How the data of an AU file is laid out in a WAV file of the same encoding: AU files
// hold big-endian, signed samples, WAV files little-endian ones, and 8-bit linear
// samples unsigned; G.711 codes are the same bytes in both. Export re-wraps the AU
// writer's bytes by this table, and import --mode data an AU file's stored bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "minihost/format/wav_header.h"

namespace minihost {

struct AuWavLayout {
  int32_t auEncoding;
  int32_t bitsPerSample;
  uint32_t sampleBytes;  // the bytes of a sample, reversed to change the byte order
  WavCoding coding;
  bool flipsSign;  // signed 8-bit samples become unsigned ones
};

// The layout of an AU encoding's data in WAV; null for one WAV holds no form of.
const AuWavLayout* FindAuWavLayout(int64_t auEncoding);

// Turns count bytes of whole AU samples of layout into WAV's, in place.
void AuSamplesToWav(const AuWavLayout& layout, uint8_t* data, size_t count);

// Turns the AU data bytes of one layout into the WAV data bytes, as they come: a
// sample split between two calls is held until the rest of it comes.
class AuToWavSamples {
 public:
  explicit AuToWavSamples(const AuWavLayout& layout) : layout_(layout) {}

  // Writes into out the WAV bytes of every whole sample among those held and the count
  // bytes at in, and holds what is left of a sample; returns the bytes written. out has
  // room for count + sampleBytes bytes.
  size_t Convert(const uint8_t* in, size_t count, uint8_t* out);
  const AuWavLayout& layout() const { return layout_; }
  // Bytes of a sample held for the next call.
  size_t held() const { return held_; }

 private:
  AuWavLayout layout_;
  uint8_t partial_[8] = {};
  size_t held_ = 0;
};

}  // namespace minihost
