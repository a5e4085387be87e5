// AU_IQelStreamReader: the AU class's import path. Receptors are attached with
// AddReceptor; ReadStream parses the header into the instance's record and delivers
// the sound to the sound receptor in the form it chose.
#pragma once

#include "frame/host_ref.h"
#include "frame/interface_object.h"
#include "host/qel_interfaces.h"

class AU_IQelStreamReader final : public InterfaceObject<AU_IQelStreamReader, IQelStreamReader> {
 public:
  explicit AU_IQelStreamReader(InstanceHeader* owner);
  ~AU_IQelStreamReader();

  QelResult QEL_CALL AddReceptor(IQelUnknown* receptor, const InterfaceId* kind) override;
  QelResult QEL_CALL CountStreams(int32_t* countOut) override;
  QelResult QEL_CALL GetStreamInfo(int32_t index, void* infoOut) override;
  QelResult QEL_CALL ReadStream(IQelByteStream* stream) override;
  QelResult QEL_CALL ParseHeader(IQelByteStream* stream, IQelReceptorMediaInfo* mediaInfo,
                                 SoundFormat* format) override;
  QelResult QEL_CALL ReservedPair8(int32_t first, int32_t second) override;
  QelResult QEL_CALL ReservedPair9(int32_t first, int32_t second) override;
  QelResult QEL_CALL ReservedTriple10(int32_t first, int32_t second, int32_t third) override;
  QelResult QEL_CALL ReservedPair11(int32_t first, int32_t second) override;
  QelResult QEL_CALL PumpBuffers(IQelByteStream* stream, IQelReceptorSoundBuffer* receptor, uint32_t count) override;
  QelResult QEL_CALL AttachDecoder() override;

  // The stream of the read in progress; null whenever no ReadStream is running.
  IQelByteStream* soundStream() const { return soundStream_.get(); }

 private:
  // Steps of ReadStream from the making of the sound stream on; soundStream_ is left
  // for ReadStream to release.
  QelResult Deliver(IQelByteStream* stream, int32_t start, bool decode, SoundFormat* format,
                    HostRef<IQelSoundServices>* sound);
  QelResult HandOver();
  void ReleaseSoundStream();
  // Both sound kinds begin with the operations of IQelReceptorSound.
  IQelReceptorSound* soundReceptor() const { return static_cast<IQelReceptorSound*>(soundReceptor_.get()); }

  HostRef<IQelByteStream> soundStream_;
  InterfaceId receptorKind_ = NullId;
  HostRef<IQelUnknown> soundReceptor_;
  HostRef<IQelUnknown> mediaInfoReceptor_;  // attached under the media-information kind
  int32_t receptorCount_ = 0;
};
