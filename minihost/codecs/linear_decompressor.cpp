/*
 * Decodes wider linear AU sound by turning its stored samples into the host's byte order, block by
 * block.
 */
#include "minihost/codecs/linear_decompressor.h"

#include <cstring>

#include "minihost/codecs/coded_format.h"
#include "minihost/service_entry.h"

namespace minihost {

QelResult QEL_CALL LinearDecompressor::CheckFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kFilterCheckFormat, [&]() -> QelResult { return CheckAuEncoding(formatDict, encoding_.code); });
}

uint32_t LinearDecompressor::CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out) {
  const uint32_t bytes = units * UnitBytes();
  // Copied first because the recoding works in place; both codings have the same width.
  std::memcpy(out, in, bytes);
  RecodeInPlace(encoding_.stored, encoding_.decoded, out, units);
  return bytes;
}

}  // namespace minihost
