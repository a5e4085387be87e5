/*
 * Works out the format record of decoded ADPCM sound from the coded one, as 16-bit samples in
 * whole blocks, and refuses every request for a compressed format.
 */
#include "minihost/codecs/g72x_compression_info.h"

#include "minihost/codecs/coded_format.h"
#include "minihost/host_context.h"
#include "minihost/sample_layout.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {
constexpr int64_t kMaxDataSize = 0x7FFFFFFF;
}  // namespace

QelResult QEL_CALL G72xCompressionInfo::ToCompressedFormat(IQelValueDict*) {
  return Serve(HostOp::kToCompressedFormat, [&]() -> QelResult { return ErrFormatNotSupported; });
}

QelResult QEL_CALL G72xCompressionInfo::ToUncompressedFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kToUncompressedFormat, [&]() -> QelResult {
    return RewriteFormat(formatDict, context().registry(), NullId, [this](SoundFormat* f) {
      // A size that is not known cannot be given as the decoded size.
      if (f->iDataSize < 0) return ErrFileTooLarge;
      // A started block counts as a whole one: 61 bytes of g721, at 60 to a block, give 240
      // samples, so 480 decoded bytes.
      const int64_t samples = G72xDecodedSamples(encoding_, f->iDataSize);
      if (samples * 2 > kMaxDataSize) return ErrFileTooLarge;
      SetSampleWidth(f, 16, samples);
      return kOk;
    });
  });
}

}  // namespace minihost
