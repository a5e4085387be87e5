// The AU encodings by number: one table of their names and sample widths, and what
// this host decodes, asked of its registry at run time, so that a codec registered
// for the AU family shows up here without a change to this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Session;

struct AuEncoding {
  int32_t code;
  const char* name;
  double bitsPerSample;  // 0 where a sample has no fixed width
};

// The table's row for code; null for a number the AU format does not define.
const AuEncoding* FindAuEncoding(int32_t code);
// "8-bit G.711 mu-law"; "unknown" for a number the AU format does not define.
const char* AuEncodingName(int32_t code);

// The encodings an import of this host reads, in increasing order: the linear ones the
// module reads itself and each code a decompressor is registered for in the AU family.
std::vector<int32_t> DecodedAuEncodings(Session& session);
bool HostDecodes(Session& session, int32_t code);
// "1 (8-bit G.711 mu-law), 2 (8-bit linear PCM)...".
std::string DescribeAuEncodings(const std::vector<int32_t>& codes);
