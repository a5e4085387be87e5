/*
 * Keeps one atomic count in a mapping shared with processes forked after it is made, or on the
 * heap where there is no mapping.
 */
#include "cli/batch/shared_count.h"

#include <new>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

static_assert(std::atomic<uint32_t>::is_always_lock_free, "a count shared by processes must be lock-free");

SharedCount::SharedCount() {
#if !defined(_WIN32)
  void* memory =
      mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory != MAP_FAILED) {
    count_ = new (memory) std::atomic<uint32_t>(0);
    mapped_ = true;
    return;
  }
#endif
  count_ = new std::atomic<uint32_t>(0);
}

SharedCount::~SharedCount() {
#if !defined(_WIN32)
  if (mapped_) {
    // Placement new is undone by hand; delete would give the heap memory that came from mmap.
    count_->~atomic();
    munmap(count_, sizeof(std::atomic<uint32_t>));
    return;
  }
#endif
  delete count_;
}
