// The export converter of the sound services: a chain of host streams that turns a
// sound into the form an export asks for. Coded sound is decoded first (unless it
// keeps its coding, rate and channels, when it passes through as it is); linear sound
// then gets the channel count, frame rate and width asked for, in the host's layout;
// last, the preferred compressor codes it.
//
// Export options: "PrefCompressor" (kDictId; NullId for none), "PrefFrameRate",
// "PrefNumChannels", "PrefBitsSample" (kDictInteger), and the host's own
// "MiniHost_Dither", "MiniHost_ResampleQuality", "MiniHost_Gain" and "MiniHost_Norm"
// (kDictInteger). A key that is missing keeps the
// source's value; any other failure to read an option is the converter's failure.
// With a compressor "PrefBitsSample" is not read: the coded width is the
// compressor's own. The host's linear codecs are fed the source's own samples where
// they are wider than 16 bits or floats (a 24-bit source reaches the 24-bit coder
// without passing through 16 bits); every other compressor gets 16-bit samples.
#pragma once

#include "host/qel_interfaces.h"

namespace minihost {

class HostContext;

inline constexpr const char kPrefCompressorKey[] = "PrefCompressor";
inline constexpr const char kPrefFrameRateKey[] = "PrefFrameRate";
inline constexpr const char kPrefNumChannelsKey[] = "PrefNumChannels";
inline constexpr const char kPrefBitsSampleKey[] = "PrefBitsSample";
// kDictInteger, not 0: triangular dither where samples are narrowed (PcmStream::EnableDither).
inline constexpr const char kDitherKey[] = "MiniHost_Dither";
// kDictInteger, a ResampleQuality from 0 (quick) to 4 (very high): the resampler's
// recipe; missing: the automatic choice.
inline constexpr const char kResampleQualityKey[] = "MiniHost_ResampleQuality";
// kDictInteger, in millionths of a dB (kLevelUnitsPerDb): every sample multiplied by
// the gain after the channels and the rate are converted and before the samples are
// stored or coded, so that what the gain pushes past their range counts as clipped.
inline constexpr const char kGainKey[] = "MiniHost_Gain";
// kDictInteger, in millionths of a dB below full scale: the gain that makes the peak of
// the converted sound (after the channels and the rate, before any gain) that level.
// The source is read twice: once for its peak, then from where it stood for the
// export, so it must be a stream that can go back (a file's; a pipe is copied to a
// file first). Silence stays silence. With an integer output 0 dBFS is its largest
// positive sample, so that a peak of either sign fits. With kGainKey as well, the gain
// goes on top of the normalised level.
inline constexpr const char kNormKey[] = "MiniHost_Norm";
inline constexpr double kLevelUnitsPerDb = 1e6;

// *outputFormat describes the converter's output; its iDataSize is exactly what the
// converter delivers. outputFormat may be the same record as sourceFormat.
QelResult BuildExportConverter(HostContext& context, const SoundFormat& sourceFormat, IQelByteStream* source,
                               const ClassId& familyId, IQelValueDict* options, SoundFormat* outputFormat,
                               IQelByteStream** out);

}  // namespace minihost
