#include "au/reader.h"

#include "frame/class_hooks.h"

AU_IQelReader::AU_IQelReader(InstanceHeader* owner) : InterfaceObject(owner) {}

AU_IQelReader::~AU_IQelReader() {
  if (mediaItem_) mediaItem_->Release();
}

QelResult AU_IQelReader::CountReceptorKinds(int32_t*) { return E_NOTIMPL; }
QelResult AU_IQelReader::GetReceptorKind(int32_t, InterfaceId*) { return E_NOTIMPL; }
QelResult AU_IQelReader::SetMediaItem(IQelMediaItem*) { return E_NOTIMPL; }
QelResult AU_IQelReader::SetImportOptions(IQelValueDict*) { return kOk; }
QelResult AU_IQelReader::GetImportOptions(IQelValueDict**) { return E_NOTIMPL; }
QelResult AU_IQelReader::NewDefaultImportOptions(IQelValueDict**) { return E_NOTIMPL; }
QelResult AU_IQelReader::GetIndexedValue(int32_t, int32_t*) { return E_NOTIMPL; }
QelResult AU_IQelReader::CheckPair(int32_t, int32_t) { return E_NOTIMPL; }
QelResult AU_IQelReader::GetSingleValue(int32_t*) { return E_NOTIMPL; }
QelResult AU_IQelReader::GetIndexedText(int32_t, char*, int32_t*) { return E_NOTIMPL; }
QelResult AU_IQelReader::SetSingleValue(int32_t) { return E_NOTIMPL; }
QelResult AU_IQelReader::ReadToReceptor(IQelUnknown*, const InterfaceId*) { return E_NOTIMPL; }
QelResult AU_IQelReader::OpenSourceStream(IQelMediaItem*, IQelByteStream**) { return E_NOTIMPL; }

QelResult QEL_CALL Construct_AU_IQelReader(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelReader>(instance, interfaceOut);
}
