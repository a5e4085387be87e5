// What the module says of its classes, and what the registry holds of them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/qel_ids.h"
#include "host/qel_interfaces.h"

namespace minihost {

struct InterfaceDescription {
  InterfaceId interfaceId;
  uint32_t interfaceVersion;
};

struct ClassDescription {
  ClassId classId;
  uint32_t classVersion;
  int32_t instanceSize;
  std::vector<InterfaceDescription> interfaces;  // in the order the module lists them
};

struct RegistryEntryView {
  ClassId classId;
  InterfaceId interfaceId;
  IQelValueDict* entry;  // borrowed; lives as long as the host
};

}  // namespace minihost
