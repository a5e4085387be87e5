// AlawCompressor: the host's A-law coder (IQelSoundCompress): the host's linear
// samples in (16-bit, or 8-bit widened as (b - 128) << 8), one A-law byte each out.
#pragma once

#include "minihost/codecs/block_filter.h"

namespace minihost {

class AlawCompressor final : public BlockFilter<AlawCompressor, IQelSoundCompress> {
 public:
  explicit AlawCompressor(HostContext& context) : BlockFilter(context) {}

  // Linear sound of 8 or 16 bits.
  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;

  QelResult Configure(IQelValueDict* formatDict);
  uint32_t UnitBytes() const { return bits_ == 16 ? 2 : 1; }
  uint32_t OutputBytesPerUnit() const { return 1; }
  uint32_t CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out);

 private:
  int32_t bits_ = 16;
};

}  // namespace minihost
