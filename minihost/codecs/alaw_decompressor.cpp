/*
 * Decodes A-law bytes to 16-bit samples for BlockFilter, accepting only AU sound that carries the
 * A-law encoding number.
 */
#include "minihost/codecs/alaw_decompressor.h"

#include "host/qel_interfaces.h"
#include "minihost/codecs/alaw_coding.h"
#include "minihost/codecs/coded_format.h"
#include "minihost/format/au_file_format.h"
#include "minihost/host_classes.h"
#include "minihost/service_entry.h"

namespace minihost {

QelResult QEL_CALL AlawDecompressor::CheckFormat(IQelValueDict* formatDict) {
  return Serve(HostOp::kFilterCheckFormat, [&]() -> QelResult { return CheckAuEncoding(formatDict, kAuAlaw8); });
}

uint32_t AlawDecompressor::CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out) {
  AlawDecodeToLittle16(in, units, out);
  // Counted in bytes, not samples: a full block of 16384 codes fills all 32768 bytes of the output
  // buffer.
  return units * 2;
}

}  // namespace minihost
