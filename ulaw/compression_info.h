// ulaw_IQelCompressionInfo: rewrites a format dictionary between a linear format and
// the mu-law format the ulaw compressor makes of it.
#pragma once

#include "frame/interface_object.h"
#include "host/qel_interfaces.h"

class ulaw_IQelCompressionInfo final : public InterfaceObject<ulaw_IQelCompressionInfo, IQelCompressionInfo> {
 public:
  explicit ulaw_IQelCompressionInfo(InstanceHeader* owner);

  QelResult QEL_CALL ToCompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ToUncompressedFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL ReservedOperation(int32_t a, int32_t b, int32_t c, int32_t d) override;
};
