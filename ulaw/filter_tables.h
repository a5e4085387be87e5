// The operation tables of the two mu-law filters. The host drives a filter through
// slots 3 to 8 of IQelSoundFilter; the filters add three slots of their own after
// them, which they also call on themselves: 9 writes what is pending, 10 codes one
// sample and 11 reads and codes one block.
#pragma once

#include <cstdint>

#include "host/qel_interfaces.h"

class UlawCompressTable : public IQelSoundCompress {
 public:
  virtual QelResult QEL_CALL FlushOutput() = 0;  // 9
  // 10: the code byte of one linear sample, in the low 8 bits.
  virtual int32_t QEL_CALL EncodeSample(int32_t sample, const int16_t* exponentTable) = 0;
  virtual QelResult QEL_CALL ConvertStep(IQelByteStream* source, IQelByteStream* output) = 0;  // 11
};

class UlawDecompressTable : public IQelSoundDecompress {
 public:
  virtual QelResult QEL_CALL FlushOutput() = 0;  // 9
  // 10: the linear sample of the code byte in code's low 8 bits, sign-extended.
  virtual int32_t QEL_CALL DecodeSample(int32_t code, const int16_t* biasTable) = 0;
  virtual QelResult QEL_CALL ConvertStep(IQelByteStream* source, IQelByteStream* output) = 0;  // 11
};
