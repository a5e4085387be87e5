#include "ulaw/compression_info.h"

#include "frame/class_hooks.h"

ulaw_IQelCompressionInfo::ulaw_IQelCompressionInfo(InstanceHeader* owner) : InterfaceObject(owner) {}

QelResult ulaw_IQelCompressionInfo::ToCompressedFormat(IQelValueDict*) { return E_NOTIMPL; }
QelResult ulaw_IQelCompressionInfo::ToUncompressedFormat(IQelValueDict*) { return E_NOTIMPL; }
QelResult ulaw_IQelCompressionInfo::ReservedOperation(int32_t, int32_t, int32_t, int32_t) { return E_NOTIMPL; }

QelResult QEL_CALL Construct_ulaw_IQelCompressionInfo(InstanceHeader* instance, void** interfaceOut) {
  return ConstructInterfaceObject<ulaw_IQelCompressionInfo>(instance, interfaceOut);
}
