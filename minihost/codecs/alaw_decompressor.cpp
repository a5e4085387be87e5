#include "minihost/codecs/alaw_decompressor.h"

#include "minihost/codecs/alaw_coding.h"
#include "minihost/minihost.h"

namespace minihost {

QelResult QEL_CALL AlawDecompressor::CheckFormat(IQelValueDict* formatDict) {
  if (QelResult r = Check(HostOp::kFilterCheckFormat)) return r;
  if (formatDict == nullptr) return ErrBadParameter;
  ClassId sampleType;
  if (QelResult r = formatDict->Get(kDictId, &sampleType, 16, "SoundFormat_SampleType")) return r;
  if (sampleType != AuClassId) return ErrFormatNotSupported;
  int32_t code = 0;
  if (QelResult r = formatDict->Get(kDictInteger, &code, 4, "SoundFormat_OutputFormatID")) return r;
  return code == kAlawCompressorId ? kOk : ErrFormatNotSupported;
}

uint32_t AlawDecompressor::CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out) {
  AlawDecodeToLittle16(in, units, out);
  return units * 2;
}

}  // namespace minihost
