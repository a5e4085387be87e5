// The host's sample layouts and the records of sound the host makes.
#include <cstring>

#include "host/qel_interfaces.h"
#include "minihost/host_classes.h"
#include "minihost/sample_layout.h"
#include "minihost/streams/sound_source.h"

namespace minihost {

namespace {
// The layout's mark: a 32-bit value at the start of HostData.
constexpr size_t kLayoutMarkOffset = 0;
}  // namespace

void SetSampleLayout(SoundFormat* format, SampleLayout layout) {
  const int32_t mark = static_cast<int32_t>(layout);
  std::memcpy(format->HostData + kLayoutMarkOffset, &mark, sizeof mark);
}

SampleLayout RecordedSampleLayout(const SoundFormat& format) {
  int32_t mark;
  std::memcpy(&mark, format.HostData + kLayoutMarkOffset, sizeof mark);
  return mark == static_cast<int32_t>(SampleLayout::kHost) ? SampleLayout::kHost : SampleLayout::kStored;
}

SampleLayout ResolveSampleLayout(const SoundFormat& format, IQelByteStream* stream) {
  if (IHostSoundSource* source = IHostSoundSource::FromStream(stream)) return source->Layout();
  if (RecordedSampleLayout(format) == SampleLayout::kHost) return SampleLayout::kHost;
  return format.SampleType == AuClassId ? SampleLayout::kStored : SampleLayout::kHost;
}

void FillDerivedFields(SoundFormat* f) {
  const int32_t bytesPerSample = f->iBitsPerSample / 8;
  const int64_t bytesPerFrame = static_cast<int64_t>(f->iBitsPerSample) * f->iNumChannels / 8;
  f->iBytesPerSample = bytesPerSample;
  f->iBytesPerFrame = static_cast<int32_t>(bytesPerFrame);
  f->iTotalFrames = bytesPerFrame > 0 ? static_cast<int32_t>(f->iDataSize / bytesPerFrame) : 0;
  f->iNumFrames = f->iTotalFrames;
  // The low 32 bits of the product, as for every size that fits the field: multiplied
  // unsigned, since a header's rate and channel count can take it past 64 bits.
  f->iBytesPerSecond = static_cast<int32_t>(
      static_cast<uint32_t>(static_cast<uint64_t>(f->iFrameRate) * static_cast<uint64_t>(bytesPerFrame)));
  f->iNumBytes = f->iDataSize;
}

void SetSampleWidth(SoundFormat* f, int32_t bits, int64_t samples) {
  f->iBitsPerSample = bits;
  f->iDataSize = static_cast<int32_t>(samples * (bits / 8));
  std::memset(f->iReserved, 0, sizeof f->iReserved);
  FillDerivedFields(f);
}

SoundFormat MakeHostPcmFormat(int32_t frameRate, int32_t numChannels, int32_t bitsPerSample, int32_t dataSize) {
  SoundFormat f;
  std::memset(&f, 0, sizeof f);
  f.iDataSize = dataSize;
  f.iFrameRate = frameRate;
  f.iNumChannels = numChannels;
  f.iBitsPerSample = bitsPerSample;
  f.SampleType = HostPcmSampleType;
  FillDerivedFields(&f);
  SetSampleLayout(&f, SampleLayout::kHost);
  return f;
}

bool HasFloatSamples(const SoundFormat& format) { return format.SampleType == HostFloatSampleType; }

}  // namespace minihost
