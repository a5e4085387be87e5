#include "minihost/convert/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/qel_results.h"
#include "minihost/convert/memory_headroom.h"
#include "minihost/convert/soxr_library.h"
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

ResampleQuality Resampler::RecipeFor(ResampleQuality quality, bool wide) {
  if (quality != ResampleQuality::kAutomatic) return quality;
  return wide ? ResampleQuality::kVeryHigh : ResampleQuality::kHigh;
}

// libsoxr 0.1.3's peak memory for each recipe, measured (the larger of the peak
// address space and the peak resident size of a process that makes one and converts
// with it in PcmStream's blocks) over ratios from 2 to 500000 each way, 1 to 1024
// channels and many rate pairs, each figure rounded up from the largest seen by a tenth
// or more. The state is per channel: on the way up a part that grows with the ratio,
// steeply to a ratio of some thousand and then in step with it (the output of one
// block of the last stage), which two lines bound, the lower of the two holding; on the
// way down a part for each halving of the rate. The quick recipe (cubic interpolation)
// holds some 32 KiB of output for each step of the ratio: 3.2 GB for 1 Hz to 100 kHz.
// Beside the channels' state: the blocks the library is handed and its own tables,
// and a buffer it grows by realloc, copied while the old and the new are both held (up
// to glibc's largest heap block, 32 MiB, beyond which it maps and remaps instead).
namespace {

struct RecipeMemory {
  double upBase, upPerRatio;    // the first line up: KiB, and KiB for each step of the ratio
  double upBase2, upPerRatio2;  // the second
  double downBase, perHalving;  // KiB
};

constexpr RecipeMemory kQuickMemory{300, 36, 300, 36, 256, 16};
constexpr RecipeMemory kFilteredMemory{280, 0.3, 640, 0.07, 300, 60};  // low, medium and high
constexpr RecipeMemory kVeryHighMemory{460, 0.8, 1100, 0.135, 600, 120};

constexpr int64_t kLibraryBytes = int64_t{4} << 20;
constexpr int64_t kReallocCopyBytes = int64_t{32} << 20;

const RecipeMemory& MemoryOf(ResampleQuality recipe) {
  if (recipe == ResampleQuality::kQuick) return kQuickMemory;
  if (recipe == ResampleQuality::kVeryHigh) return kVeryHighMemory;
  return kFilteredMemory;
}

int64_t ChannelBytes(int32_t inRate, int32_t outRate, const RecipeMemory& m) {
  double kib = 0;
  if (outRate > inRate) {
    const double ratio = static_cast<double>(outRate) / inRate;
    kib = std::min(m.upBase + m.upPerRatio * ratio, m.upBase2 + m.upPerRatio2 * ratio);
  } else {
    int halvings = 0;
    for (int64_t rate = outRate; rate < inRate; rate *= 2) ++halvings;
    kib = m.downBase + m.perHalving * halvings;
  }
  return static_cast<int64_t>(std::ceil(kib * 1024));
}

}  // namespace

int64_t Resampler::MemoryNeed(int32_t inRate, int32_t outRate, int channels, ResampleQuality recipe) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0) return 0;
  if (recipe == ResampleQuality::kAutomatic)
    return std::max(MemoryNeed(inRate, outRate, channels, ResampleQuality::kHigh),
                    MemoryNeed(inRate, outRate, channels, ResampleQuality::kVeryHigh));
  const int64_t state = ChannelBytes(inRate, outRate, MemoryOf(recipe)) * channels;
  return state + kLibraryBytes + std::min(state, kReallocCopyBytes);
}

bool Resampler::WithinBudget(int32_t inRate, int32_t outRate, int channels, ResampleQuality recipe) {
  return MemoryNeed(inRate, outRate, channels, recipe) <= kMemoryBudget;
}

#if MINIHOST_HAVE_SOXR

namespace {

// libsoxr does not check its allocations: one that fails inside it is a crash, and one
// the system grants but cannot back ends the process by the kernel's OOM killer. The
// need is held against what the limits and the system leave (MemoryHeadroom), and then
// asked of the allocator, so that a process that cannot have it is refused cleanly;
// the probe's block is given back at once, and left untouched it never takes real
// memory. kMemoryMargin covers the host's own allocations until the resampler is made.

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

unsigned long SoxrRecipe(ResampleQuality recipe) {
  switch (recipe) {
    case ResampleQuality::kQuick: return SOXR_QQ;
    case ResampleQuality::kLow: return SOXR_LQ;
    case ResampleQuality::kMedium: return SOXR_MQ;
    case ResampleQuality::kVeryHigh: return SOXR_VHQ;
    case ResampleQuality::kHigh:
    case ResampleQuality::kAutomatic: break;
  }
  return SOXR_HQ;
}

}  // namespace

QelResult Resampler::Open(int32_t inRate, int32_t outRate, int channels, bool wide, ResampleQuality quality) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0) return ErrBadParameter;
  if (!RatioSupported(inRate, outRate)) return ErrRateRatio;
  const ResampleQuality recipe = RecipeFor(quality, wide);
  const int64_t need = MemoryNeed(inRate, outRate, channels, recipe);
  if (need > kMemoryBudget) return ErrResamplerMemory;
  // The library is loaded (by its first function called) before the memory is looked
  // at, so that what loading it takes is not counted as room for the resampler.
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  if (need + kMemoryMargin > MemoryHeadroom::Now().bytes || !MemoryAvailable(need + kMemoryMargin))
    return ErrOutOfMemory;
  // No dither: the same input always gives the same output.
  soxr_quality_spec_t spec = soxr_quality_spec(SoxrRecipe(recipe), 0);
  soxr_io_spec_t ioNoDither = io;
  ioNoDither.flags |= SOXR_NO_DITHER;
  soxr_error_t error = nullptr;
  soxr_t s = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &ioNoDither, &spec, nullptr);
  if (error != nullptr || s == nullptr) {
    if (s != nullptr) soxr_delete(s);
    // A library the machine could not load is a shortage, not a refusal of the request.
    return SoxrLoadShortage().empty() ? ErrFormatNotSupported : ErrOutOfMemory;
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
