/*
 * Codes linear samples to A-law, the width read from the dictionary at Setup choosing the encoder
 * for every later block.
 */
#include "minihost/codecs/alaw_compressor.h"

#include "minihost/codecs/alaw_coding.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {

QelResult LinearBits(IQelValueDict* formatDict, int32_t* bits) {
  if (QelResult r = formatDict->Get(kDictInteger, bits, 4, "SoundFormat_iBitsPerSample")) return r;
  return *bits == 8 || *bits == 16 ? kOk : ErrFormatNotSupported;
}

}  // namespace

QelResult QEL_CALL AlawCompressor::CheckFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kFilterCheckFormat, [&]() -> QelResult {
    if (formatDict == nullptr) return ErrBadParameter;
    int32_t bits = 0;
    return LinearBits(formatDict, &bits);
  });
}

QelResult AlawCompressor::Configure(IQelValueDict* formatDict) {
  int32_t bits = 0;
  if (QelResult r = LinearBits(formatDict, &bits)) return r;
  // Set only after the check, so a refused setup keeps the earlier width; UnitBytes and CodeBlock
  // both depend on it.
  bits_ = bits;
  return kOk;
}

uint32_t AlawCompressor::CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out) {
  if (bits_ == 16) {
    AlawEncodeLittle16(in, units, out);
  } else {
    AlawEncodeUnsigned8(in, units, out);
  }
  // One byte per sample: a full 16384-byte block of 16-bit input gives 8192.
  return units;
}

}  // namespace minihost
