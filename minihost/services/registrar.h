// Registrar: the host's IQelRegistrar. The registry value it is handed is the address
// of the host's Registry, the one value it accepts.
#pragma once

#include "minihost/host_object.h"

namespace minihost {

class Registry;

class Registrar final : public HostObject<Registrar, IQelRegistrar> {
 public:
  Registrar(HostContext& context, Registry* registry) : HostObject(context, true), registry_(registry) {}

  QelResult QEL_CALL CountEntries(void* registry, int32_t* countOut) override;
  QelResult QEL_CALL GetEntry(void* registry, int32_t index, ClassId* classIdOut, InterfaceId* iidOut,
                              IQelValueDict** entryOut) override;
  QelResult QEL_CALL FindEntry(void* registry, const ClassId* classId, const InterfaceId* iid,
                               IQelValueDict** entryOut) override;
  QelResult QEL_CALL RemoveEntry(void* registry, const ClassId* classId, const InterfaceId* iid) override;
  QelResult QEL_CALL AddRegistryEntry(void* registry, const ClassId* classId, const InterfaceId* iid,
                                      IQelValueDict** entryOut) override;

 private:
  Registry* registry_;
};

}  // namespace minihost
