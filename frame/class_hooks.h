// The InterfaceConstructHook of each class-table entry. Each is defined beside its
// implementing class as ConstructInterfaceObject<ThatClass>.
#pragma once

#include "host/module.h"

// These functions build the interface objects that callers use on a class instance. The class
// table stores their addresses, and an interface look-up calls the chosen one with the instance
// and the caller's out-parameter. On success the new object starts with one reference and holds
// two on its instance; on failure the out-parameter is set to null.
QelResult QEL_CALL Construct_AU_IQelRegister(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_AU_IQelAgent(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_AU_IQelReader(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_AU_IQelStreamReader(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_AU_IQelWriter(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_AU_IQelReceptorSoundStream(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_ulaw_IQelRegister(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_ulaw_IQelCompressionInfo(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_ulaw_IQelSoundCompress(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_ulaw_IQelSoundDecompress(InstanceHeader* instance, void** interfaceOut);
QelResult QEL_CALL Construct_AuFileEnum_IQelHxSupportFileEnumerator(InstanceHeader* instance, void** interfaceOut);
