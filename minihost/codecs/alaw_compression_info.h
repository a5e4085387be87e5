// AlawCompressionInfo: the host's A-law compression info (IQelCompressionInfo): a
// linear format as A-law has it (8 bits, one byte a sample) and back (16 bits).
#pragma once

#include "minihost/host_object.h"
#include "minihost/service_entry.h"

namespace minihost {

class AlawCompressionInfo final : public HostObject<AlawCompressionInfo, IQelCompressionInfo> {
 public:
  explicit AlawCompressionInfo(HostContext& context) : HostObject(context) {}

  QelResult QEL_CALL ToCompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ToUncompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ReservedOperation(int32_t, int32_t, int32_t, int32_t) override {
    return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
  }
};

}  // namespace minihost
