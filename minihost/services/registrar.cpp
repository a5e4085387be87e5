/*
 * Answers questions about the host's Registry and changes its entries, each call running inside
 * Serve under the HostOp that names it. The registry argument is only compared with the pointer
 * given at construction; the work goes through registry_. Dictionaries from GetEntry and FindEntry
 * come with a reference that the caller must release, while the one from AddRegistryEntry does
 * not.
 */
#include "minihost/services/registrar.h"

#include "minihost/service_entry.h"
#include "minihost/services/registry.h"
#include "minihost/services/value_dict.h"

namespace minihost {

QelResult QEL_CALL Registrar::CountEntries(void* registry, int32_t* countOut) {
  return Serve(HostOp::kRegistrarCountEntries, [&]() -> QelResult {
    if (registry != registry_ || countOut == nullptr) return ErrBadParameter;
    *countOut = static_cast<int32_t>(registry_->size());
    return kOk;
  });
}

QelResult QEL_CALL Registrar::GetEntry(void* registry, int32_t index, ClassId* classIdOut, InterfaceId* iidOut,
                                       IQelValueDict** entryOut) {
  return Serve(HostOp::kRegistrarGetEntry, [&]() -> QelResult {
    // The sign is tested before the cast, since -1 as a size_t would be a huge number, and
    // Registry::at checks nothing itself. With 3 entries, index 2 passes and 3 is refused.
    if (registry != registry_ || index < 0 || static_cast<size_t>(index) >= registry_->size()) return ErrBadParameter;
    const Registry::Entry& e = registry_->at(static_cast<size_t>(index));
    if (classIdOut != nullptr) *classIdOut = e.classId;
    if (iidOut != nullptr) *iidOut = e.interfaceId;
    // The outputs are optional here. The reference is added only when there is a pointer to
    // receive it, as nobody could release it otherwise.
    if (entryOut != nullptr) {
      e.dict->AddRef();
      *entryOut = e.dict;
    }
    return kOk;
  });
}

QelResult QEL_CALL Registrar::FindEntry(void* registry, const ClassId* classId, const InterfaceId* iid,
                                        IQelValueDict** entryOut) {
  return Serve(HostOp::kRegistrarFindEntry, [&]() -> QelResult {
    if (registry != registry_ || classId == nullptr || iid == nullptr || entryOut == nullptr) return ErrBadParameter;
    ValueDict* dict = registry_->Find(*classId, *iid);
    *entryOut = dict;
    // The caller's pointer has been written by now, so a failed search leaves it null with no
    // reference owed.
    if (dict == nullptr) return ErrClassUnavailable;
    dict->AddRef();
    return kOk;
  });
}

QelResult QEL_CALL Registrar::RemoveEntry(void* registry, const ClassId* classId, const InterfaceId* iid) {
  return Serve(HostOp::kRegistrarRemoveEntry, [&]() -> QelResult {
    if (registry != registry_ || classId == nullptr || iid == nullptr) return ErrBadParameter;
    return registry_->Remove(*classId, *iid) ? kOk : ErrClassUnavailable;
  });
}

QelResult QEL_CALL Registrar::AddRegistryEntry(void* registry, const ClassId* classId, const InterfaceId* iid,
                                               IQelValueDict** entryOut) {
  return Serve(HostOp::kRegistrarAddEntry, [&]() -> QelResult {
    if (registry != registry_ || classId == nullptr || iid == nullptr || entryOut == nullptr) return ErrBadParameter;
    // The registrar keeps the dictionary; the caller gets it without a reference.
    *entryOut = registry_->Add(context(), *classId, *iid);
    return kOk;
  });
}

}  // namespace minihost
