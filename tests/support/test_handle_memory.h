// An IQelHandleMemory double: real blocks, a limit above which AllocHandle refuses,
// a switch to make LockHandle give no address, and a log of the calls.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "host/qel_results.h"
#include "tests/support/call_log.h"
#include "tests/support/counted.h"

class TestHandleMemory final : public Counted<IQelHandleMemory> {
 public:
  uint32_t largestGranted = 0xFFFFFFFFu;  // AllocHandle refuses any larger size
  bool lockGivesNull = false;
  std::vector<uint32_t> allocSizes;  // every size asked for, granted or not
  int32_t lockCalls = 0;
  int32_t unlockCalls = 0;
  int32_t freeCalls = 0;
  CallLog* log = nullptr;
  std::string name = "memory";

  ~TestHandleMemory() {
    for (auto& [h, b] : blocks_) std::free(b.data);
  }

  // Handles given out and not yet freed.
  size_t LiveHandles() const { return blocks_.size(); }
  // Locks not yet undone, over all handles.
  int32_t OpenLocks() const {
    int32_t n = 0;
    for (const auto& [h, b] : blocks_) n += b.locks;
    return n;
  }

  int32_t QEL_CALL Release() override {
    LogCall(log, name, "Release");
    return Counted<IQelHandleMemory>::Release();
  }
  QelHandle QEL_CALL AllocHandle(uint32_t size) override {
    LogCall(log, name, "AllocHandle");
    allocSizes.push_back(size);
    if (size > largestGranted) return nullptr;
    Block b{std::malloc(size ? size : 1), size, 0};
    QelHandle h = reinterpret_cast<QelHandle>(++lastHandle_);
    blocks_[h] = b;
    return h;
  }
  uint32_t QEL_CALL GetHandleSize(QelHandle h) override { return Has(h) ? blocks_[h].size : 0; }
  QelResult QEL_CALL FreeHandle(QelHandle h) override {
    LogCall(log, name, "FreeHandle");
    ++freeCalls;
    if (!Has(h)) std::abort();  // freeing a handle never given or freed twice
    std::free(blocks_[h].data);
    blocks_.erase(h);
    return kOk;
  }
  QelResult QEL_CALL SetHandleSize(QelHandle, uint32_t) override { return E_NOTIMPL; }
  int32_t QEL_CALL GetLockCount(QelHandle h) override { return Has(h) ? blocks_[h].locks : 0; }
  void* QEL_CALL LockHandle(QelHandle h) override {
    LogCall(log, name, "LockHandle");
    ++lockCalls;
    if (!Has(h) || lockGivesNull) return nullptr;
    ++blocks_[h].locks;
    return blocks_[h].data;
  }
  QelResult QEL_CALL UnlockHandle(QelHandle h) override {
    LogCall(log, name, "UnlockHandle");
    ++unlockCalls;
    if (!Has(h) || blocks_[h].locks == 0) std::abort();  // unlocking what is not locked
    --blocks_[h].locks;
    return kOk;
  }

 private:
  struct Block {
    void* data;
    uint32_t size;
    int32_t locks;
  };
  bool Has(QelHandle h) const { return blocks_.count(h) != 0; }
  std::map<QelHandle, Block> blocks_;
  uintptr_t lastHandle_ = 0;
};
