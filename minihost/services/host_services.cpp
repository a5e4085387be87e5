/*
 * Passes the creation of instances on to the context, and answers interface queries for four
 * services that the context holds as separate objects.
 */
#include "minihost/services/host_services.h"

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

QelResult QEL_CALL HostServices::CreateInstance(const ClassId* classId, const InterfaceId* iid, void** out) {
  if (out == nullptr) return ErrBadParameter;
  *out = nullptr;
  // *out is cleared before this point, so a null classId or iid also leaves it null.
  return Serve(HostOp::kCreateInstance, [&]() -> QelResult {
    if (classId == nullptr || iid == nullptr) return ErrBadParameter;
    return context().CreateInstance(*classId, *iid, out);
  });
}

void* HostServices::QueryExtra(const InterfaceId& iid) {
  IQelUnknown* service = nullptr;
  if (iid == IID_IQelHandleMemory) service = context().handleMemory();
  if (iid == IID_IQelFileLookup) service = context().fileLookup();
  if (iid == IID_IQelAllocator) service = context().allocator();
  if (iid == IID_IQelRegistrar) service = context().registrar();
  // The caller gets its own reference; an iid that matches none gives null.
  if (service != nullptr) service->AddRef();
  return service;
}

}  // namespace minihost
