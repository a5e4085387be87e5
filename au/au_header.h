// Reading the AU header into a sound format record.
#pragma once

#include "host/module.h"
#include "host/qel_interfaces.h"
#include "host/sound_format.h"

// The AU instance's data is one sound format record, right after the instance header.
inline SoundFormat* InstanceSoundFormat(InstanceHeader* owner) {
  return reinterpret_cast<SoundFormat*>(reinterpret_cast<uint8_t*>(owner) + sizeof(InstanceHeader));
}

// Reads the six header words from stream (positioned at the header) and fills format.
// hostServices gives the sound services that name the compressor of a coded encoding.
// A failed read or a wrong magic leaves format untouched; the stream is left just past
// the 24 header bytes.
QelResult ParseAuHeader(IQelByteStream* stream, IQelHostServices* hostServices, SoundFormat* format);
