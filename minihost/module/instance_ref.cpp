/*
 * Presents a class of the module or of the host through one query call: Make settles which side
 * serves it, and QueryInterface follows that choice until Reset.
 */
#include "minihost/module/instance_ref.h"

#include "minihost/host_context.h"
#include "minihost/module/loaded_module.h"

namespace minihost {

QelResult InstanceRef::Make(HostContext& context, const ClassId& classId) {
  Reset();
  // Nothing is instantiated here for a host class; QueryInterface creates an instance from the
  // kept id each time.
  if (HostContext::IsHostClass(classId)) {
    context_ = &context;
    classId_ = classId;
    return kOk;
  }
  LoadedModule* module = context.module();
  if (module == nullptr || module->FindClass(classId) == nullptr) return ErrClassUnavailable;
  if (QelResult r = module->NewInstance(context, classId, &moduleInstance_)) return r;
  // Set only on success, so after a failed Make every query answers ErrClassUnavailable.
  context_ = &context;
  classId_ = classId;
  return kOk;
}

QelResult InstanceRef::QueryInterface(const InterfaceId& iid, void** out) {
  if (context_ == nullptr) {
    *out = nullptr;
    return ErrClassUnavailable;
  }
  if (moduleInstance_ != nullptr) return moduleInstance_->QueryInterface(&iid, out);
  return context_->CreateHostClassInstance(classId_, iid, out);
}

void InstanceRef::Reset() {
  if (moduleInstance_ != nullptr) moduleInstance_->Release();
  moduleInstance_ = nullptr;
  context_ = nullptr;
}

}  // namespace minihost
