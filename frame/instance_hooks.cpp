/*
 * The AU create hook clears everything between the header and kAuInstanceSize, so the host must
 * have allocated that full size.
 */
#include "frame/instance_hooks.h"

#include <cstring>

#include "host/qel_results.h"

QelResult QEL_CALL CreateAuInstance(InstanceHeader* instance) {
  uint8_t* data = reinterpret_cast<uint8_t*>(instance) + sizeof(InstanceHeader);
  std::memset(data, 0, kAuInstanceSize - sizeof(InstanceHeader));
  return kOk;
}

QelResult QEL_CALL CreateHeaderOnlyInstance(InstanceHeader*) { return kOk; }

void QEL_CALL DestroyInstance(InstanceHeader*) {}
