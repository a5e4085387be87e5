// The sample loops of the host's converters and linear codecs: linear samples of
// twelve codings turned into one another, with channels mixed down by averaging or
// copied up, a block at a time. The coding of a block is chosen once per call, never
// per sample.
//
// Between the 8- and 16-bit codings samples move as integers at 16-bit scale. Where
// a wider or a float coding is on either side they move as doubles at full scale 1.0,
// which hold every 32-bit integer and every float exactly: widening, byte order and
// float to double lose nothing; narrowing to an integer rounds to the nearest value
// and clips at the ends; a NaN becomes 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "minihost/sample_layout.h"

namespace minihost {

enum class SampleCoding : uint8_t {
  kSigned8,         // AU 8-bit linear
  kUnsigned8,       // the host's 8-bit: 128 is silence
  kSigned16Big,     // AU 16-bit linear
  kSigned16Little,  // the host's 16-bit
  kSigned24Big,     // AU encoding 4, three bytes a sample
  kSigned24Little,  // the host's 24-bit
  kSigned32Big,     // AU encoding 5
  kSigned32Little,  // the host's 32-bit
  kFloat32Big,      // AU encoding 6
  kFloat32Little,   // the host's 32-bit float
  kFloat64Big,      // AU encoding 7
  kFloat64Little,   // the host's 64-bit float
};

// The coding of bits-wide linear integer samples in layout (8, 16, 24 or 32 bits);
// false for other widths.
bool CodingOf(int32_t bits, SampleLayout layout, SampleCoding* out);
// The coding of the linear samples a record describes in layout: IEEE floats of 32
// or 64 bits where its sample type is HostFloatSampleType, integers otherwise.
bool CodingOfFormat(const SoundFormat& format, SampleLayout layout, SampleCoding* out);
int BytesOf(SampleCoding coding);
int BitsOf(SampleCoding coding);
bool IsFloat(SampleCoding coding);
// One sample of silence in a coding, as bytes (the first byte repeats for the wider ones).
uint8_t SilenceByte(SampleCoding coding);
// Whether samples of one coding become the other's in place (RecodeInPlace): the same
// numbers at the same width, in another byte order or, at 8 bits, another sign.
bool RecodesInPlace(SampleCoding in, SampleCoding out);

// frames of inChannels samples in `in` to frames of outChannels samples in `out`. The
// number of samples clipped to fit the output's range (none where it is a float).
size_t ConvertFrames(SampleCoding in, SampleCoding out, const uint8_t* src, size_t frames, int inChannels,
                     int outChannels, uint8_t* dst);
// The same, into floats at full scale 1.0 (for the resampler): every coding's samples
// up to 24 bits exactly, wider ones to a float's 24 bits of precision.
void FramesToFloats(SampleCoding in, const uint8_t* src, size_t frames, int inChannels, int outChannels, float* dst);
// Floats at full scale into samples of a coding, rounded and clipped as ConvertFrames
// does; the number clipped.
size_t FloatsToSamples(const float* src, size_t samples, SampleCoding out, uint8_t* dst);
// Recodes samples in place where RecodesInPlace(in, out) (sign flip or byte order);
// nothing when equal.
void RecodeInPlace(SampleCoding in, SampleCoding out, uint8_t* data, size_t samples);

}  // namespace minihost
