// LinearDecompressor: the host's decoder of one of the wider linear AU encodings
// (IQelSoundDecompress): the file's big-endian samples in, the same samples in the
// host's layout out, little-endian at their own width.
#pragma once

#include "minihost/codecs/block_filter.h"
#include "minihost/codecs/linear_encodings.h"

namespace minihost {

class LinearDecompressor final : public BlockFilter<LinearDecompressor, IQelSoundDecompress> {
 public:
  LinearDecompressor(HostContext& context, const LinearEncoding& encoding)
      : BlockFilter(context), encoding_(encoding) {}

  // Sound of the AU family coded with this encoding's number.
  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;

  QelResult Configure(IQelValueDict*) { return kOk; }
  uint32_t UnitBytes() const { return static_cast<uint32_t>(BytesOf(encoding_.stored)); }
  uint32_t OutputBytesPerUnit() const { return UnitBytes(); }
  uint32_t CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out);

 private:
  const LinearEncoding& encoding_;
};

}  // namespace minihost
