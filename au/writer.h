// The AU class's writer: exports the sound of a source reader as a Sun AU file into
// a media item or a byte stream, shaped by the export options.
#pragma once

#include "frame/host_ref.h"
#include "frame/interface_object.h"
#include "host/qel_interfaces.h"

class AU_IQelWriter final : public InterfaceObject<AU_IQelWriter, IQelWriter> {
 public:
  explicit AU_IQelWriter(InstanceHeader* owner);
  ~AU_IQelWriter();

  // Makes the default export options; a writer without them is not handed out.
  QelResult Construct();

  QelResult QEL_CALL CountReceptorKinds(int32_t* countOut) override;
  QelResult QEL_CALL GetReceptorKind(int32_t index, InterfaceId* kindOut) override;
  QelResult QEL_CALL SetSource(IQelReader* source) override;
  QelResult QEL_CALL SetExportOptions(IQelValueDict* options) override;
  QelResult QEL_CALL GetExportOptions(IQelValueDict** optionsOut) override;
  QelResult QEL_CALL NewDefaultExportOptions(IQelValueDict** optionsOut) override;
  QelResult QEL_CALL GetIndexedValue(int32_t selector, int32_t* valueOut) override;
  QelResult QEL_CALL GetSingleValue(int32_t* valueOut) override;
  QelResult QEL_CALL WriteToMediaItem(IQelMediaItem* item) override;
  QelResult QEL_CALL WriteToStream(IQelByteStream* target) override;
  // Forwards to the free WriteAuFile of au/au_file_writer.h; extra is not read.
  QelResult QEL_CALL WriteAuFile(IQelByteStream* soundStream, IQelValueDict* formatDict, IQelUnknown* extra,
                                 IQelByteStream* target) override;

 private:
  HostRef<IQelReader> source_;
  HostRef<IQelValueDict> exportOptions_;
};
