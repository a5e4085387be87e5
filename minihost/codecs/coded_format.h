// What the host's decompressors accept: sound of the AU family coded with their own
// AU encoding number.
#pragma once

#include <cstdint>

#include "host/qel_interfaces.h"

namespace minihost {

// 0 when formatDict describes AU sound of encoding code, ErrFormatNotSupported when it
// describes other sound; a failed read of the dictionary is returned.
QelResult CheckAuEncoding(IQelValueDict* formatDict, int32_t code);

}  // namespace minihost
