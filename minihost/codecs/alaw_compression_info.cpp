/*
 * Rewrites a format dictionary between linear sound and A-law through RewriteFormat. Each lambda
 * checks the sample width before it changes the record, so a refused format leaves the dictionary
 * untouched.
 */
#include "minihost/codecs/alaw_compression_info.h"

#include "minihost/codecs/coded_format.h"
#include "minihost/host_classes.h"
#include "minihost/host_context.h"
#include "minihost/sample_layout.h"
#include "minihost/service_entry.h"

namespace minihost {

QelResult QEL_CALL AlawCompressionInfo::ToCompressedFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kToCompressedFormat, [&]() -> QelResult {
    return RewriteFormat(formatDict, context().registry(), AlawClassId, [](SoundFormat* f) {
      if (f->iBitsPerSample != 8 && f->iBitsPerSample != 16) return ErrFormatNotSupported;
      // The last argument counts samples: 1001 bytes of 16-bit sound give 500, the odd byte
      // dropped, while 8-bit sound keeps its count.
      SetSampleWidth(f, 8, f->iDataSize / (f->iBitsPerSample / 8));
      return kOk;
    });
  });
}

QelResult QEL_CALL AlawCompressionInfo::ToUncompressedFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kToUncompressedFormat, [&]() -> QelResult {
    return RewriteFormat(formatDict, context().registry(), NullId, [](SoundFormat* f) {
      if (f->iBitsPerSample != 8) return ErrFormatNotSupported;
      // Twice the size must still be a size.
      if (f->iDataSize < 0 || f->iDataSize > 0x3FFFFFFF) return ErrFileTooLarge;
      // An A-law byte is one sample, so the byte count serves as the sample count.
      SetSampleWidth(f, 16, f->iDataSize);
      return kOk;
    });
  });
}

}  // namespace minihost
