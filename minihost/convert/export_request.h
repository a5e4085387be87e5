// What an export asks of the host's converter, read from its options, and whether the
// host can make it. The command line checks a request before it writes anything, and
// the converter checks it again before it builds a stream, with the same function, so
// that the two cannot disagree about what the host converts.
#pragma once

#include <cstdint>
#include <string>

#include "host/qel_interfaces.h"
#include "minihost/convert/resampler.h"

namespace minihost {

struct ExportRequest {
  ClassId compressor = NullId;  // NullId: linear samples
  int32_t frameRate = 0;
  int32_t channels = 0;
  int32_t bits = 0;        // not read with a compressor: the coded width is its own
  bool bitsAsked = false;  // the options gave the width (else it is the source's)
  bool dither = false;
  double gainDb = 0;       // a level change in dB
  bool normalize = false;  // the peak made normDb dBFS (before gainDb, where both are given)
  double normDb = 0;
  ResampleQuality quality = ResampleQuality::kAutomatic;
};

// Reads the export options (export_converter.h names their keys) into *request, which
// holds the source's values: a key the options do not hold keeps the value. Any other
// failure to read a key is returned, so that an export is never made in a form nobody
// asked for; a quality out of range, or a level beyond kMaxLevelDb either way, is
// ErrBadParameter. options may be null (no keys).
inline constexpr double kMaxLevelDb = 200;
QelResult ReadExportRequest(IQelValueDict* options, ExportRequest* request);

// The figures of a refusal by CheckExportRequest, for a message that gives them.
struct ExportRefusal {
  int64_t maxRatio = 0;      // ErrRateRatio: the largest factor the resampler converts
  int64_t memoryNeed = 0;    // ErrResamplerMemory: the bytes the resampler would take
  int64_t memoryBudget = 0;  // and the most it may take
  int32_t channels = 0;      // and the channels it would convert
  // ErrOutOfMemory: what the system will give the process, and the limit that binds
  // (MemoryHeadroom); memoryNeed as for ErrResamplerMemory.
  int64_t memoryHeadroom = 0;
  std::string memoryLimit;
};

// Whether the host can convert sound of sourceRate Hz and sourceChannels channels as
// request asks: kOk; ErrBadParameter for a rate or channel count that is not positive;
// ErrFormatNotSupported beyond the channels the host converts; and where the rates
// differ, ErrNoRateConversion without libsoxr, ErrRateRatio beyond the resampler's
// largest factor, ErrResamplerMemory beyond its memory budget, ErrOutOfMemory beyond
// what the system will give the process now. refusal, when not null, is given the
// figures of the last three. wide: the sound is wider than 16 bits on one side or the
// other (PcmStream::ResamplesWide), which the automatic quality converts at the very
// high recipe.
QelResult CheckExportRequest(int32_t sourceRate, int32_t sourceChannels, const ExportRequest& request,
                             ExportRefusal* refusal = nullptr, bool wide = true);

}  // namespace minihost
