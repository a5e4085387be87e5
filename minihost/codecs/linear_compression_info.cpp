#include "minihost/codecs/linear_compression_info.h"

#include "minihost/codecs/coded_format.h"
#include "minihost/host_classes.h"
#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {
constexpr int64_t kMaxDataSize = 0x7FFFFFFF;
}  // namespace

QelResult QEL_CALL LinearCompressionInfo::ToCompressedFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kToCompressedFormat, [&]() -> QelResult {
    return RewriteFormat(formatDict, context().registry(), encoding_.classId, [this](SoundFormat* f) {
      SampleCoding linear;
      if (!CodingOfFormat(*f, SampleLayout::kHost, &linear) || f->iDataSize < 0) return ErrFormatNotSupported;
      const int64_t samples = f->iDataSize / BytesOf(linear);
      if (samples * BytesOf(encoding_.stored) > kMaxDataSize) {
        context().run().SoundTooLarge(samples * BytesOf(encoding_.stored));
        return ErrFileTooLarge;
      }
      SetSampleWidth(f, BitsOf(encoding_.stored), samples);
      f->SampleType = AuClassId;
      return kOk;
    });
  });
}

QelResult QEL_CALL LinearCompressionInfo::ToUncompressedFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kToUncompressedFormat, [&]() -> QelResult {
    return RewriteFormat(formatDict, context().registry(), NullId, [this](SoundFormat* f) {
      // A size that is not known cannot be given as the decoded size.
      if (f->iDataSize < 0) return ErrFileTooLarge;
      // Whatever width the coded record gives (the AU reader gives 8 for every coded
      // encoding), the data holds samples of the encoding's width; a cut sample is none.
      SetSampleWidth(f, BitsOf(encoding_.decoded), f->iDataSize / BytesOf(encoding_.stored));
      if (IsFloat(encoding_.decoded)) {
        f->SampleType = HostFloatSampleType;
      } else if (f->SampleType == HostFloatSampleType) {
        f->SampleType = AuClassId;
      }
      return kOk;
    });
  });
}

}  // namespace minihost
