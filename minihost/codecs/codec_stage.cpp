#include "minihost/codecs/codec_stage.h"

#include "frame/host_ref.h"
#include "minihost/convert/pcm_kernels.h"
#include "minihost/host_context.h"
#include "minihost/module/instance_ref.h"
#include "minihost/services/format_dict.h"
#include "minihost/services/value_dict.h"
#include "minihost/streams/filter_stream.h"

namespace minihost {

namespace {

// The format dictionary a filter is set up with, and the one its compression info rewrites.
QelResult MakeFormatDict(HostContext& context, const SoundFormat& format, HostRef<IQelValueDict>* out) {
  HostRef<IQelValueDict> dict(new ValueDict(context));
  if (QelResult r = PutFormat(dict.get(), format, context.registry())) return r;
  *out = std::move(dict);
  return kOk;
}

// Linear samples of a coding the host's converters take.
bool IsLinear(const SoundFormat& f) {
  SampleCoding coding;
  return IsNullId(f.Compressor) && CodingOfFormat(f, SampleLayout::kHost, &coding);
}

// What a codec stage is made of: a filter of the compressor's class, set up on the
// dictionary of the format it is given (kept for a restart), and the class's
// compression info, which tells the format it makes.
template <class Filter>
struct CodecParts {
  HostRef<Filter> filter;
  HostRef<IQelCompressionInfo> info;
  HostRef<IQelValueDict> setup;
};

// A filter that does not check formats (E_NOTIMPL) is taken to accept its setup only
// where uncheckedAccepted.
template <class Filter>
QelResult MakeCodecParts(HostContext& context, const ClassId& compressorId, const SoundFormat& format,
                         bool uncheckedAccepted, CodecParts<Filter>* parts) {
  InstanceRef instance;
  if (QelResult r = instance.Make(context, compressorId)) return r;
  if (QelResult r = instance.Query(parts->filter.Out())) return r;
  if (QelResult r = instance.Query(parts->info.Out())) return r;
  if (QelResult r = MakeFormatDict(context, format, &parts->setup)) return r;
  const QelResult check = parts->filter->CheckFormat(parts->setup.get());
  if (check != kOk && !(uncheckedAccepted && check == E_NOTIMPL)) return check;
  return parts->filter->Setup(0, 0, parts->setup.get(), 0);
}

enum class Rewrite { kToCompressed, kToUncompressed };

// format as the compression info rewrites it, through a dictionary of its own.
QelResult RewriteFormat(HostContext& context, IQelCompressionInfo* info, Rewrite rewrite, const SoundFormat& format,
                        SoundFormat* out) {
  HostRef<IQelValueDict> dict;
  if (QelResult r = MakeFormatDict(context, format, &dict)) return r;
  const QelResult r =
      rewrite == Rewrite::kToCompressed ? info->ToCompressedFormat(dict.get()) : info->ToUncompressedFormat(dict.get());
  if (r != kOk) return r;
  return GetFormat(dict.get(), out);
}

}  // namespace

QelResult ProbeStream(IQelByteStream* stream, int64_t* position, int64_t* remaining) {
  *position = -1;
  *remaining = -1;
  int32_t pos = 0;
  const QelResult atPos = stream->GetPosition(&pos);
  if (atPos == E_NOTIMPL) return kOk;
  if (atPos != kOk) return atPos;
  *position = pos;
  int32_t end = 0;
  const QelResult atEnd = stream->GetEnd(&end);
  if (atEnd == E_NOTIMPL) return kOk;
  if (atEnd != kOk) return atEnd;
  if (end >= pos) *remaining = static_cast<int64_t>(end) - pos;
  return kOk;
}

QelResult OpenDecodingStage(HostContext& context, const ClassId& compressorId, const SoundFormat& sourceFormat,
                            IQelByteStream* source, SoundFormat* outputFormat, IQelByteStream** out) {
  *out = nullptr;
  SoundFormat coded = sourceFormat;
  coded.Compressor = compressorId;
  int64_t start = 0;
  int64_t remaining = 0;
  if (QelResult r = ProbeStream(source, &start, &remaining)) return r;
  if (remaining >= 0 && static_cast<uint32_t>(coded.iDataSize) > remaining) {
    coded.iDataSize = static_cast<int32_t>(remaining);
    FillDerivedFields(&coded);
  }

  CodecParts<IQelSoundDecompress> parts;
  if (QelResult r = MakeCodecParts(context, compressorId, coded, /*uncheckedAccepted=*/false, &parts)) return r;
  SoundFormat decoded;
  if (QelResult r = RewriteFormat(context, parts.info.get(), Rewrite::kToUncompressed, coded, &decoded)) return r;
  if (!IsLinear(decoded)) return ErrFormatNotSupported;
  SetSampleLayout(&decoded, SampleLayout::kHost);

  const int64_t declared = remaining >= 0 ? static_cast<int64_t>(static_cast<uint32_t>(decoded.iDataSize)) : -1;
  *out = new FilterStream(context, parts.filter.get(), parts.setup.get(), source, start, declared, SampleLayout::kHost);
  *outputFormat = decoded;
  return kOk;
}

QelResult OpenEncodingStage(HostContext& context, const ClassId& compressorId, const SoundFormat& linearFormat,
                            IQelByteStream* source, SoundFormat* outputFormat, IQelByteStream** out) {
  *out = nullptr;
  // A compressor that does not check formats accepts what it is set up with.
  CodecParts<IQelSoundCompress> parts;
  if (QelResult r = MakeCodecParts(context, compressorId, linearFormat, /*uncheckedAccepted=*/true, &parts)) return r;
  SoundFormat coded;
  if (QelResult r = RewriteFormat(context, parts.info.get(), Rewrite::kToCompressed, linearFormat, &coded)) return r;
  if (IsNullId(coded.Compressor) || coded.iDataSize < 0) return ErrFormatNotSupported;
  SetSampleLayout(&coded, SampleLayout::kStored);

  int32_t start = 0;
  const QelResult atStart = source->GetPosition(&start);
  if (atStart != kOk && atStart != E_NOTIMPL) return atStart;
  *out = new FilterStream(context, parts.filter.get(), parts.setup.get(), source, atStart == kOk ? start : -1,
                          coded.iDataSize, SampleLayout::kStored);
  *outputFormat = coded;
  return kOk;
}

}  // namespace minihost
