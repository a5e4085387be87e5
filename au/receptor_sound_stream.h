// The AU class's sound-stream receptor: the receiving end of an export. A source
// fills it with the sound's format, its stream and possibly one further object; the
// writer takes them out again with GetReceived and writes the file from them.
#pragma once

#include "frame/host_ref.h"
#include "frame/interface_object.h"
#include "host/qel_interfaces.h"

class AU_IQelReceptorSoundStream final : public InterfaceObject<AU_IQelReceptorSoundStream, IQelReceptorSoundStream> {
 public:
  explicit AU_IQelReceptorSoundStream(InstanceHeader* owner);
  ~AU_IQelReceptorSoundStream();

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
  HostRef<IQelByteStream> soundStream_;
  HostRef<IQelValueDict> formatDict_;
  HostRef<IQelUnknown> extra_;
};
