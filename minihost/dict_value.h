// The values of a host dictionary, as plain data for printing and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/qel_interfaces.h"

namespace minihost {

// One value of a host dictionary.
struct DictValue {
  std::string key;
  int32_t type;                // kDictInteger, kDictId, kDictBytes or kDictString
  std::vector<uint8_t> bytes;  // integers 4 bytes, ids 16, strings without terminator
};

// The values of a dictionary made by this host, in key order; empty for another's.
std::vector<DictValue> ListDictValues(IQelValueDict* dict);

}  // namespace minihost
