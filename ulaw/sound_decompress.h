// ulaw_IQelSoundDecompress: the ulaw class's decompressor filter, under which the
// class is registered as a compressor. It reads mu-law bytes from a source stream,
// decodes each to one signed 16-bit sample and writes the samples to an output
// stream, decoding the whole of each read as long as the output keeps up.
#pragma once

#include <cstdint>

#include "ulaw/buffered_filter.h"
#include "ulaw/filter_tables.h"
#include "ulaw/mulaw_coding.h"

class ulaw_IQelSoundDecompress final : public UlawBufferedFilter<ulaw_IQelSoundDecompress, UlawDecompressTable> {
 public:
  static constexpr uint32_t kOutputBufferSamples = 4096;

  explicit ulaw_IQelSoundDecompress(InstanceHeader* owner);

  QelResult QEL_CALL CheckFormat(IQelValueDict* formatDict) override;
  QelResult QEL_CALL Setup(int32_t first, int32_t second, IQelValueDict* formatDict, int32_t fourth) override;
  QelResult QEL_CALL FlushOutput() override;
  // Defined here so that the coding loops, which call it on the filter itself, inline it.
  int32_t QEL_CALL DecodeSample(int32_t code, const int16_t* biasTable) override {
    return ::DecodeSample(code, biasTable);
  }
  QelResult QEL_CALL ConvertStep(IQelByteStream* source, IQelByteStream* output) override;

 private:
  void DecodeBlock(uint32_t count);

  int32_t channelCount_ = 0;  // kept for the host; every byte decodes alone whatever its channel
  // 0 or 1: bytes of the first pending sample that the output has already taken. A
  // write that ends inside a sample leaves that sample pending, and the next write
  // starts at its second byte, so the output byte stream stays exact.
  uint32_t headBytesWritten_ = 0;
  int16_t outputBuffer_[kOutputBufferSamples];  // pendingCount_ samples at its front, native order
};
