// The codec stages of the sound services: a compressor class's decompressor or
// compressor filter set up on a format dictionary and driven by a FilterStream, with
// the output format from the class's compression info.
#pragma once

#include <cstdint>

#include "host/qel_interfaces.h"

namespace minihost {

class HostContext;

// Bytes from a stream's position to its end; -1 when the stream cannot tell.
int64_t RemainingBytes(IQelByteStream* stream);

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
