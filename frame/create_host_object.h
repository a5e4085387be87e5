// Making a host object through the host's services, asked for as the interface the
// caller holds it by, so that the class and the interface id are never spelled apart.
#pragma once

#include "frame/host_ref.h"
#include "host/qel_interfaces.h"

// A new host object of class cls, asked for as interface I, into out (whatever out
// held is released first). A failure leaves out empty.
template <class I>
QelResult CreateHostObject(IQelHostServices* hostServices, const ClassId& cls, HostRef<I>* out) {
  return hostServices->CreateInstance(&cls, &QelIid<I>::value, out->OutVoid());
}
