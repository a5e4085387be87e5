// The ADPCM AU encodings the host decodes through libsndfile: G.721 (4 bits a sample)
// and G.723 at 3 and 5 bits a sample, mono. libsndfile codes them in blocks of 120
// samples, and a file's last block, however short, decodes to all 120: the decoded
// sound is whole blocks, as libsndfile reads the same file.
#pragma once

#include <cstdint>

#include "minihost/format/au_file_format.h"
#include "minihost/host_classes.h"

namespace minihost {

struct G72xEncoding {
  ClassId classId;
  const char* name;    // its "CompressorName"
  int32_t code;        // the AU encoding, its "CompressorID"
  int32_t blockBytes;  // coded bytes of a block of kG72xBlockSamples
};

inline constexpr int32_t kG72xBlockSamples = 120;

inline constexpr G72xEncoding kG72xEncodings[] = {
    {G721ClassId, "g721", kAuG721, 60},
    {G723_24ClassId, "g723_24", kAuG723_24, 45},
    {G723_40ClassId, "g723_40", kAuG723_40, 75},
};

// The entry of a class; null for a class that is none of these.
const G72xEncoding* FindG72xEncoding(const ClassId& classId);

// The samples libsndfile decodes from dataBytes of a coding: whole blocks.
int64_t G72xDecodedSamples(const G72xEncoding& encoding, int64_t dataBytes);

}  // namespace minihost
