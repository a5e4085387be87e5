// What this host decodes of the AU encodings (minihost/format/au_file_format.h), asked
// of its registry at run time, so that a codec registered for the AU family shows up
// here without a change to this file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Session;

// The encodings an import of this host reads, in increasing order: the linear ones the
// module reads itself and each code a decompressor is registered for in the AU family.
std::vector<int32_t> DecodedAuEncodings(Session& session);
bool HostDecodes(Session& session, int32_t code);
// "1 (8-bit G.711 mu-law), 2 (8-bit linear PCM)...".
std::string DescribeAuEncodings(const std::vector<int32_t>& codes);
