/*
 * Builds and takes apart the two halves of a module instance: a zeroed block of the requested
 * size, which the module works on, and a separate control object with the reference count, class
 * id and hooks. The header's hostPrivate leads from block to control, so the thunks need only the
 * instance pointer. The count starts at one, and the release that brings it to zero runs the
 * destroy hook and then frees both halves.
 */
#include "minihost/module/instance_block.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

const InstanceTable InstanceBlock::kTable = {InstanceBlock::QueryInterfaceThunk, InstanceBlock::AddRefThunk,
                                             InstanceBlock::ReleaseThunk};

InstanceHeader* InstanceBlock::Make(HostContext& context, const ClassId& classId, int32_t size,
                                    InstanceDestroyHook destroyHook, DllGetInterfaceFn getInterface) {
  auto* control = new (std::nothrow) InstanceBlock;
  void* block = std::calloc(1, static_cast<size_t>(size));
  // Either allocation can fail alone; delete and free both accept null, so one branch covers all
  // cases.
  if (control == nullptr || block == nullptr) {
    delete control;
    std::free(block);
    return nullptr;
  }
  control->context_ = &context;
  control->classId_ = classId;
  control->destroyHook_ = destroyHook;
  control->getInterface_ = getInterface;
  auto* header = static_cast<InstanceHeader*>(block);
  header->table = &kTable;
  header->hostPrivate = control;
  header->hostServices = context.services();
  header->allocator = context.allocator();
  context.InstanceMade();
  return header;
}

void InstanceBlock::Discard(InstanceHeader* instance) {
  // Fetched before the free, because the pointer to the control object lies inside the block.
  InstanceBlock* control = &Of(instance);
  control->context_->InstanceDestroyed();
  std::free(instance);
  delete control;
}

QelResult QEL_CALL InstanceBlock::QueryInterfaceThunk(InstanceHeader* self, const InterfaceId* iid, void** out) {
  return ServiceEntry([&]() -> QelResult {
    InstanceBlock& control = Of(self);
    if (QelResult r = control.context_->Pass(HostOp::kQueryInterface)) {
      *out = nullptr;
      return r;
    }
    const QelResult r = control.getInterface_(self, &control.classId_, iid, out);
    // Clears whatever the module left in out, so a failed query never hands back a pointer.
    if (r != kOk) *out = nullptr;
    return r;
  });
}

int32_t QEL_CALL InstanceBlock::AddRefThunk(InstanceHeader* self) {
  return ServiceEntry<int32_t>(0, [&]() -> int32_t { return ++Of(self).refs_; });
}

int32_t QEL_CALL InstanceBlock::ReleaseThunk(InstanceHeader* self) {
  return ServiceEntry<int32_t>(0, [&]() -> int32_t {
    InstanceBlock& control = Of(self);
    const int32_t n = --control.refs_;
    if (n == 0) {
      // The hook runs while block and control still exist; after Discard only the local n may be
      // used.
      control.destroyHook_(self);
      Discard(self);
    }
    return n;
  });
}

}  // namespace minihost
