// G72xCompressionInfo: the compression info (IQelCompressionInfo) of one of the host's
// ADPCM decoders: the encoding's sound decodes to 16-bit samples, whole blocks of
// them. There is no coder: nothing is compressed to these encodings.
#pragma once

#include "minihost/codecs/g72x_encodings.h"
#include "minihost/host_object.h"
#include "minihost/service_entry.h"

namespace minihost {

class G72xCompressionInfo final : public HostObject<G72xCompressionInfo, IQelCompressionInfo> {
 public:
  G72xCompressionInfo(HostContext& context, const G72xEncoding& encoding) : HostObject(context), encoding_(encoding) {}

  QelResult QEL_CALL ToCompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ToUncompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ReservedOperation(int32_t, int32_t, int32_t, int32_t) override {
    return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
  }

 private:
  const G72xEncoding& encoding_;
};

}  // namespace minihost
