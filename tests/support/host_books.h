// The host's books before and after a run through minihost: every run must leave the
// host's objects, blocks, handles and the module's instances as it found them, and
// the module unloadable. What a release the host itself was made to fail keeps is
// allowed for: the module can do nothing about it.
#pragma once

#include <string>

#include "minihost/minihost.h"

namespace books {

// Empty when the books balance; otherwise what does not, one clause per count.
inline std::string Unbalanced(minihost::Host& host, const minihost::HostStats& before) {
  const minihost::HostStats after = host.Stats();
  const minihost::FaultPlan::Injected& fault = host.Faults().injected;
  // A failed Free keeps its block; a failed FreeHandle its handle, and so does a
  // failed UnlockHandle, since a locked handle is not freed.
  const bool keptBlock = fault.happened && fault.op == minihost::HostOp::kFree;
  const bool keptHandle =
      fault.happened && (fault.op == minihost::HostOp::kFreeHandle || fault.op == minihost::HostOp::kUnlockHandle);
  std::string out;
  auto compare = [&out](const char* what, int32_t was, int32_t is) {
    if (was != is)
      out += std::string(out.empty() ? "" : "; ") + what + " " + std::to_string(was) + " -> " + std::to_string(is);
  };
  compare("live host objects", before.liveObjects, after.liveObjects);
  compare("live blocks", before.liveBlocks + (keptBlock ? 1 : 0), after.liveBlocks);
  compare("live handles", before.liveHandles + (keptHandle ? 1 : 0), after.liveHandles);
  compare("live instances", before.liveInstances, after.liveInstances);
  const QelResult unload = host.CanUnloadNow();
  if (unload != kOk)
    out += std::string(out.empty() ? "" : "; ") + "DllCanUnloadNow answers " + minihost::DescribeResult(unload);
  return out;
}

}  // namespace books
