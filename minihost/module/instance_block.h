// InstanceBlock: the host's side of one class instance of the module. The
// instance block itself is exactly the size the module asked for and begins with the
// InstanceHeader; its hostPrivate field points here. The instance's table answers
// QueryInterface through DllGetInterface with the instance's class id.
#pragma once

#include <cstdint>

#include "host/module.h"

namespace minihost {

class HostContext;

class InstanceBlock {
 public:
  // The instance, with one reference for the caller; null when memory is short.
  static InstanceHeader* Make(HostContext& context, const ClassId& classId, int32_t size,
                              InstanceDestroyHook destroyHook, DllGetInterfaceFn getInterface);
  // Takes an instance apart again whose create hook failed.
  static void Discard(InstanceHeader* instance);

 private:
  InstanceBlock() = default;
  static InstanceBlock& Of(InstanceHeader* instance) { return *static_cast<InstanceBlock*>(instance->hostPrivate); }
  static QelResult QEL_CALL QueryInterfaceThunk(InstanceHeader* self, const InterfaceId* iid, void** out);
  static int32_t QEL_CALL AddRefThunk(InstanceHeader* self);
  static int32_t QEL_CALL ReleaseThunk(InstanceHeader* self);
  static const InstanceTable kTable;

  HostContext* context_ = nullptr;
  ClassId classId_{};
  InstanceDestroyHook destroyHook_ = nullptr;
  DllGetInterfaceFn getInterface_ = nullptr;
  int32_t refs_ = 1;
};

}  // namespace minihost
