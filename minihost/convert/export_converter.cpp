#include "minihost/convert/export_converter.h"

#include <algorithm>
#include <cstring>

#include "frame/host_ref.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/codecs/codec_stage.h"
#include "minihost/codecs/linear_encodings.h"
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

// What the export options ask for; each field the source's value where a key is missing.
struct ExportRequest {
  ClassId compressor;
  int32_t frameRate;
  int32_t channels;
  int32_t bits;
};

// Reads key into *value. A key the options do not hold leaves *value as it is (the
// source's value) and *found false; any other failure of the read is returned, so
// that an export is never made in a form nobody asked for.
template <class T>
QelResult ReadOption(IQelValueDict* options, int32_t type, const char* key, T* value, bool* found = nullptr) {
  if (found != nullptr) *found = false;
  if (options == nullptr) return kOk;
  T v;
  const QelResult r = options->Get(type, &v, sizeof v, key);
  if (r == ErrNoSuchKey) return kOk;
  if (r != kOk) return r;
  *value = v;
  if (found != nullptr) *found = true;
  return kOk;
}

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
SampleCoding CoderInput(const ClassId& compressor, const SoundFormat& linear) {
  SampleCoding coding;
  if (FindLinearEncoding(compressor) != nullptr && CodingOfFormat(linear, SampleLayout::kHost, &coding) &&
      (IsFloat(coding) || BitsOf(coding) > 16))
    return coding;
  CodingOf(16, SampleLayout::kHost, &coding);
  return coding;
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

  ExportRequest want{src.Compressor, src.iFrameRate, src.iNumChannels, src.iBitsPerSample};
  bool bitsAsked = false;
  if (QelResult r = ReadOption(options, kDictId, kPrefCompressorKey, &want.compressor)) return r;
  if (QelResult r = ReadOption(options, kDictInteger, kPrefFrameRateKey, &want.frameRate)) return r;
  if (QelResult r = ReadOption(options, kDictInteger, kPrefNumChannelsKey, &want.channels)) return r;
  if (QelResult r = ReadOption(options, kDictInteger, kPrefBitsSampleKey, &want.bits, &bitsAsked)) return r;
  int32_t dither = 0;
  if (QelResult r = ReadOption(options, kDictInteger, kDitherKey, &dither)) return r;
  int32_t quality = static_cast<int32_t>(ResampleQuality::kAutomatic);
  if (QelResult r = ReadOption(options, kDictInteger, kResampleQualityKey, &quality)) return r;
  if (quality < static_cast<int32_t>(ResampleQuality::kAutomatic) ||
      quality > static_cast<int32_t>(ResampleQuality::kVeryHigh))
    return ErrBadParameter;
  if (want.frameRate <= 0 || want.channels <= 0) return ErrBadParameter;
  const bool compress = !IsNullId(want.compressor);

  if (!IsNullId(src.Compressor) && compress && want.compressor == src.Compressor && want.frameRate == src.iFrameRate &&
      want.channels == src.iNumChannels) {
    SoundFormat output;
    if (QelResult r = PassThrough(context, src, source, size, &output, out)) return r;
    output.SampleType = familyId;
    *outputFormat = output;
    context.run().FramesToWrite(output.iTotalFrames, output.iFrameRate);
    return kOk;
  }

  // The linear sound to shape: the source itself, or what its decompressor makes of it.
  SoundFormat linear = src;
  HostRef<IQelByteStream> linearStream;
  SampleLayout layout;
  if (!IsNullId(src.Compressor)) {
    SoundFormat coded = src;
    coded.iDataSize = static_cast<int32_t>(size);
    if (QelResult r = OpenDecodingStage(context, src.Compressor, coded, source, &linear, linearStream.Out())) return r;
    size = static_cast<uint32_t>(linear.iDataSize);
    if (!bitsAsked) want.bits = linear.iBitsPerSample;  // the source's width is the decoded one
    layout = SampleLayout::kHost;
  } else {
    source->AddRef();
    *linearStream.Out() = source;
    layout = ResolveSampleLayout(src, source);
  }

  PcmShape in;
  if (!CodingOfFormat(linear, layout, &in.coding)) return ErrFormatNotSupported;
  in.channels = linear.iNumChannels;
  in.frameRate = linear.iFrameRate;
  // Sound without channels or a frame rate (an AU header may say 0 Hz) has no frames to
  // count or convert.
  if (in.channels <= 0 || in.frameRate <= 0) return ErrFormatNotSupported;
  PcmShape shaped;
  if (compress) {
    shaped.coding = CoderInput(want.compressor, linear);
  } else if (!CodingOf(want.bits, SampleLayout::kHost, &shaped.coding)) {
    return ErrFormatNotSupported;
  }
  shaped.channels = want.channels;
  shaped.frameRate = want.frameRate;
  // Sizes in 64 bits: a channel count near 2^31 times the bytes of a sample does not
  // fit 32, and what does not fit a record's size is refused before anything is made.
  const int64_t inFrameBytes = static_cast<int64_t>(BytesOf(in.coding)) * in.channels;
  const int64_t outFrameBytes = static_cast<int64_t>(BytesOf(shaped.coding)) * shaped.channels;
  const int64_t inFrames = size / inFrameBytes;
  const int64_t outBytes = PcmStream::FramesAtRate(inFrames, in.frameRate, shaped.frameRate) * outFrameBytes;
  if (outBytes > kMaxDataSize || outFrameBytes > kMaxDataSize) {
    context.run().SoundTooLarge(std::max(outBytes, outFrameBytes));
    return ErrFileTooLarge;
  }

  HostRef<IQelByteStream> pcm;
  int64_t outFrames = 0;
  if (QelResult r = PcmStream::Create(context, linearStream.get(), in, inFrames, shaped, pcm.Out(), &outFrames,
                                      static_cast<ResampleQuality>(quality)))
    return r;
  if (dither != 0) static_cast<PcmStream*>(pcm.get())->EnableDither();
  SoundFormat pcmFormat = MakeHostPcmFormat(shaped.frameRate, shaped.channels, BitsOf(shaped.coding),
                                            static_cast<int32_t>(outFrames * outFrameBytes));
  pcmFormat.SampleType = IsFloat(shaped.coding) ? HostFloatSampleType : familyId;

  if (!compress) {
    *outputFormat = pcmFormat;
    *out = pcm.Detach();
    context.run().FramesToWrite(outFrames, shaped.frameRate);
    return kOk;
  }
  SoundFormat coded;
  HostRef<IQelByteStream> encoder;
  if (QelResult r = OpenEncodingStage(context, want.compressor, pcmFormat, pcm.get(), &coded, encoder.Out())) return r;
  coded.iDataOffset = 0;
  coded.SampleType = familyId;
  *outputFormat = coded;
  *out = encoder.Detach();
  context.run().FramesToWrite(outFrames, shaped.frameRate);
  return kOk;
}

}  // namespace minihost
