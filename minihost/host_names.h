// Text forms of ids for printing.
#pragma once

#include <string>

#include "host/qel_types.h"

namespace minihost {

// Text forms for printing: "{F1C591E6-32FA-4EEE-A763-EB9C2B7224FE}".
std::string IdToString(const QelGuid& id);
// A known name for an id ("AuClassId", "IQelWriter", "AlawClassId"...), or IdToString.
std::string IdName(const QelGuid& id);

}  // namespace minihost
