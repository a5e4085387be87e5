#include "au/stream_reader.h"

#include "frame/class_hooks.h"

AU_IQelStreamReader::AU_IQelStreamReader(InstanceHeader* owner) : InterfaceObject(owner) {}

AU_IQelStreamReader::~AU_IQelStreamReader() {
  if (soundStream_) soundStream_->Release();
  if (soundReceptor_) soundReceptor_->Release();
  if (mediaInfoReceptor_) mediaInfoReceptor_->Release();
}

QelResult AU_IQelStreamReader::AddReceptor(IQelUnknown*, const InterfaceId*) { return E_NOTIMPL; }
QelResult AU_IQelStreamReader::CountStreams(int32_t*) { return E_NOTIMPL; }
QelResult AU_IQelStreamReader::GetStreamInfo(int32_t, void*) { return E_NOTIMPL; }
QelResult AU_IQelStreamReader::ReadStream(IQelByteStream*) { return E_NOTIMPL; }
QelResult AU_IQelStreamReader::ParseHeader(IQelByteStream*, IQelReceptorMediaInfo*, SoundFormat*) { return E_NOTIMPL; }
QelResult AU_IQelStreamReader::ReservedPair8(int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::ReservedPair9(int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::ReservedTriple10(int32_t, int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::ReservedPair11(int32_t, int32_t) { return kOk; }
QelResult AU_IQelStreamReader::PumpBuffers(IQelByteStream*, IQelReceptorSoundBuffer*, uint32_t) { return E_NOTIMPL; }
QelResult AU_IQelStreamReader::AttachDecoder() { return E_NOTIMPL; }

QelResult QEL_CALL Construct_AU_IQelStreamReader(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<AU_IQelStreamReader>(instance, interfaceOut);
}
