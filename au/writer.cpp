#include "au/writer.h"

#include "frame/class_hooks.h"
#include "host/qel_ids.h"
#include "host/qel_results.h"

QelResult QEL_CALL Construct_AU_IQelWriter(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelWriter>(instance, interfaceOut);
}

AU_IQelWriter::AU_IQelWriter(InstanceHeader* owner) : InterfaceObject(owner) {}

AU_IQelWriter::~AU_IQelWriter() {
  source_.Reset();
  exportOptions_.Reset();
}

QelResult AU_IQelWriter::Construct() { return kOk; }

QelResult QEL_CALL AU_IQelWriter::CountReceptorKinds(int32_t*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::GetReceptorKind(int32_t, InterfaceId*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::SetSource(IQelReader*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::SetExportOptions(IQelValueDict*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::GetExportOptions(IQelValueDict**) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::NewDefaultExportOptions(IQelValueDict**) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::GetIndexedValue(int32_t, int32_t*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::GetSingleValue(int32_t*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::WriteToMediaItem(IQelMediaItem*) { return E_NOTIMPL; }
QelResult QEL_CALL AU_IQelWriter::WriteToStream(IQelByteStream*) { return E_NOTIMPL; }
