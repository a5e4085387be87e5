// ImportBufferReceptor: the host's IQelReceptorSoundBuffer for an import. It lends
// the reader one buffer after another, the same block each time, and passes what is
// committed in it to the sink.
#pragma once

#include <vector>

#include "cli/import/sound_sink.h"
#include "minihost/host_object.h"

class ImportBufferReceptor final : public minihost::HostObject<ImportBufferReceptor, IQelReceptorSoundBuffer> {
 public:
  ImportBufferReceptor(minihost::HostContext& context, SoundSink& sink);

  QelResult QEL_CALL SetClient(IQelUnknown* client) override;
  QelResult QEL_CALL Notify(int32_t value) override;
  QelResult QEL_CALL NegotiateFormat(int32_t frameRateCount, int32_t* frameRates, int32_t frameRateFlags,
                                     int32_t sampleSizeCount, int32_t* sampleSizes, int32_t typeCount, ClassId* types,
                                     int32_t compressorCount, ClassId* compressors) override;
  QelResult QEL_CALL SetSoundFormat(const SoundFormat* format) override;
  QelResult QEL_CALL RequestBuffer(uint32_t bytesDue, void** bufferOut, uint32_t* sizeOut) override;
  QelResult QEL_CALL CommitBuffer(void* buffer, uint32_t count) override;

 private:
  SoundSink& sink_;
  bool decoded_ = false;  // the reader was asked for decoded sound, which comes in the host's layout
  std::vector<uint8_t> buffer_;
  uint32_t lent_ = 0;  // size of the buffer last lent
};
