// FaultPlan: faults the host's objects produce on purpose, for tests.
#pragma once

#include <cstdint>
#include <functional>

#include "minihost/host_ops.h"
#include "minihost/host_results.h"

namespace minihost {

// Faults the host's objects produce on purpose. Every host operation passes one check
// point (the host's call counter) before it does anything; these hooks act there.
struct FaultPlan {
  // IQelAllocator::Alloc answers null for a size this accepts.
  std::function<bool(uint32_t size)> refuseAlloc;
  // IQelHandleMemory::AllocHandle answers null, and SetHandleSize fails, for such a size.
  std::function<bool(uint32_t size)> refuseHandle;
  // Byte streams over files and memory (not sound streams or converters):
  uint32_t writeLimit = 0;      // a Write accepts at most this many bytes; 0: no limit
  int64_t failWritesFrom = -1;  // a Write reaching this position fails with streamFailure
  int64_t failReadsFrom = -1;   // a Read reaching this position fails with streamFailure
  QelResult streamFailure = ErrFileIo;
  // The host call numbered failCall (from 1, as HostStats::calls counts them) fails
  // with the code of its kind (HostOpFailure); 0 fails none. The call that was failed
  // is noted in `injected`.
  uint64_t failCall = 0;
  struct Injected {
    bool happened = false;
    HostOp op = HostOp::kCount;
    QelResult code = 0;
  } injected;
};

}  // namespace minihost
