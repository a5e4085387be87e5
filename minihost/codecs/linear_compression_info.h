// LinearCompressionInfo: the compression info (IQelCompressionInfo) of one of the
// host's wider linear AU encodings: linear sound of any width the host has becomes
// the encoding's samples, one for one; the encoding's sound decodes to the host's
// layout at its own width, the same number of bytes in whole samples.
#pragma once

#include "minihost/codecs/linear_encodings.h"
#include "minihost/host_object.h"
#include "minihost/service_entry.h"

namespace minihost {

class LinearCompressionInfo final : public HostObject<LinearCompressionInfo, IQelCompressionInfo> {
 public:
  LinearCompressionInfo(HostContext& context, const LinearEncoding& encoding)
      : HostObject(context), encoding_(encoding) {}

  QelResult QEL_CALL ToCompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ToUncompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ReservedOperation(int32_t, int32_t, int32_t, int32_t) override {
    return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
  }

 private:
  const LinearEncoding& encoding_;
};

}  // namespace minihost
