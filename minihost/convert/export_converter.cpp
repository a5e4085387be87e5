#include "minihost/convert/export_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/host_ref.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/codecs/codec_stage.h"
#include "minihost/codecs/linear_encodings.h"
#include "minihost/convert/export_request.h"
#include "minihost/convert/pcm_stream.h"
#include "minihost/host_classes.h"
#include "minihost/host_context.h"
#include "minihost/host_results.h"
#include "minihost/sample_layout.h"
#include "minihost/services/value_dict.h"
#include "minihost/streams/sound_data_stream.h"

namespace minihost {

namespace {

constexpr int64_t kMaxDataSize = 0x7FFFFFFF;

// The source's data size as delivered: the record's size, cut to what the stream holds.
QelResult SourceSize(const SoundFormat& format, IQelByteStream* source, int64_t* size) {
  int64_t position = 0;
  int64_t remaining = 0;
  if (QelResult r = ProbeStream(source, &position, &remaining)) return r;
  const int64_t declared = static_cast<uint32_t>(format.iDataSize);
  if (remaining < 0) {
    if (format.iDataSize < 0) return ErrBadParameter;  // neither the record nor the stream knows
    *size = declared;
  } else {
    *size = declared < remaining ? declared : remaining;
  }
  return kOk;
}

// The source as it is, cut to size bytes from where it stands.
QelResult PassThrough(HostContext& context, const SoundFormat& format, IQelByteStream* source, int64_t size,
                      SoundFormat* output, IQelByteStream** out) {
  int32_t pos = 0;
  if (QelResult r = source->GetPosition(&pos)) return r;
  SoundFormat window = format;
  window.iDataOffset = pos;
  window.iDataSize = static_cast<int32_t>(size);
  if (QelResult r = SoundDataStream::Create(context, window, source, out)) return r;
  *output = format;
  output->iDataOffset = 0;
  output->iDataSize = static_cast<int32_t>(size);
  FillDerivedFields(output);
  return kOk;
}

// The samples a compressor is fed: the source's own, in the host's layout, where they
// are wider than 16 bits or floats and the compressor is one of the host's linear
// codecs, which take every width the host has, so that a coding as wide as the source
// keeps every sample; 16-bit samples otherwise, which every compressor takes. (Asking
// another compressor's CheckFormat could not tell its refusal from a failure.)
// With a level change, a host linear codec is fed its own coding, so that the samples
// the gain makes keep the output's width and headroom (a float output holds what
// passes full scale), and what is clipped is clipped, and counted, once.
SampleCoding CoderInput(const ClassId& compressor, const SoundFormat& linear, bool levelled) {
  SampleCoding coding;
  if (const LinearEncoding* encoding = FindLinearEncoding(compressor); encoding != nullptr && levelled)
    return encoding->decoded;
  if (FindLinearEncoding(compressor) != nullptr && CodingOfFormat(linear, SampleLayout::kHost, &coding) &&
      (IsFloat(coding) || BitsOf(coding) > 16))
    return coding;
  CodingOf(16, SampleLayout::kHost, &coding);
  return coding;
}

// The linear sound to shape: the source itself, or what its decompressor makes of it.
// *size is the source's size on entry and the linear sound's on return.
struct LinearSound {
  SoundFormat format;
  HostRef<IQelByteStream> stream;
  SampleLayout layout;
};

QelResult OpenLinearSound(HostContext& context, const SoundFormat& src, IQelByteStream* source, int64_t* size,
                          LinearSound* linear) {
  if (IsNullId(src.Compressor)) {
    linear->format = src;
    source->AddRef();
    *linear->stream.Out() = source;
    linear->layout = ResolveSampleLayout(src, source);
    return kOk;
  }
  SoundFormat coded = src;
  coded.iDataSize = static_cast<int32_t>(*size);
  if (QelResult r = OpenDecodingStage(context, src.Compressor, coded, source, &linear->format, linear->stream.Out()))
    return r;
  *size = static_cast<uint32_t>(linear->format.iDataSize);
  linear->layout = SampleLayout::kHost;
  return kOk;
}

// The shapes of the linear sound and of the samples asked for (or that the compressor
// is fed).
QelResult ShapesOf(const LinearSound& linear, const ExportRequest& want, PcmShape* in, PcmShape* shaped) {
  if (!CodingOfFormat(linear.format, linear.layout, &in->coding)) return ErrFormatNotSupported;
  in->channels = linear.format.iNumChannels;
  in->frameRate = linear.format.iFrameRate;
  // Sound without channels or a frame rate (an AU header may say 0 Hz) has no frames to
  // count or convert.
  if (in->channels <= 0 || in->frameRate <= 0) return ErrFormatNotSupported;
  if (!IsNullId(want.compressor)) {
    shaped->coding = CoderInput(want.compressor, linear.format, want.normalize || want.gainDb != 0);
  } else if (!CodingOf(want.bits, SampleLayout::kHost, &shaped->coding)) {
    return ErrFormatNotSupported;
  }
  shaped->channels = want.channels;
  shaped->frameRate = want.frameRate;
  return kOk;
}

// The factor a level asks for: the normalised level over the peak (none for silence),
// then the gain in dB. At an integer width 0 dBFS is the largest positive sample, one
// step short of full scale, so that a normalised positive peak is not clipped: the
// stream multiplies floats by the factor as a float, whose rounding at 24 bits and
// wider is as large as a step, so the factor is lowered by a float's last bit until
// the peak, multiplied as the stream multiplies it, rounds to a sample that fits.
double LevelFactor(const ExportRequest& want, SampleCoding coding, double peak) {
  double factor = std::pow(10.0, want.gainDb / 20);
  if (!want.normalize || peak <= 0) return factor;
  double level = std::pow(10.0, want.normDb / 20);
  if (IsFloat(coding)) return factor * level / peak;
  const double scale = static_cast<double>(int64_t{1} << (BitsOf(coding) - 1));
  level = std::min(level, 1.0 - 1.0 / scale);
  if (want.gainDb != 0) return factor * level / peak;  // a gain on top may clip, as asked
  auto gain = static_cast<float>(level / peak);
  const auto top = static_cast<float>(peak);
  while (gain > 0 && std::floor(static_cast<double>(top * gain) * scale + 0.5) >= scale)
    gain = std::nextafter(gain, 0.0F);
  return gain;
}

// The linear sound made into the samples asked for. Sizes in 64 bits: a channel count
// near 2^31 times the bytes of a sample does not fit 32, and what does not fit a
// record's size is refused before anything is made.
// peak: the sound's peak before any gain, for a normalised level. measuring: the stream
// made only measures that peak (PcmStream::MeasureOnly).
QelResult ShapeSamples(HostContext& context, LinearSound& linear, int64_t size, const ExportRequest& want,
                       const ClassId& familyId, double peak, bool measuring, SoundFormat* pcmFormat,
                       HostRef<IQelByteStream>* pcm, int64_t* outFrames) {
  PcmShape in;
  PcmShape shaped;
  if (QelResult r = ShapesOf(linear, want, &in, &shaped)) return r;
  const int64_t inFrameBytes = static_cast<int64_t>(BytesOf(in.coding)) * in.channels;
  const int64_t outFrameBytes = static_cast<int64_t>(BytesOf(shaped.coding)) * shaped.channels;
  const int64_t inFrames = size / inFrameBytes;
  const int64_t outBytes = PcmStream::FramesAtRate(inFrames, in.frameRate, shaped.frameRate) * outFrameBytes;
  if (outBytes > kMaxDataSize || outFrameBytes > kMaxDataSize) {
    context.run().SoundTooLarge(std::max(outBytes, outFrameBytes));
    return ErrFileTooLarge;
  }
  if (QelResult r = CheckExportRequest(in.frameRate, in.channels, want, nullptr, PcmStream::ResamplesWide(in, shaped)))
    return r;
  if (QelResult r =
          PcmStream::Create(context, linear.stream.get(), in, inFrames, shaped, pcm->Out(), outFrames, want.quality))
    return r;
  auto* stream = static_cast<PcmStream*>(pcm->get());
  if (want.dither) stream->EnableDither();
  if (measuring) {
    stream->MeasureOnly();
  } else if (want.normalize || want.gainDb != 0) {
    stream->EnableGain(LevelFactor(want, shaped.coding, peak));
  }
  *pcmFormat = MakeHostPcmFormat(shaped.frameRate, shaped.channels, BitsOf(shaped.coding),
                                 static_cast<int32_t>(*outFrames * outFrameBytes));
  pcmFormat->SampleType = IsFloat(shaped.coding) ? HostFloatSampleType : familyId;
  return kOk;
}

// Coded sound that keeps its coding, rate and channels, at its own level, passes
// through as it is.
bool PassesThrough(const SoundFormat& src, const ExportRequest& want) {
  return !IsNullId(src.Compressor) && want.compressor == src.Compressor && want.frameRate == src.iFrameRate &&
         want.channels == src.iNumChannels && !want.normalize && want.gainDb == 0;
}

// The converted sound's peak, at full scale 1.0, before any gain: the stream the export
// will read, made the same way from the same place and read to its end, measuring
// only. The source is then put back where it stood.
QelResult MeasurePeak(HostContext& context, const SoundFormat& src, IQelByteStream* source, int64_t size,
                      ExportRequest want, const ClassId& familyId, double* peak) {
  int32_t start = 0;
  if (QelResult r = source->GetPosition(&start)) return r;
  {
    LinearSound linear;
    int64_t linearSize = size;
    if (QelResult r = OpenLinearSound(context, src, source, &linearSize, &linear)) return r;
    if (!IsNullId(src.Compressor) && !want.bitsAsked) want.bits = linear.format.iBitsPerSample;
    SoundFormat format;
    HostRef<IQelByteStream> pcm;
    int64_t frames = 0;
    if (QelResult r = ShapeSamples(context, linear, linearSize, want, familyId, 0, true, &format, &pcm, &frames))
      return r;
    std::vector<uint8_t> scratch(PcmStream::kInputBufferBytes);
    for (;;) {
      uint32_t got = 0;
      const QelResult r = pcm->Read(scratch.data(), static_cast<uint32_t>(scratch.size()), &got);
      if (r == ErrEndOfData || (r == kOk && got == 0)) break;
      if (r != kOk) return r;
    }
    *peak = static_cast<PcmStream*>(pcm.get())->Peak();
  }
  return source->SetPosition(start);
}

}  // namespace

QelResult BuildExportConverter(HostContext& context, const SoundFormat& sourceFormat, IQelByteStream* source,
                               const ClassId& familyId, IQelValueDict* options, SoundFormat* outputFormat,
                               IQelByteStream** out) {
  *out = nullptr;
  if (source == nullptr) return ErrBadParameter;
  const SoundFormat src = sourceFormat;  // outputFormat may be the same record
  int64_t size = 0;
  if (QelResult r = SourceSize(src, source, &size)) return r;
  ExportRequest want;
  want.compressor = src.Compressor;
  want.frameRate = src.iFrameRate;
  want.channels = src.iNumChannels;
  want.bits = src.iBitsPerSample;
  if (QelResult r = ReadExportRequest(options, &want)) return r;
  if (want.frameRate <= 0 || want.channels <= 0) return ErrBadParameter;

  if (PassesThrough(src, want)) {
    SoundFormat output;
    if (QelResult r = PassThrough(context, src, source, size, &output, out)) return r;
    output.SampleType = familyId;
    *outputFormat = output;
    context.run().FramesToWrite(output.iTotalFrames, output.iFrameRate);
    return kOk;
  }

  double peak = 0;
  if (want.normalize) {
    if (QelResult r = MeasurePeak(context, src, source, size, want, familyId, &peak)) return r;
  }
  LinearSound linear;
  if (QelResult r = OpenLinearSound(context, src, source, &size, &linear)) return r;
  if (!IsNullId(src.Compressor) && !want.bitsAsked) want.bits = linear.format.iBitsPerSample;  // the decoded width
  SoundFormat pcmFormat;
  HostRef<IQelByteStream> pcm;
  int64_t frames = 0;
  if (QelResult r = ShapeSamples(context, linear, size, want, familyId, peak, false, &pcmFormat, &pcm, &frames))
    return r;
  if (IsNullId(want.compressor)) {
    *outputFormat = pcmFormat;
    *out = pcm.Detach();
  } else {
    SoundFormat coded;
    HostRef<IQelByteStream> encoder;
    if (QelResult r = OpenEncodingStage(context, want.compressor, pcmFormat, pcm.get(), &coded, encoder.Out()))
      return r;
    coded.iDataOffset = 0;
    coded.SampleType = familyId;
    *outputFormat = coded;
    *out = encoder.Detach();
  }
  context.run().FramesToWrite(frames, pcmFormat.iFrameRate);
  return kOk;
}

}  // namespace minihost
