// The part every interface object shares: its table, its owning instance and its
// reference count, and the construction that DllGetInterface runs for each class.
#pragma once

#include <cstdint>
#include <new>

#include "host/module.h"
#include "host/qel_results.h"

// Interface objects alive in this module, of all classes and instances together.
// Plain integer: all calls arrive on the host's thread, one at a time.
extern int32_t LiveObjectCount;

// Asks allocator for size bytes, calling the process's new-handler between refusals
// for as long as one is installed and does not decline. Null when no handler is left
// to try or the handler declined.
void* AllocateWithRetry(uint32_t size, IQelAllocator* allocator);

// Base of every implementing class: Impl is the class itself (final), Iface the
// interface it implements. While the object lives it holds refCount + 1 references
// on its owner, so the instance outlives every object built on it.
template <class Impl, class Iface>
class InterfaceObject : public Iface {
 public:
  using Interface = Iface;

  // Every request goes to the owning instance, also one for this object's own interface.
  QelResult QEL_CALL QueryInterface(const InterfaceId* iid, void** out) final {
    return owner_->QueryInterface(iid, out);
  }

  int32_t QEL_CALL AddRef() final {
    owner_->AddRef();
    return ++refCount_;
  }

  int32_t QEL_CALL Release() final {
    InstanceHeader* owner = owner_;
    const int32_t n = --refCount_;
    if (n == 0) {
      Impl* self = static_cast<Impl*>(this);
      self->~Impl();
      owner->allocator->Free(self);
      --LiveObjectCount;
      owner->Release();  // the reference held for the object's whole life
    }
    owner->Release();  // the reference matching this call
    return n;
  }

  InstanceHeader* owner() const { return owner_; }
  IQelHostServices* hostServices() const { return owner_->hostServices; }

  // The constructor's result, run right after construction; a class whose set-up
  // can fail shadows this with its own public Construct.
  QelResult Construct() { return kOk; }

 protected:
  explicit InterfaceObject(InstanceHeader* owner) : owner_(owner), refCount_(1) {}
  ~InterfaceObject() = default;

 private:
  InstanceHeader* owner_;
  int32_t refCount_;
};

// The InterfaceConstructHook of every class-table entry, for implementing class Impl.
template <class Impl>
QelResult QEL_CALL ConstructInterfaceObject(InstanceHeader* instance, void** interfaceOut) {
  void* block = AllocateWithRetry(sizeof(Impl), instance->allocator);
  if (block == nullptr) {
    *interfaceOut = nullptr;
    return ErrOutOfMemory;
  }
  instance->AddRef();
  instance->AddRef();
  ++LiveObjectCount;
  Impl* object = new (block) Impl(instance);
  const QelResult result = object->Construct();
  if (result != kOk) {
    object->Release();  // destructor, free, count and both instance references undone
    *interfaceOut = nullptr;
    return result;
  }
  *interfaceOut = static_cast<typename Impl::Interface*>(object);
  return kOk;
}
