// ServiceEntry: what every slot the module may call runs its body in. The module is
// built with its own copy of the C++ run-time, which cannot pass an exception thrown in
// the host: one that reached it would end the process with no message. ServiceEntry
// answers what was thrown with the result code a host gives for it, as the module
// expects of every service: a failed allocation is ErrOutOfMemory.
#pragma once

#include <new>
#include <stdexcept>

#include "host/qel_results.h"
#include "host/qel_types.h"
#include "minihost/host_results.h"

namespace minihost {

// A slot answering a result code.
template <class Body>
QelResult ServiceEntry(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return ErrOutOfMemory;
  } catch (const std::length_error&) {  // a container asked for more than it can hold
    return ErrOutOfMemory;
  } catch (...) {
    return ErrHostFailure;
  }
}

// A slot answering a value (a pointer, a handle, a count): onFailure, which for these
// slots is also their answer to a failed allocation.
template <class T, class Body>
T ServiceEntry(T onFailure, Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return onFailure;
  }
}

}  // namespace minihost
