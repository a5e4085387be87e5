// HostServices: the host services of every instance (IQelHostServices). QueryInterface
// also gives the host's handle memory, file lookup, allocator and registrar;
// CreateInstance makes instances of the host's classes and of the module's.
#pragma once

#include "minihost/host_object.h"

namespace minihost {

class HostServices final : public HostObject<HostServices, IQelHostServices> {
 public:
  explicit HostServices(HostContext& context) : HostObject(context, true) {}

  QelResult QEL_CALL CreateInstance(const ClassId* classId, const InterfaceId* iid, void** out) override;

  void* QueryExtra(const InterfaceId& iid);
};

}  // namespace minihost
