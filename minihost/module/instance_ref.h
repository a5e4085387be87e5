// InstanceRef: the one reference a caller holds to an instance of a class, of the module
// or of the host, from which several interfaces can be asked (a compressor's filter and
// its compression info); interface objects asked from it hold their own.
#pragma once

#include "host/module.h"

namespace minihost {

class HostContext;

class InstanceRef {
 public:
  InstanceRef() = default;
  ~InstanceRef() { Reset(); }
  InstanceRef(const InstanceRef&) = delete;
  InstanceRef& operator=(const InstanceRef&) = delete;

  // Makes an instance of classId; ErrClassUnavailable when neither the host nor the
  // module provides the class.
  QelResult Make(HostContext& context, const ClassId& classId);
  QelResult QueryInterface(const InterfaceId& iid, void** out);
  template <class I>
  QelResult Query(I** out) {
    return QueryInterface(QelIid<I>::value, reinterpret_cast<void**>(out));
  }
  void Reset();

 private:
  HostContext* context_ = nullptr;
  ClassId classId_{};
  InstanceHeader* moduleInstance_ = nullptr;  // null for the host's own classes
};

}  // namespace minihost
