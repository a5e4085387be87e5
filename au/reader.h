// AU_IQelReader: the AU class's reader. It opens its media item as an AU byte stream
// through the host's media services and has the instance's stream reader fill the
// receptor from it.
#pragma once

#include "frame/host_ref.h"
#include "frame/interface_object.h"
#include "host/qel_interfaces.h"

class AU_IQelReader final : public InterfaceObject<AU_IQelReader, IQelReader> {
 public:
  explicit AU_IQelReader(InstanceHeader* owner);
  ~AU_IQelReader();

  QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) override;
  QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) override;
  QelResult QEL_CALL SetMediaItem(IQelMediaItem* item) override;
  QelResult QEL_CALL SetImportOptions(IQelValueDict* options) override;
  QelResult QEL_CALL GetImportOptions(IQelValueDict** dictOut) override;
  QelResult QEL_CALL NewDefaultImportOptions(IQelValueDict** dictOut) override;
  QelResult QEL_CALL GetIndexedValue(int32_t index, int32_t* valueOut) override;
  QelResult QEL_CALL CheckPair(int32_t first, int32_t second) override;
  QelResult QEL_CALL GetSingleValue(int32_t* valueOut) override;
  QelResult QEL_CALL GetIndexedText(int32_t index, char* textOut, int32_t* lengthOut) override;
  QelResult QEL_CALL SetSingleValue(int32_t value) override;
  QelResult QEL_CALL ReadToReceptor(IQelUnknown* receptor, const InterfaceId* kind) override;
  QelResult QEL_CALL OpenSourceStream(IQelMediaItem* item, IQelByteStream** streamOut) override;

 private:
  HostRef<IQelMediaItem> mediaItem_;
};
