#include "minihost/convert/resampler.h"

#include <cstdlib>

#include "host/qel_results.h"
#include "minihost/host_results.h"

#if MINIHOST_HAVE_SOXR
#include <soxr.h>
#endif

namespace minihost {

bool Resampler::RatioSupported(int32_t inRate, int32_t outRate) {
  if (inRate <= 0 || outRate <= 0) return false;
  const int64_t low = inRate < outRate ? inRate : outRate;
  const int64_t high = inRate < outRate ? outRate : inRate;
  return high <= low * kMaxRatio;
}

// libsoxr 0.1.3's peak memory, measured (getrusage's maximum resident size under
// prlimit) over ratios from 2 to 500000 each way and 1 to 1024 channels, at its very
// high quality, which takes about twice what its high quality does; the figures are
// rounded up from the largest seen. The resampler's state is per channel: a fixed part,
// a part for each halving of the rate on the way down, and, on the way up, the output
// of one block of its last stage, in step with the ratio. The size of the blocks it is
// handed does not change these figures.
namespace {
constexpr int64_t kChannelBytes = int64_t{320} * 1024;
constexpr int64_t kBytesPerHalving = int64_t{96} * 1024;
constexpr int64_t kBytesPerUpRatio = 136;
}  // namespace

int64_t Resampler::MemoryNeed(int32_t inRate, int32_t outRate, int channels) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0) return 0;
  int64_t perChannel = kChannelBytes;
  if (outRate > inRate) {
    perChannel += kBytesPerUpRatio * ((static_cast<int64_t>(outRate) + inRate - 1) / inRate);
  } else {
    for (int64_t rate = outRate; rate < inRate; rate *= 2) perChannel += kBytesPerHalving;
  }
  return perChannel * channels;
}

bool Resampler::WithinBudget(int32_t inRate, int32_t outRate, int channels) {
  return MemoryNeed(inRate, outRate, channels) <= kMemoryBudget;
}

#if MINIHOST_HAVE_SOXR

namespace {

// libsoxr does not check its allocations: one that fails inside it is a crash. The
// need is asked of the allocator first, so that a process that cannot have it (under
// an address-space limit) is refused cleanly. The block is given back at once; left
// untouched, it never takes real memory. The margin covers what the library takes
// beside its per-channel state, and the host's own allocations until it is made.
constexpr int64_t kProbeMargin = 8 << 20;

bool MemoryAvailable(int64_t bytes) {
  void* probe = std::malloc(static_cast<size_t>(bytes));
  if (probe == nullptr) return false;
  std::free(probe);
  return true;
}

}  // namespace

Resampler::~Resampler() {
  if (state_ != nullptr) soxr_delete(static_cast<soxr_t>(state_));
}

bool Resampler::Available() { return true; }

namespace {

unsigned long SoxrRecipe(ResampleQuality quality, bool wide) {
  switch (quality) {
    case ResampleQuality::kQuick: return SOXR_QQ;
    case ResampleQuality::kLow: return SOXR_LQ;
    case ResampleQuality::kMedium: return SOXR_MQ;
    case ResampleQuality::kHigh: return SOXR_HQ;
    case ResampleQuality::kVeryHigh: return SOXR_VHQ;
    case ResampleQuality::kAutomatic: break;
  }
  return wide ? SOXR_VHQ : SOXR_HQ;
}

}  // namespace

QelResult Resampler::Open(int32_t inRate, int32_t outRate, int channels, bool wide, ResampleQuality recipe) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0) return ErrBadParameter;
  if (!RatioSupported(inRate, outRate)) return ErrRateRatio;
  if (!WithinBudget(inRate, outRate, channels)) return ErrResamplerMemory;
  // The library is loaded (by its first function called) before the probe, so that
  // what loading it takes is not counted as room for the resampler.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  if (!MemoryAvailable(MemoryNeed(inRate, outRate, channels) + kProbeMargin)) return ErrOutOfMemory;
  // No dither: the same input always gives the same output.
  soxr_quality_spec_t quality = soxr_quality_spec(SoxrRecipe(recipe, wide), 0);
  soxr_io_spec_t ioNoDither = io;
  ioNoDither.flags |= SOXR_NO_DITHER;
  soxr_error_t error = nullptr;
  soxr_t s = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &ioNoDither, &quality, nullptr);
  if (error != nullptr || s == nullptr) {
    if (s != nullptr) soxr_delete(s);
    return ErrFormatNotSupported;
  }
  state_ = s;
  return kOk;
}

QelResult Resampler::Process(const float* in, size_t inFrames, size_t* consumed, float* out, size_t outFrames,
                             size_t* produced) {
  *consumed = 0;
  *produced = 0;
  if (state_ == nullptr) return ErrNotOpen;
  size_t idone = 0;
  size_t odone = 0;
  soxr_error_t error =
      soxr_process(static_cast<soxr_t>(state_), in, in != nullptr ? inFrames : 0, &idone, out, outFrames, &odone);
  // The library's counts are taken only from a call that succeeded, and never past
  // what was offered.
  if (error != nullptr) return ErrFormatNotSupported;
  if (idone > (in != nullptr ? inFrames : 0) || odone > outFrames) return ErrFormatNotSupported;
  *consumed = idone;
  *produced = odone;
  return kOk;
}

#else

Resampler::~Resampler() = default;

bool Resampler::Available() { return false; }

QelResult Resampler::Open(int32_t, int32_t, int, bool, ResampleQuality) { return ErrNoRateConversion; }

QelResult Resampler::Process(const float*, size_t, size_t* consumed, float*, size_t, size_t* produced) {
  *consumed = 0;
  *produced = 0;
  return ErrNoRateConversion;
}

#endif

}  // namespace minihost
