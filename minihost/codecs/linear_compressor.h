// LinearCompressor: the host's coder of one of the wider linear AU encodings
// (IQelSoundCompress): linear samples in the host's layout in, of any width the host
// has, integer or float, one sample each out in the encoding's big-endian coding.
// Samples are converted as the host's converters convert them: exact where the
// encoding holds them, rounded and clipped where it is narrower.
#pragma once

#include "minihost/codecs/block_filter.h"
#include "minihost/codecs/linear_encodings.h"

namespace minihost {

class LinearCompressor final : public BlockFilter<LinearCompressor, IQelSoundCompress> {
 public:
  LinearCompressor(HostContext& context, const LinearEncoding& encoding)
      : BlockFilter(context), encoding_(encoding), input_(encoding.decoded) {}

  // Linear sound of a width and kind the host has.
  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;

  QelResult Configure(IQelValueDict* formatDict);
  uint32_t UnitBytes() const { return static_cast<uint32_t>(BytesOf(input_)); }
  uint32_t OutputBytesPerUnit() const { return static_cast<uint32_t>(BytesOf(encoding_.stored)); }
  uint32_t CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out);

 private:
  const LinearEncoding& encoding_;
  SampleCoding input_;
};

}  // namespace minihost
