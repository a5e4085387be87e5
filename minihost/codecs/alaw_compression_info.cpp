#include "minihost/codecs/alaw_compression_info.h"

#include <cstring>

#include "minihost/services/format_dict.h"
#include "minihost/host_context.h"

namespace minihost {

namespace {

// One sample of every channel per frame, whatever the width: sizes follow the width.
void SetWidth(SoundFormat* f, int32_t bits, int64_t samples) {
  f->iBitsPerSample = bits;
  f->iDataSize = static_cast<int32_t>(samples * (bits / 8));
  std::memset(f->iReserved, 0, sizeof f->iReserved);
  FillDerivedFields(f);
}

}  // namespace

QelResult QEL_CALL AlawCompressionInfo::ToCompressedFormat(IQelValueDict* formatDict) {
  if (QelResult r = Check(HostOp::kToCompressedFormat)) return r;
  SoundFormat f;
  if (QelResult r = GetFormat(formatDict, &f)) return r;
  if (f.iBitsPerSample != 8 && f.iBitsPerSample != 16) return ErrFormatNotSupported;
  SetWidth(&f, 8, f.iDataSize / (f.iBitsPerSample / 8));
  f.Compressor = AlawClassId;
  SetSampleLayout(&f, SampleLayout::kStored);
  return PutFormat(formatDict, f, context().registry());
}

QelResult QEL_CALL AlawCompressionInfo::ToUncompressedFormat(IQelValueDict* formatDict) {
  if (QelResult r = Check(HostOp::kToUncompressedFormat)) return r;
  SoundFormat f;
  if (QelResult r = GetFormat(formatDict, &f)) return r;
  if (f.iBitsPerSample != 8) return ErrFormatNotSupported;
  // Twice the size must still be a size.
  if (f.iDataSize < 0 || f.iDataSize > 0x3FFFFFFF) return ErrFileTooLarge;
  SetWidth(&f, 16, f.iDataSize);
  f.Compressor = NullId;
  SetSampleLayout(&f, SampleLayout::kHost);
  return PutFormat(formatDict, f, context().registry());
}

}  // namespace minihost
