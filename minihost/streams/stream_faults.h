// The test hooks of the host's byte streams: a Read or Write that reaches the plan's
// position delivers or accepts the bytes before it and fails from there on; a Write
// accepts at most the plan's limit.
#pragma once

#include <cstdint>

#include "minihost/fault_plan.h"

namespace minihost {

// Lowers *count to what the plan lets a Read at pos deliver; the failure when nothing is let through.
inline QelResult LimitRead(const FaultPlan& plan, int64_t pos, uint32_t* count) {
  if (plan.failReadsFrom < 0 || *count == 0) return kOk;
  if (pos >= plan.failReadsFrom) return plan.streamFailure;
  if (pos + *count > plan.failReadsFrom) *count = static_cast<uint32_t>(plan.failReadsFrom - pos);
  return kOk;
}

inline QelResult LimitWrite(const FaultPlan& plan, int64_t pos, uint32_t* count) {
  if (plan.writeLimit != 0 && *count > plan.writeLimit) *count = plan.writeLimit;
  if (plan.failWritesFrom < 0 || *count == 0) return kOk;
  if (pos >= plan.failWritesFrom) return plan.streamFailure;
  if (pos + *count > plan.failWritesFrom) *count = static_cast<uint32_t>(plan.failWritesFrom - pos);
  return kOk;
}

}  // namespace minihost
