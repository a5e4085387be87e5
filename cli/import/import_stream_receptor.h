// ImportStreamReceptor: the host's IQelReceptorSoundStream for an import. It asks for
// the form the import wants, and reads the stream it is given to the end there and
// then, into the sink: the reader's file is open only for the length of its read.
#pragma once

#include <vector>

#include "cli/import/sound_sink.h"
#include "minihost/host_object.h"

class ImportStreamReceptor final : public minihost::HostObject<ImportStreamReceptor, IQelReceptorSoundStream> {
 public:
  ImportStreamReceptor(minihost::HostContext& context, SoundSink& sink);

  QelResult QEL_CALL SetClient(IQelUnknown* client) override;
  QelResult QEL_CALL Notify(int32_t value) override;
  QelResult QEL_CALL NegotiateFormat(int32_t frameRateCount, int32_t* frameRates, int32_t frameRateFlags,
                                     int32_t sampleSizeCount, int32_t* sampleSizes, int32_t typeCount, ClassId* types,
                                     int32_t compressorCount, ClassId* compressors) override;
  QelResult QEL_CALL SetSoundFormat(const SoundFormat* format) override;
  QelResult QEL_CALL SetSoundStream(IQelByteStream* stream) override;
  QelResult QEL_CALL SetExtra(IQelUnknown* extra) override;
  QelResult QEL_CALL GetReceived(IQelByteStream** soundStreamOut, IQelValueDict** formatDictOut,
                                 IQelUnknown** extraOut) override;

 private:
  void Drain(IQelByteStream* stream);

  SoundSink& sink_;
  SoundFormat format_{};
  std::vector<uint8_t> buffer_;
};
