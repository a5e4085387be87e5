// Reading the AU header into a sound format record.
#pragma once

#include <cstdint>

#include "host/module.h"
#include "host/qel_interfaces.h"
#include "host/sound_format.h"

// The AU instance's data is one sound format record, right after the instance header.
inline SoundFormat* InstanceSoundFormat(InstanceHeader* owner) {
  return reinterpret_cast<SoundFormat*>(reinterpret_cast<uint8_t*>(owner) + sizeof(InstanceHeader));
}

// The six header words, byte-swapped, as the signed values they are.
struct AuHeader {
  uint32_t magic;
  int32_t dataOffset;
  int32_t dataSize;
  int32_t encoding;
  int32_t sampleRate;
  int32_t channels;
};

// Fills every field of format's first 100 bytes from header (HostData is left alone):
// the header's values, the derived sizes and counts, Compressor NullId, SampleType
// AuClassId.
void FillFormatFromHeader(const AuHeader& header, SoundFormat* format);

// Reads the six header words from stream (positioned at the header) and fills format.
// For a coded encoding, the sound services made through hostServices name the
// compressor. A failed read or a wrong magic leaves format untouched; after a
// successful call the stream is just past the 24 header bytes.
QelResult ParseAuHeader(IQelByteStream* stream, IQelHostServices* hostServices, SoundFormat* format);
