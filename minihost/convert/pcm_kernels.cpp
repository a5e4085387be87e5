#include "minihost/convert/pcm_kernels.h"

#include <cstring>

namespace minihost {

namespace {

// Each coding read as, and written from, a value at 16-bit scale.
template <SampleCoding C>
struct Coding;

template <>
struct Coding<SampleCoding::kSigned8> {
  static constexpr int kBytes = 1;
  static int Load(const uint8_t* p) { return static_cast<int8_t>(p[0]) * 256; }
  static void Store(uint8_t* p, int v) { p[0] = static_cast<uint8_t>(v >> 8); }
};

template <>
struct Coding<SampleCoding::kUnsigned8> {
  static constexpr int kBytes = 1;
  static int Load(const uint8_t* p) { return (p[0] - 128) * 256; }
  static void Store(uint8_t* p, int v) { p[0] = static_cast<uint8_t>((v >> 8) + 128); }
};

template <>
struct Coding<SampleCoding::kSigned16Big> {
  static constexpr int kBytes = 2;
  static int Load(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1])); }
  static void Store(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
};

template <>
struct Coding<SampleCoding::kSigned16Little> {
  static constexpr int kBytes = 2;
  static int Load(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }
  static void Store(uint8_t* p, int v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
  }
};

// Writes frames through store(out sample index, value): equal channels one to one,
// fewer channels as the average of the input channels that fold onto each (channel
// i onto i mod outChannels), more channels as copies (j from j mod inChannels).
template <class In, class StoreFn>
void MapFrames(const uint8_t* src, size_t frames, int inChannels, int outChannels, StoreFn store) {
  if (inChannels == outChannels) {
    const size_t n = frames * static_cast<size_t>(inChannels);
    for (size_t i = 0; i < n; ++i) store(i, In::Load(src + i * In::kBytes));
    return;
  }
  // Stereo to mono, the usual fold, with its divisor known to the compiler: no
  // division instruction for each frame, and a loop that compiles to vector code.
  if (inChannels == 2 && outChannels == 1) {
    for (size_t f = 0; f < frames; ++f)
      store(f, (In::Load(src + 2 * f * In::kBytes) + In::Load(src + (2 * f + 1) * In::kBytes)) / 2);
    return;
  }
  size_t o = 0;
  if (outChannels < inChannels) {
    for (size_t f = 0; f < frames; ++f) {
      const uint8_t* frame = src + f * static_cast<size_t>(inChannels) * In::kBytes;
      for (int j = 0; j < outChannels; ++j) {
        int sum = 0;
        int count = 0;
        for (int i = j; i < inChannels; i += outChannels) {
          sum += In::Load(frame + i * In::kBytes);
          ++count;
        }
        store(o++, sum / count);
      }
    }
    return;
  }
  for (size_t f = 0; f < frames; ++f) {
    const uint8_t* frame = src + f * static_cast<size_t>(inChannels) * In::kBytes;
    for (int j = 0; j < outChannels; ++j) store(o++, In::Load(frame + (j % inChannels) * In::kBytes));
  }
}

template <SampleCoding I, SampleCoding O>
void ConvertTyped(const uint8_t* src, size_t frames, int inChannels, int outChannels, uint8_t* dst) {
  MapFrames<Coding<I>>(src, frames, inChannels, outChannels,
                       [dst](size_t i, int v) { Coding<O>::Store(dst + i * Coding<O>::kBytes, v); });
}

template <SampleCoding I>
void ConvertFrom(SampleCoding out, const uint8_t* src, size_t frames, int inChannels, int outChannels, uint8_t* dst) {
  switch (out) {
    case SampleCoding::kSigned8:
      return ConvertTyped<I, SampleCoding::kSigned8>(src, frames, inChannels, outChannels, dst);
    case SampleCoding::kUnsigned8:
      return ConvertTyped<I, SampleCoding::kUnsigned8>(src, frames, inChannels, outChannels, dst);
    case SampleCoding::kSigned16Big:
      return ConvertTyped<I, SampleCoding::kSigned16Big>(src, frames, inChannels, outChannels, dst);
    case SampleCoding::kSigned16Little:
      return ConvertTyped<I, SampleCoding::kSigned16Little>(src, frames, inChannels, outChannels, dst);
  }
}

template <SampleCoding I>
void ToInt16Typed(const uint8_t* src, size_t frames, int inChannels, int outChannels, int16_t* dst) {
  MapFrames<Coding<I>>(src, frames, inChannels, outChannels,
                       [dst](size_t i, int v) { dst[i] = static_cast<int16_t>(v); });
}

template <SampleCoding O>
void FromInt16Typed(const int16_t* src, size_t samples, uint8_t* dst) {
  for (size_t i = 0; i < samples; ++i) Coding<O>::Store(dst + i * Coding<O>::kBytes, src[i]);
}

}  // namespace

bool CodingOf(int32_t bits, SampleLayout layout, SampleCoding* out) {
  const bool host = layout == SampleLayout::kHost;
  if (bits == 8) {
    *out = host ? SampleCoding::kUnsigned8 : SampleCoding::kSigned8;
    return true;
  }
  if (bits == 16) {
    *out = host ? SampleCoding::kSigned16Little : SampleCoding::kSigned16Big;
    return true;
  }
  return false;
}

int BytesOf(SampleCoding coding) {
  return coding == SampleCoding::kSigned8 || coding == SampleCoding::kUnsigned8 ? 1 : 2;
}

uint8_t SilenceByte(SampleCoding coding) { return coding == SampleCoding::kUnsigned8 ? 0x80 : 0x00; }

void ConvertFrames(SampleCoding in, SampleCoding out, const uint8_t* src, size_t frames, int inChannels,
                   int outChannels, uint8_t* dst) {
  switch (in) {
    case SampleCoding::kSigned8:
      return ConvertFrom<SampleCoding::kSigned8>(out, src, frames, inChannels, outChannels, dst);
    case SampleCoding::kUnsigned8:
      return ConvertFrom<SampleCoding::kUnsigned8>(out, src, frames, inChannels, outChannels, dst);
    case SampleCoding::kSigned16Big:
      return ConvertFrom<SampleCoding::kSigned16Big>(out, src, frames, inChannels, outChannels, dst);
    case SampleCoding::kSigned16Little:
      return ConvertFrom<SampleCoding::kSigned16Little>(out, src, frames, inChannels, outChannels, dst);
  }
}

void FramesToInt16(SampleCoding in, const uint8_t* src, size_t frames, int inChannels, int outChannels, int16_t* dst) {
  switch (in) {
    case SampleCoding::kSigned8:
      return ToInt16Typed<SampleCoding::kSigned8>(src, frames, inChannels, outChannels, dst);
    case SampleCoding::kUnsigned8:
      return ToInt16Typed<SampleCoding::kUnsigned8>(src, frames, inChannels, outChannels, dst);
    case SampleCoding::kSigned16Big:
      return ToInt16Typed<SampleCoding::kSigned16Big>(src, frames, inChannels, outChannels, dst);
    case SampleCoding::kSigned16Little:
      return ToInt16Typed<SampleCoding::kSigned16Little>(src, frames, inChannels, outChannels, dst);
  }
}

void Int16ToSamples(const int16_t* src, size_t samples, SampleCoding out, uint8_t* dst) {
  switch (out) {
    case SampleCoding::kSigned8:
      return FromInt16Typed<SampleCoding::kSigned8>(src, samples, dst);
    case SampleCoding::kUnsigned8:
      return FromInt16Typed<SampleCoding::kUnsigned8>(src, samples, dst);
    case SampleCoding::kSigned16Big:
      return FromInt16Typed<SampleCoding::kSigned16Big>(src, samples, dst);
    case SampleCoding::kSigned16Little:
      return FromInt16Typed<SampleCoding::kSigned16Little>(src, samples, dst);
  }
}

void RecodeInPlace(SampleCoding in, SampleCoding out, uint8_t* data, size_t samples) {
  if (in == out) return;
  if (BytesOf(in) == 1) {
    // Signed and unsigned 8-bit differ in the top bit only.
    for (size_t i = 0; i < samples; ++i) data[i] ^= 0x80;
    return;
  }
  for (size_t i = 0; i < samples; ++i) {
    const uint8_t t = data[2 * i];
    data[2 * i] = data[2 * i + 1];
    data[2 * i + 1] = t;
  }
}

}  // namespace minihost
