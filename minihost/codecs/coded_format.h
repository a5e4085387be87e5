// What the host's decompressors accept: sound of the AU family coded with their own
// AU encoding number; and the rewriting of a record between its coded and decoded
// forms that every compression info of the host makes.
#pragma once

#include <cstdint>
#include <functional>

#include "host/qel_interfaces.h"
#include "host/qel_types.h"
#include "host/sound_format.h"

namespace minihost {

// 0 when formatDict describes AU sound of encoding code, ErrFormatNotSupported when it
// describes other sound; a failed read of the dictionary is returned.
QelResult CheckAuEncoding(IQelValueDict* formatDict, int32_t code);

class Registry;

// Reads the record in formatDict, lets resize give it its new width, size and sample
// type (a failure resize answers leaves the dictionary as it was), sets its compressor
// (NullId: decoded sound) and the layout that goes with it (the host's for decoded
// sound, as stored for coded), and writes it back.
QelResult RewriteFormat(IQelValueDict* formatDict, const Registry& registry, const ClassId& compressor,
                        const std::function<QelResult(SoundFormat*)>& resize);

}  // namespace minihost
