/*
 * Keeps movable memory blocks behind handles that are the addresses of their own Block records.
 * Each call on a handle looks it up in blocks_ first, so a handle not found there is never
 * dereferenced. The lock count then decides what is allowed: above zero, a block can be neither
 * resized nor freed.
 */
#include "minihost/services/handle_memory.h"

#include <cstdlib>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

// Frees what callers never gave back, locked or not, without reporting it through HandleFreed.
HandleMemory::~HandleMemory() {
  for (auto& [handle, block] : blocks_) {
    std::free(block->data);
    delete block;
  }
}

HandleMemory::Block* HandleMemory::Lookup(QelHandle h) {
  auto it = blocks_.find(h);
  return it == blocks_.end() ? nullptr : it->second;
}

bool HandleMemory::Refused(uint32_t size) const {
  const FaultPlan& faults = context().faults();
  return faults.refuseHandle && faults.refuseHandle(size);
}

QelHandle QEL_CALL HandleMemory::AllocHandle(uint32_t size) {
  return Serve<QelHandle>(HostOp::kAllocHandle, nullptr, [&]() -> QelHandle {
    if (Refused(size)) return nullptr;
    // malloc(0) may answer null, which would pass for a failure, so one byte is asked for while
    // the block records size 0.
    void* data = std::malloc(size != 0 ? size : 1);
    if (data == nullptr) return nullptr;
    auto* block = new Block{data, size, 0};
    blocks_.emplace(block, block);
    context().HandleAllocated();
    return block;
  });
}

uint32_t QEL_CALL HandleMemory::GetHandleSize(QelHandle h) {
  return Serve<uint32_t>(HostOp::kGetHandleSize, 0, [&]() -> uint32_t {
    Block* block = Lookup(h);
    // An unknown handle answers 0, just as an empty block does.
    return block != nullptr ? block->size : 0;
  });
}

QelResult QEL_CALL HandleMemory::FreeHandle(QelHandle h) {
  return Serve(HostOp::kFreeHandle, [&]() -> QelResult {
    Block* block = Lookup(h);
    if (block == nullptr) return ErrBadParameter;
    // A locked block may still be in use through its address.
    if (block->locks > 0) return ErrStillInUse;
    blocks_.erase(h);
    std::free(block->data);
    delete block;
    context().HandleFreed();
    return kOk;
  });
}

QelResult QEL_CALL HandleMemory::SetHandleSize(QelHandle h, uint32_t size) {
  return Serve(HostOp::kSetHandleSize, [&]() -> QelResult {
    Block* block = Lookup(h);
    if (block == nullptr) return ErrBadParameter;
    if (block->locks > 0) return ErrStillInUse;
    if (Refused(size)) return ErrOutOfMemory;
    // The data may move here, which is why locked blocks were turned away above. If realloc fails
    // the old data stays valid, so the block is changed only after the check.
    void* data = std::realloc(block->data, size != 0 ? size : 1);
    if (data == nullptr) return ErrOutOfMemory;
    block->data = data;
    block->size = size;
    return kOk;
  });
}

int32_t QEL_CALL HandleMemory::GetLockCount(QelHandle h) {
  return Serve<int32_t>(HostOp::kGetLockCount, 0, [&]() -> int32_t {
    Block* block = Lookup(h);
    return block != nullptr ? block->locks : 0;
  });
}

void* QEL_CALL HandleMemory::LockHandle(QelHandle h) {
  return Serve<void*>(HostOp::kLockHandle, nullptr, [&]() -> void* {
    Block* block = Lookup(h);
    if (block == nullptr) return nullptr;
    // Locks nest: after two calls it takes two UnlockHandle calls before the block can be resized
    // or freed.
    ++block->locks;
    return block->data;
  });
}

QelResult QEL_CALL HandleMemory::UnlockHandle(QelHandle h) {
  return Serve(HostOp::kUnlockHandle, [&]() -> QelResult {
    Block* block = Lookup(h);
    // A count below zero would hide a later lock: from -1, locking gives 0, which passes for
    // unlocked.
    if (block == nullptr || block->locks == 0) return ErrBadParameter;
    --block->locks;
    return kOk;
  });
}

}  // namespace minihost
