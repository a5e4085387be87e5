#include "minihost/codecs/linear_compressor.h"

#include <cstring>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {

// The coding of the linear samples formatDict describes, in the host's layout.
QelResult InputCoding(IQelValueDict* formatDict, SampleCoding* coding) {
  if (formatDict == nullptr) return ErrBadParameter;
  SoundFormat f;
  std::memset(&f, 0, sizeof f);
  if (QelResult r = formatDict->Get(kDictInteger, &f.iBitsPerSample, 4, "SoundFormat_iBitsPerSample")) return r;
  if (QelResult r = formatDict->Get(kDictId, &f.SampleType, 16, "SoundFormat_SampleType")) return r;
  return CodingOfFormat(f, SampleLayout::kHost, coding) ? kOk : ErrFormatNotSupported;
}

}  // namespace

QelResult QEL_CALL LinearCompressor::CheckFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kFilterCheckFormat, [&]() -> QelResult {
    SampleCoding coding;
    return InputCoding(formatDict, &coding);
  });
}

QelResult LinearCompressor::Configure(IQelValueDict* formatDict) { return InputCoding(formatDict, &input_); }

uint32_t LinearCompressor::CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out) {
  const uint32_t bytes = units * OutputBytesPerUnit();
  // Samples of the encoding's own kind and width are only reordered: every bit is
  // kept, a float's NaN payload too.
  if (RecodesInPlace(input_, encoding_.stored)) {
    std::memcpy(out, in, bytes);
    RecodeInPlace(input_, encoding_.stored, out, units);
  } else {
    context().run().SamplesClipped(ConvertFrames(input_, encoding_.stored, in, units, 1, 1, out));
  }
  return bytes;
}

}  // namespace minihost
