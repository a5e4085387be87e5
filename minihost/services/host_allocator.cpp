/*
 * Gives out heap blocks and records each in blocks_, which Free checks and the destructor uses to
 * release whatever is left. The context is told of blocks given out and of those returned through
 * Free.
 */
#include "minihost/services/host_allocator.h"

#include <cstdlib>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

HostAllocator::~HostAllocator() {
  for (void* block : blocks_) std::free(block);
}

void* QEL_CALL HostAllocator::Alloc(uint32_t size) {
  return Serve<void*>(HostOp::kAlloc, nullptr, [&]() -> void* {
    const FaultPlan& faults = context().faults();
    if (faults.refuseAlloc && faults.refuseAlloc(size)) return nullptr;
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) return nullptr;
    blocks_.insert(block);
    context().BlockAllocated();
    return block;
  });
}

QelResult QEL_CALL HostAllocator::Free(void* block) {
  return Serve(HostOp::kFree, [&]() -> QelResult {
    if (block == nullptr) return kOk;
    // Erasing both tests for the block and forgets it, so std::free only gets addresses on record.
    if (blocks_.erase(block) == 0) return ErrBadParameter;
    std::free(block);
    context().BlockFreed();
    return kOk;
  });
}

}  // namespace minihost
