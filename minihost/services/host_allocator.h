// HostAllocator: the host's IQelAllocator. It knows every block it gave, so a block it
// never gave (or gave back already) is refused instead of corrupting the heap.
#pragma once

#include <unordered_set>

#include "minihost/host_object.h"

namespace minihost {

class HostAllocator final : public HostObject<HostAllocator, IQelAllocator> {
 public:
  explicit HostAllocator(HostContext& context) : HostObject(context, true) {}
  ~HostAllocator();

  void* QEL_CALL Alloc(uint32_t size) override;
  QelResult QEL_CALL Free(void* block) override;

 private:
  std::unordered_set<void*> blocks_;
};

}  // namespace minihost
