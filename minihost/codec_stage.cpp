/*
 * Builds the decoding and encoding stages that turn one byte stream into another through a
 * compressor class. Both make an instance of the class, query it for its filter and its
 * compression info, and set the filter up on a dictionary describing the input. A second
 * dictionary with the same contents is then rewritten by the compression info to learn the output
 * format. Only when every step has succeeded is a FilterStream created over the source and the
 * output format handed back; on failure *out stays null.
 */
#include "minihost/codec_stage.h"

#include "frame/host_ref.h"
#include "minihost/class_instance.h"
#include "minihost/filter_stream.h"
#include "minihost/format_dict.h"
#include "minihost/host_context.h"
#include "minihost/value_dict.h"

namespace minihost {

namespace {

// The format dictionary a filter is set up with, and the one its compression info rewrites.
QelResult MakeFormatDict(HostContext& context, const SoundFormat& format, HostRef<IQelValueDict>* out) {
  // The dictionary is filled before *out is assigned, so a failed PutFormat leaves the caller's
  // reference as it was.
  HostRef<IQelValueDict> dict(new ValueDict(context));
  if (QelResult r = PutFormat(dict.get(), format, context.registry())) return r;
  *out = std::move(dict);
  return kOk;
}

// A null compressor alone is not enough: a 24-bit format without one is refused too.
bool IsLinear(const SoundFormat& f) { return IsNullId(f.Compressor) && (f.iBitsPerSample == 8 || f.iBitsPerSample == 16); }

}  // namespace

// Treats E_NOTIMPL as "cannot tell" and returns kOk with -1 in the affected outputs, while other
// non-zero results are passed on. A stream at 24 with its end at 1024 gives position 24 and
// remaining 1000.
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
  // An end before the current position is no usable length, so remaining stays -1.
  if (end >= pos) *remaining = static_cast<int64_t>(end) - pos;
  return kOk;
}

QelResult OpenDecodingStage(HostContext& context, const ClassId& compressorId, const SoundFormat& sourceFormat,
                            IQelByteStream* source, SoundFormat* outputFormat, IQelByteStream** out) {
  *out = nullptr;
  // Works on a copy, so the caller's record keeps its own compressor and size.
  SoundFormat coded = sourceFormat;
  coded.Compressor = compressorId;
  int64_t start = 0;
  int64_t remaining = 0;
  if (QelResult r = ProbeStream(source, &start, &remaining)) return r;
  // The unsigned cast makes a negative size look huge: -1 becomes 4294967295, which exceeds what
  // the source holds and is replaced. A size smaller than the remaining bytes is kept, and nothing
  // is corrected when the stream cannot tell its length.
  if (remaining >= 0 && static_cast<uint32_t>(coded.iDataSize) > remaining) {
    coded.iDataSize = static_cast<int32_t>(remaining);
    FillDerivedFields(&coded);
  }

  ClassInstance instance;
  if (QelResult r = instance.Make(context, compressorId)) return r;
  HostRef<IQelSoundDecompress> filter;
  if (QelResult r = instance.Query(filter.Out())) return r;
  HostRef<IQelCompressionInfo> info;
  if (QelResult r = instance.Query(info.Out())) return r;

  HostRef<IQelValueDict> setup;
  if (QelResult r = MakeFormatDict(context, coded, &setup)) return r;
  if (QelResult r = filter->CheckFormat(setup.get())) return r;
  if (QelResult r = filter->Setup(0, 0, setup.get(), 0)) return r;

  // A separate dictionary is needed because ToUncompressedFormat changes what it is given, while
  // setup must go on describing the coded input when it is passed to the FilterStream.
  HostRef<IQelValueDict> rewritten;
  if (QelResult r = MakeFormatDict(context, coded, &rewritten)) return r;
  if (QelResult r = info->ToUncompressedFormat(rewritten.get())) return r;
  SoundFormat decoded;
  if (QelResult r = GetFormat(rewritten.get(), &decoded)) return r;
  if (!IsLinear(decoded)) return ErrFormatNotSupported;
  SetSampleLayout(&decoded, SampleLayout::kHost);

  // The decoded size is declared only if the source could report its length. Otherwise it would
  // rest on an unchecked record size, so -1 is passed instead.
  const int64_t declared = remaining >= 0 ? static_cast<int64_t>(static_cast<uint32_t>(decoded.iDataSize)) : -1;
  *out = new FilterStream(context, filter.get(), setup.get(), source, start, declared, SampleLayout::kHost);
  *outputFormat = decoded;
  return kOk;
}

// Unlike decoding, this does not measure the source; the coded size is derived from linearFormat,
// so a wrong size there carries through to *outputFormat.
QelResult OpenEncodingStage(HostContext& context, const ClassId& compressorId, const SoundFormat& linearFormat,
                            IQelByteStream* source, SoundFormat* outputFormat, IQelByteStream** out) {
  *out = nullptr;
  ClassInstance instance;
  if (QelResult r = instance.Make(context, compressorId)) return r;
  HostRef<IQelSoundCompress> filter;
  if (QelResult r = instance.Query(filter.Out())) return r;
  HostRef<IQelCompressionInfo> info;
  if (QelResult r = instance.Query(info.Out())) return r;

  HostRef<IQelValueDict> setup;
  if (QelResult r = MakeFormatDict(context, linearFormat, &setup)) return r;
  // A compressor that does not check formats accepts what it is set up with.
  const QelResult check = filter->CheckFormat(setup.get());
  if (check != kOk && check != E_NOTIMPL) return check;
  if (QelResult r = filter->Setup(0, 0, setup.get(), 0)) return r;

  HostRef<IQelValueDict> rewritten;
  if (QelResult r = MakeFormatDict(context, linearFormat, &rewritten)) return r;
  if (QelResult r = info->ToCompressedFormat(rewritten.get())) return r;
  SoundFormat coded;
  if (QelResult r = GetFormat(rewritten.get(), &coded)) return r;
  // The rewritten format must name a compressor, or it would still describe linear sound. Its size
  // is passed on as the declared length, where a negative number could not be a byte count.
  if (IsNullId(coded.Compressor) || coded.iDataSize < 0) return ErrFormatNotSupported;
  SetSampleLayout(&coded, SampleLayout::kStored);

  int32_t start = 0;
  const QelResult atStart = source->GetPosition(&start);
  // A source that does not implement GetPosition is still accepted, with -1 as its start.
  if (atStart != kOk && atStart != E_NOTIMPL) return atStart;
  *out = new FilterStream(context, filter.get(), setup.get(), source, atStart == kOk ? start : -1, coded.iDataSize,
                          SampleLayout::kStored);
  *outputFormat = coded;
  return kOk;
}

}  // namespace minihost
