// AlawDecompressor: the host's A-law decoder (IQelSoundDecompress): A-law bytes in,
// the host's 16-bit samples out.
#pragma once

#include "minihost/codecs/block_filter.h"

namespace minihost {

class AlawDecompressor final : public BlockFilter<AlawDecompressor, IQelSoundDecompress> {
 public:
  explicit AlawDecompressor(HostContext& context) : BlockFilter(context) {}

  // Sound of the AU family coded with the host's A-law number.
  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;

  QelResult Configure(IQelValueDict*) { return kOk; }
  uint32_t UnitBytes() const { return 1; }
  uint32_t OutputBytesPerUnit() const { return 2; }
  uint32_t CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out);
};

}  // namespace minihost
