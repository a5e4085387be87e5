// What the host and the module exchange across the module boundary: the instance
// header, the class information record, the hooks and the five exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_interfaces.h"
#include "host/qel_platform.h"
#include "host/qel_types.h"

struct InstanceHeader;

// The instance's own operation table, built by the host.
struct InstanceTable {
  QelResult(QEL_CALL* QueryInterface)(InstanceHeader* self, const InterfaceId* iid, void** out);
  int32_t(QEL_CALL* AddRef)(InstanceHeader* self);
  int32_t(QEL_CALL* Release)(InstanceHeader* self);
};

// The first bytes of every class instance, filled by the host. The module reads it
// and never writes it; the class's own data follows it.
struct InstanceHeader {
  const InstanceTable* table;
  void* hostPrivate;               // the host's
  IQelHostServices* hostServices;  // the instance's host services
  IQelAllocator* allocator;        // where the instance's interface objects come from
  uint32_t hostReserved[2];        // the host's

  QelResult QueryInterface(const InterfaceId* iid, void** out) { return table->QueryInterface(this, iid, out); }
  int32_t AddRef() { return table->AddRef(this); }
  int32_t Release() { return table->Release(this); }
};

#if QEL_LAYOUT_32
static_assert(sizeof(InstanceHeader) == 24, "InstanceHeader is 24 bytes");
static_assert(offsetof(InstanceHeader, table) == 0, "");
static_assert(offsetof(InstanceHeader, hostPrivate) == 4, "");
static_assert(offsetof(InstanceHeader, hostServices) == 8, "");
static_assert(offsetof(InstanceHeader, allocator) == 12, "");
static_assert(offsetof(InstanceHeader, hostReserved) == 16, "");
#endif

// One record per class and per interface, then a terminator whose two ids are NullId.
struct ClassInfoRecord {
  ClassId classId;
  uint32_t classVersion;
  InterfaceId interfaceId;
  uint32_t interfaceVersion;
};
static_assert(sizeof(ClassInfoRecord) == 40, "ClassInfoRecord is 40 bytes");
static_assert(offsetof(ClassInfoRecord, classId) == 0, "");
static_assert(offsetof(ClassInfoRecord, classVersion) == 16, "");
static_assert(offsetof(ClassInfoRecord, interfaceId) == 20, "");
static_assert(offsetof(ClassInfoRecord, interfaceVersion) == 36, "");

inline constexpr uint32_t kClassVersion = 0x080500C0;
inline constexpr uint32_t kInterfaceVersion = 2;

using InstanceCreateHook = QelResult(QEL_CALL*)(InstanceHeader* instance);
using InstanceDestroyHook = void(QEL_CALL*)(InstanceHeader* instance);
// Builds an interface object on instance: 0 and the object, or a failure and null.
using InterfaceConstructHook = QelResult(QEL_CALL*)(InstanceHeader* instance, void** interfaceOut);

// The five exports, as the host finds them by name.
using DllGetClassFormFn = QelResult(QEL_CALL*)(const ClassId* classId, int32_t* instanceSizeOut,
                                               InstanceCreateHook* createHookOut, InstanceDestroyHook* destroyHookOut);
using DllGetClassInfoFn = QelResult(QEL_CALL*)(IQelAllocator* allocator, ClassInfoRecord** recordsOut);
using DllGetInterfaceFn = QelResult(QEL_CALL*)(InstanceHeader* instance, const ClassId* classId, const InterfaceId* iid,
                                               void** interfaceOut);
using DllGetClassObjectFn = QelResult(QEL_CALL*)(const ClassId* classId, const InterfaceId* iid, void** out);
using DllCanUnloadNowFn = QelResult(QEL_CALL*)();
