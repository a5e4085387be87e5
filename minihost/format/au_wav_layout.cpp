/*
 * Finds how an AU encoding's samples stand in WAV and rewrites them, either in place for whole
 * samples or piecewise for data cut at any byte. The piecewise converter first gathers whole
 * samples in the output buffer, then has the in-place function convert them there, so both ways
 * keep one conversion rule. Between calls it holds less than one sample.
 */
#include "minihost/format/au_wav_layout.h"

#include <algorithm>

#include "minihost/format/au_file_format.h"

namespace minihost {

namespace {

constexpr AuWavLayout kLayouts[] = {
    {kAuMulaw8, 8, 1, WavCoding::kMulaw, false},   {kAuAlaw8, 8, 1, WavCoding::kAlaw, false},
    {kAuLinear8, 8, 1, WavCoding::kPcm, true},     {kAuLinear16, 16, 2, WavCoding::kPcm, false},
    {kAuLinear24, 24, 3, WavCoding::kPcm, false},  {kAuLinear32, 32, 4, WavCoding::kPcm, false},
    {kAuFloat32, 32, 4, WavCoding::kFloat, false}, {kAuFloat64, 64, 8, WavCoding::kFloat, false},
};

}  // namespace

const AuWavLayout* FindAuWavLayout(int64_t auEncoding) {
  for (const AuWavLayout& layout : kLayouts)
    if (layout.auEncoding == auEncoding) return &layout;
  return nullptr;
}

void AuSamplesToWav(const AuWavLayout& layout, uint8_t* data, size_t count) {
  const size_t width = layout.sampleBytes;
  if (layout.flipsSign)
    for (size_t i = 0; i < count; ++i) data[i] ^= 0x80;
  if (width == 1) return;
  for (size_t i = 0; i + width <= count; i += width) std::reverse(data + i, data + i + width);
}

size_t AuToWavSamples::Convert(const uint8_t* in, size_t count, uint8_t* out) {
  const size_t width = layout_.sampleBytes;
  size_t written = 0;
  if (held_ != 0) {
    // With 3-byte samples, 2 bytes held and 4 coming in, 1 byte completes the held sample, 3 more
    // make a whole one, and 6 are returned with none held.
    const size_t taken = std::min(count, width - held_);
    std::copy(in, in + taken, partial_ + held_);
    held_ += taken;
    in += taken;
    count -= taken;
    if (held_ < width) return 0;
    std::copy(partial_, partial_ + width, out);
    written = width;
    held_ = 0;
  }
  const size_t samples = count / width;
  std::copy(in, in + samples * width, out + written);
  written += samples * width;
  AuSamplesToWav(layout_, out, written);
  held_ = count - samples * width;
  std::copy(in + samples * width, in + count, partial_);
  return written;
}

}  // namespace minihost
