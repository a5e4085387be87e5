/*
 * Finds an encoding's table entry by class and turns coded bytes into samples.
 */
#include "minihost/codecs/g72x_encodings.h"

namespace minihost {

const G72xEncoding* FindG72xEncoding(const ClassId& classId) {
  for (const G72xEncoding& e : kG72xEncodings)
    if (e.classId == classId) return &e;
  return nullptr;
}

int64_t G72xDecodedSamples(const G72xEncoding& encoding, int64_t dataBytes) {
  // Rounds up: 46 bytes at 45 a block make 2 blocks.
  const int64_t blocks = (dataBytes + encoding.blockBytes - 1) / encoding.blockBytes;
  return blocks * kG72xBlockSamples;
}

}  // namespace minihost
