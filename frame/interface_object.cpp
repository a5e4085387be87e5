/*
 * Keeps the module-wide object count that DllCanUnloadNow tests, and the allocation loop behind
 * every interface object.
 */
#include "frame/interface_object.h"

#include "frame/new_handler.h"

int32_t LiveObjectCount = 0;

void* AllocateWithRetry(uint32_t size, IQelAllocator* allocator) {
  for (;;) {
    if (void* block = allocator->Alloc(size)) return block;
    if (CallProcessNewHandler(size) != NewHandlerAnswer::kRetry) return nullptr;
  }
}
