// ulaw_IQelSoundCompress: the ulaw class's compressor filter. It reads linear sound
// (16-bit signed little-endian samples, or 8-bit unsigned ones with 128 as silence)
// from a source stream, codes each sample to one mu-law byte and writes the bytes to
// an output stream, at most one block of up to 4096 input bytes per Convert.
#pragma once

#include <cstdint>

#include "ulaw/buffered_filter.h"
#include "ulaw/filter_tables.h"
#include "ulaw/mulaw_coding.h"

class ulaw_IQelSoundCompress final : public UlawBufferedFilter<ulaw_IQelSoundCompress, UlawCompressTable> {
 public:
  static constexpr uint32_t kOutputBufferSize = 4096;

  explicit ulaw_IQelSoundCompress(InstanceHeader* owner);

  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL Setup(int32_t first, int32_t second, IQelValueDict* formatDict, int32_t fourth) override;
  QelResult QEL_CALL FlushOutput() override;
  // Defined here so that the coding loops, which call it on the filter itself, inline it.
  int32_t QEL_CALL EncodeSample(int32_t sample, const int16_t* exponentTable) override {
    return ::EncodeSample(sample, exponentTable);
  }
  QelResult QEL_CALL ConvertStep(IQelByteStream* source, IQelByteStream* output) override;

 private:
  uint32_t TakeBlock();
  void EncodeLinear8(const uint8_t* in, uint32_t count);
  void EncodeLinear16(const uint8_t* in, uint32_t sampleCount);
  void CarrySplitSample(uint32_t offset);

  int32_t bitsPerSample_ = 0;  // 16 selects 16-bit input, anything else 8-bit
  // 1 while inputBuffer_[0] holds the first byte of a 16-bit sample whose second byte
  // the next read delivers; 0 otherwise.
  uint32_t carriedBytes_ = 0;
  uint8_t outputBuffer_[kOutputBufferSize];  // pendingCount_ code bytes at its front
};
