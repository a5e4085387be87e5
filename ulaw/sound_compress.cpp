#include "ulaw/sound_compress.h"

#include "frame/class_hooks.h"

ulaw_IQelSoundCompress::ulaw_IQelSoundCompress(InstanceHeader* owner) : InterfaceObject(owner) {}
ulaw_IQelSoundCompress::~ulaw_IQelSoundCompress() = default;

QelResult ulaw_IQelSoundCompress::CheckFormat(IQelValueDict*) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundCompress::Setup(int32_t, int32_t, IQelValueDict*, int32_t) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundCompress::ReservedOperation(int32_t, int32_t, int32_t, int32_t) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundCompress::Convert(IQelByteStream*, IQelByteStream*) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundCompress::ReleaseOutput(int32_t, int32_t) { return kOk; }
QelResult ulaw_IQelSoundCompress::Finish() { return kOk; }
QelResult ulaw_IQelSoundCompress::FlushOutput() { return E_NOTIMPL; }
int32_t ulaw_IQelSoundCompress::EncodeSample(int32_t, const int16_t*) { return 0; }
QelResult ulaw_IQelSoundCompress::ConvertStep(IQelByteStream*, IQelByteStream*) { return E_NOTIMPL; }

QelResult QEL_CALL Construct_ulaw_IQelSoundCompress(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelSoundCompress>(instance, interfaceOut);
}
