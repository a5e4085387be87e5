/*
 * Turns the export options into an ExportRequest and decides whether the host can carry it out.
 * The caller fills the request with the source's values first; ReadExportRequest overwrites what
 * the options name, and CheckExportRequest then weighs the result against the source's rate and
 * channels. The check runs from cheap tests to dear ones, and system memory is measured last. No
 * state is kept between calls.
 */
#include "minihost/convert/export_request.h"

#include "host/qel_results.h"
#include "minihost/convert/export_converter.h"
#include "minihost/convert/memory_headroom.h"
#include "minihost/convert/pcm_stream.h"
#include "minihost/host_results.h"

namespace minihost {

namespace {

// Reads key into *value. A key the options do not hold leaves *value as it is and
// *found false; any other failure of the read is returned.
template <class T>
QelResult ReadOption(IQelValueDict* options, int32_t type, const char* key, T* value, bool* found = nullptr) {
  if (found != nullptr) *found = false;
  if (options == nullptr) return kOk;
  T v;
  // The read goes into a local, so a Get that fails cannot disturb the default in *value.
  const QelResult r = options->Get(type, &v, sizeof v, key);
  if (r == ErrNoSuchKey) return kOk;
  if (r != kOk) return r;
  *value = v;
  if (found != nullptr) *found = true;
  return kOk;
}

}  // namespace

// Fields are stored as they are read: a failure on a later key leaves the earlier ones changed, so
// *request is only meaningful after kOk.
QelResult ReadExportRequest(IQelValueDict* options, ExportRequest* request) {
  if (request == nullptr) return ErrBadParameter;
  if (QelResult r = ReadOption(options, kDictId, kPrefCompressorKey, &request->compressor)) return r;
  if (QelResult r = ReadOption(options, kDictInteger, kPrefFrameRateKey, &request->frameRate)) return r;
  if (QelResult r = ReadOption(options, kDictInteger, kPrefNumChannelsKey, &request->channels)) return r;
  if (QelResult r = ReadOption(options, kDictInteger, kPrefBitsSampleKey, &request->bits, &request->bitsAsked))
    return r;
  int32_t dither = request->dither ? 1 : 0;
  if (QelResult r = ReadOption(options, kDictInteger, kDitherKey, &dither)) return r;
  request->dither = dither != 0;
  auto quality = static_cast<int32_t>(request->quality);
  if (QelResult r = ReadOption(options, kDictInteger, kResampleQualityKey, &quality)) return r;
  // Tested as an integer before the cast. The range starts at kAutomatic so that an untouched
  // default passes too.
  if (quality < static_cast<int32_t>(ResampleQuality::kAutomatic) ||
      quality > static_cast<int32_t>(ResampleQuality::kVeryHigh))
    return ErrBadParameter;
  request->quality = static_cast<ResampleQuality>(quality);
  // Levels travel as whole millionths of a dB: the dictionary holds no fractions.
  auto gain = static_cast<int32_t>(request->gainDb * kLevelUnitsPerDb);
  if (QelResult r = ReadOption(options, kDictInteger, kGainKey, &gain)) return r;
  auto norm = static_cast<int32_t>(request->normDb * kLevelUnitsPerDb);
  bool normalize = false;
  if (QelResult r = ReadOption(options, kDictInteger, kNormKey, &norm, &normalize)) return r;
  constexpr auto kMaxUnits = static_cast<int64_t>(kMaxLevelDb * kLevelUnitsPerDb);
  // The bound is 200 dB, or 200000000 units, which an int32_t holds. Values kept from the caller
  // are held to it as well.
  if (gain < -kMaxUnits || gain > kMaxUnits || norm < -kMaxUnits || norm > kMaxUnits) return ErrBadParameter;
  request->gainDb = gain / kLevelUnitsPerDb;
  // The key's presence turns normalising on, not its value: 0 asks for a peak at 0 dBFS. A request
  // that already normalises stays so without the key, whereas bitsAsked is reset.
  request->normalize = request->normalize || normalize;
  request->normDb = norm / kLevelUnitsPerDb;
  return kOk;
}

QelResult CheckExportRequest(int32_t sourceRate, int32_t sourceChannels, const ExportRequest& request,
                             ExportRefusal* refusal, bool wide) {
  if (request.frameRate <= 0 || request.channels <= 0) return ErrBadParameter;
  if (sourceChannels > PcmStream::kMaxChannels || request.channels > PcmStream::kMaxChannels)
    return ErrFormatNotSupported;
  // Equal rates need no resampler, so channel-only changes pass even where it is unavailable.
  if (request.frameRate == sourceRate) return kOk;
  if (!Resampler::Available()) return ErrNoRateConversion;
  if (!Resampler::RatioSupported(sourceRate, request.frameRate)) {
    if (refusal != nullptr) refusal->maxRatio = Resampler::kMaxRatio;
    return ErrRateRatio;
  }
  // Channels are mixed down before the resampler and copied up after it.
  const int resampled = PcmStream::ResampledChannels({{}, sourceChannels, sourceRate}, {{}, request.channels, 0});
  const int64_t need =
      Resampler::MemoryNeed(sourceRate, request.frameRate, resampled, Resampler::RecipeFor(request.quality, wide));
  // Beyond the budget the answer is settled, so the system is not queried and the headroom stays
  // kUnlimited.
  const MemoryHeadroom headroom = need > Resampler::kMemoryBudget ? MemoryHeadroom() : MemoryHeadroom::Now();
  if (need <= Resampler::kMemoryBudget && need <= headroom.bytes) return kOk;
  if (refusal != nullptr) {
    refusal->memoryNeed = need;
    refusal->channels = resampled;
    if (need > Resampler::kMemoryBudget) {
      refusal->memoryBudget = Resampler::kMemoryBudget;
    } else {
      refusal->memoryHeadroom = headroom.bytes;
      refusal->memoryLimit = headroom.limit;
    }
  }
  return need > Resampler::kMemoryBudget ? ErrResamplerMemory : ErrOutOfMemory;
}

}  // namespace minihost
