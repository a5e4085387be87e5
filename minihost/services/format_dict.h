// Format dictionaries: a SoundFormat record as dictionary values, one key per field
// ("SoundFormat_" and the field's name), "SoundFormat_OutputFormatID" when the
// record's compressor registered a code under its sample type, and the host's sample
// layout under kSampleLayoutKey.
#pragma once

#include "host/qel_interfaces.h"
#include "host/sound_format.h"

namespace minihost {

class Registry;

// Stores every value of format into dict; works on any dictionary.
QelResult PutFormat(IQelValueDict* dict, const SoundFormat& format, const Registry& registry);
// Fills the whole record from dict. Every field's key must be there; on failure the
// record is left as it was.
QelResult GetFormat(IQelValueDict* dict, SoundFormat* format);

}  // namespace minihost
