// The sample loops of the host's converters: linear samples of four codings turned
// into one another, with channels mixed down by averaging or copied up, a block at a
// time. The coding of a block is chosen once per call, never per sample.
#pragma once

#include <cstddef>
#include <cstdint>

#include "minihost/minihost.h"

namespace minihost {

enum class SampleCoding : uint8_t {
  kSigned8,         // AU 8-bit linear
  kUnsigned8,       // the host's 8-bit: 128 is silence
  kSigned16Big,     // AU 16-bit linear
  kSigned16Little,  // the host's 16-bit
};

// The coding of bits-wide linear samples in layout; false for widths other than 8 and 16.
bool CodingOf(int32_t bits, SampleLayout layout, SampleCoding* out);
int BytesOf(SampleCoding coding);
// One sample of silence in a coding, as bytes (the first byte repeats for 16-bit).
uint8_t SilenceByte(SampleCoding coding);

// frames of inChannels samples in `in` to frames of outChannels samples in `out`.
void ConvertFrames(SampleCoding in, SampleCoding out, const uint8_t* src, size_t frames, int inChannels,
                   int outChannels, uint8_t* dst);
// The same, into 16-bit samples of the machine's own order (for the resampler).
void FramesToInt16(SampleCoding in, const uint8_t* src, size_t frames, int inChannels, int outChannels, int16_t* dst);
void Int16ToSamples(const int16_t* src, size_t samples, SampleCoding out, uint8_t* dst);
// Recodes samples of one width in place (sign flip or byte swap); nothing when equal.
void RecodeInPlace(SampleCoding in, SampleCoding out, uint8_t* data, size_t samples);

}  // namespace minihost
