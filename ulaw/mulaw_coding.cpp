#include "ulaw/mulaw_coding.h"

// Significant bits of the index: the segment of a biased magnitude from its bits 8-14.
const int16_t kExponentTable[128] = {
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,  // 0-15
    5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5,  // 16-31
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  // 32-47
    6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,  // 48-63
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // 64-79
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // 80-95
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // 96-111
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  // 112-127
};

// 132 x (2^e - 1): the encoder's bias of 132 carried through each segment's doubling.
const int16_t kSegmentBias[8] = {0, 132, 396, 924, 1980, 4092, 8316, 16764};

namespace {

constexpr MulawEncodeCodes MakeEncodeCodes() {
  MulawEncodeCodes codes{};
  for (int32_t sample = -32768; sample <= 32767; ++sample)
    codes.code[static_cast<uint16_t>(sample)] = EncodeSampleLanes(static_cast<int16_t>(sample));
  return codes;
}

}  // namespace

// Made at compile time: read-only data of the module, paged in as it is read.
constexpr MulawEncodeCodes kEncodeCodes = MakeEncodeCodes();
