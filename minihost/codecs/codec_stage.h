// The codec stages of the sound services: a compressor class's decompressor or
// compressor filter set up on a format dictionary and driven by a FilterStream, with
// the output format from the class's compression info.
#pragma once

#include <cstdint>

#include "host/qel_interfaces.h"

namespace minihost {

class HostContext;

// Where a stream stands (*position) and the bytes from there to its end (*remaining).
// A stream that answers E_NOTIMPL cannot tell, as one whose size is not known before
// it has run to its end: the value it cannot give is -1. Any other failure of the
// probe is returned.
QelResult ProbeStream(IQelByteStream* stream, int64_t* position, int64_t* remaining);

// Decodes source, coded as sourceFormat says, with the decompressor of compressorId.
// The size the source really holds replaces a record size that is unknown or past
// the end, so that *outputFormat, the decoded format, gives the size delivered.
QelResult OpenDecodingStage(HostContext& context, const ClassId& compressorId, const SoundFormat& sourceFormat,
                            IQelByteStream* source, SoundFormat* outputFormat, IQelByteStream** out);

// Codes linear source (linearFormat, in the host's layout, its size exact) with the
// compressor of compressorId; *outputFormat is the coded format.
QelResult OpenEncodingStage(HostContext& context, const ClassId& compressorId, const SoundFormat& linearFormat,
                            IQelByteStream* source, SoundFormat* outputFormat, IQelByteStream** out);

}  // namespace minihost
