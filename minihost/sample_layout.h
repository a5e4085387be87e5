// The two layouts of linear samples, how a record or stream says which it holds, and
// the records of sound the host makes.
#pragma once

#include <cstdint>

#include "host/qel_interfaces.h"
#include "host/sound_format.h"

namespace minihost {

// Linear data comes in two layouts. As stored in a file (kStored): for AU sound
// signed 8-bit and big-endian signed 16-bit. The host's own (kHost): unsigned 8-bit
// (128 is silence) and little-endian signed 16-bit, and the wider samples the host
// decodes little-endian at their own width: signed 24-bit (three bytes) and 32-bit
// integers, 32- and 64-bit IEEE floats (HostFloatSampleType); decoded sound, converter
// output and sound of HostPcmSampleType are in this layout.
//
// The layout travels in the record's HostData (which the module never reads; zero
// there means kStored) and, in format dictionaries, under kSampleLayoutKey.
enum class SampleLayout : int32_t { kStored = 0, kHost = 1 };
inline constexpr const char kSampleLayoutKey[] = "MiniHost_SampleLayout";

void SetSampleLayout(SoundFormat* format, SampleLayout layout);
// What the record's HostData says; kStored when nothing is marked there.
SampleLayout RecordedSampleLayout(const SoundFormat& format);
// The layout of linear data read from stream as format describes it. Streams the host
// made know their own layout and answer first (a record can carry a stale mark: the
// AU instance's record is reused from read to read); for any other stream the
// record's mark decides, and without one the sample type: AU data is kStored,
// everything else kHost. Buffer receptors, which get no stream, know the layout from
// their choice in NegotiateFormat: decoded sound is kHost, data as stored kStored.
SampleLayout ResolveSampleLayout(const SoundFormat& format, IQelByteStream* stream);

// Fills the derived fields of a record (bytes per sample and frame, frame counts,
// bytes per second, iNumBytes) from iBitsPerSample, iNumChannels, iDataSize and
// iFrameRate, in whole-number arithmetic.
void FillDerivedFields(SoundFormat* format);
// Gives a record samples of a new width: iBitsPerSample bits, iDataSize the bytes of
// that many samples at that width, iReserved zero, and the derived fields filled.
void SetSampleWidth(SoundFormat* format, int32_t bits, int64_t samples);

// A record describing linear sound made by the host: HostPcmSampleType, kHost layout.
SoundFormat MakeHostPcmFormat(int32_t frameRate, int32_t numChannels, int32_t bitsPerSample, int32_t dataSize);
// Whether a record's linear samples are IEEE floats (its sample type is HostFloatSampleType).
bool HasFloatSamples(const SoundFormat& format);

}  // namespace minihost
