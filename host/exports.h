// The module's five exported entry points.
#pragma once

#include "host/module.h"

// The host finds these by name and calls them through the Fn types of host/module.h, so each
// signature must match its type there.
QEL_EXPORT QelResult QEL_CALL DllGetClassForm(const ClassId* classId, int32_t* instanceSizeOut,
                                              InstanceCreateHook* createHookOut, InstanceDestroyHook* destroyHookOut);
// No count is returned: the records end at one whose two ids are NullId.
QEL_EXPORT QelResult QEL_CALL DllGetClassInfo(IQelAllocator* allocator, ClassInfoRecord** recordsOut);
QEL_EXPORT QelResult QEL_CALL DllGetInterface(InstanceHeader* instance, const ClassId* classId, const InterfaceId* iid,
                                              void** interfaceOut);
QEL_EXPORT QelResult QEL_CALL DllGetClassObject(const ClassId* classId, const InterfaceId* iid, void** out);
QEL_EXPORT QelResult QEL_CALL DllCanUnloadNow();
