// HandleMemory: the host's movable memory (IQelHandleMemory). A handle names a block
// that may move while it is unlocked (SetHandleSize) and stays put while locked.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "minihost/host_object.h"

namespace minihost {

class HandleMemory final : public HostObject<HandleMemory, IQelHandleMemory> {
 public:
  explicit HandleMemory(HostContext& context) : HostObject(context, true) {}
  ~HandleMemory();

  QelHandle QEL_CALL AllocHandle(uint32_t size) override;
  uint32_t QEL_CALL GetHandleSize(QelHandle h) override;
  QelResult QEL_CALL FreeHandle(QelHandle h) override;
  QelResult QEL_CALL SetHandleSize(QelHandle h, uint32_t size) override;
  int32_t QEL_CALL GetLockCount(QelHandle h) override;
  void* QEL_CALL LockHandle(QelHandle h) override;
  QelResult QEL_CALL UnlockHandle(QelHandle h) override;

 private:
  struct Block {
    void* data;
    uint32_t size;
    int32_t locks;
  };
  Block* Lookup(QelHandle h);
  bool Refused(uint32_t size) const;

  std::unordered_map<QelHandle, Block*> blocks_;
};

}  // namespace minihost
