#include "ulaw/sound_decompress.h"

#include "frame/class_hooks.h"

ulaw_IQelSoundDecompress::ulaw_IQelSoundDecompress(InstanceHeader* owner) : InterfaceObject(owner) {}
ulaw_IQelSoundDecompress::~ulaw_IQelSoundDecompress() = default;

QelResult ulaw_IQelSoundDecompress::CheckFormat(IQelValueDict*) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundDecompress::Setup(int32_t, int32_t, IQelValueDict*, int32_t) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundDecompress::ReservedOperation(int32_t, int32_t, int32_t, int32_t) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundDecompress::Convert(IQelByteStream*, IQelByteStream*) { return E_NOTIMPL; }
QelResult ulaw_IQelSoundDecompress::ReleaseOutput(int32_t, int32_t) { return kOk; }
QelResult ulaw_IQelSoundDecompress::Finish() { return kOk; }
QelResult ulaw_IQelSoundDecompress::FlushOutput() { return E_NOTIMPL; }
int32_t ulaw_IQelSoundDecompress::DecodeSample(int32_t, const int16_t*) { return 0; }
QelResult ulaw_IQelSoundDecompress::ConvertStep(IQelByteStream*, IQelByteStream*) { return E_NOTIMPL; }

QelResult QEL_CALL Construct_ulaw_IQelSoundDecompress(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelSoundDecompress>(instance, interfaceOut);
}
