// Resampler: frame-rate conversion of interleaved floats at full scale 1.0, by libsoxr
// where the build has it. Without it every Open answers ErrNoRateConversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_types.h"

namespace minihost {

// libsoxr's recipes, named as sox's rate effect names them (-q, -l, -m, -h, -v): quick
// (cubic interpolation), low, medium, high (20 bits) and very high (28 bits) quality.
// Automatic: very high for sound wider than 16 bits, high otherwise.
enum class ResampleQuality : int32_t { kAutomatic = -1, kQuick = 0, kLow, kMedium, kHigh, kVeryHigh };

class Resampler {
 public:
  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  static bool Available();

  // The largest factor between the two rates, up or down, that the resampler is asked
  // to convert. libsoxr 0.1.3 stops making progress inside a call a little above
  // 540000 up, and crashes far beyond that down (2147483647 Hz to 1 Hz); downwards it
  // slows in step with the factor. 500000 still converts 2 Hz to 1 MHz.
  static constexpr int64_t kMaxRatio = 500000;
  static bool RatioSupported(int32_t inRate, int32_t outRate);

  // The recipe Open uses for quality: the automatic choice made for the sound's width.
  static ResampleQuality RecipeFor(ResampleQuality quality, bool wide);

  // The memory a resampler of these rates, channels and recipe may take at its peak, in
  // bytes (the automatic choice: the larger of its two recipes' needs), and the most
  // that a resampler may be made to take: a request beyond the budget is refused before
  // anything is made, whatever memory the machine has, so that a small file cannot ask
  // for all of it.
  static int64_t MemoryNeed(int32_t inRate, int32_t outRate, int channels,
                            ResampleQuality recipe = ResampleQuality::kAutomatic);
  static constexpr int64_t kMemoryBudget = int64_t{1} << 30;
  // What Open asks the system to leave beside the need: the host's own allocations
  // until the resampler is made.
  static constexpr int64_t kMemoryMargin = int64_t{8} << 20;
  static bool WithinBudget(int32_t inRate, int32_t outRate, int channels,
                           ResampleQuality recipe = ResampleQuality::kAutomatic);

  // ErrRateRatio for rates beyond kMaxRatio of each other, ErrResamplerMemory for a
  // need beyond kMemoryBudget, ErrOutOfMemory where the process cannot have the memory
  // it needs (beyond what MemoryHeadroom says the system will give, or what the
  // allocator gives): the library does not check its own allocations. wide: the sound is wider
  // than 16 bits; the automatic quality converts it at libsoxr's very high quality (28
  // bits) instead of its high quality (20 bits), which is more than 16-bit sound holds.
  QelResult Open(int32_t inRate, int32_t outRate, int channels, bool wide = false,
                 ResampleQuality quality = ResampleQuality::kAutomatic);
  // Takes up to inFrames frames (in null: the input has ended, give out what is left)
  // and gives up to outFrames frames.
  QelResult Process(const float* in, size_t inFrames, size_t* consumed, float* out, size_t outFrames, size_t* produced);

 private:
  void* state_ = nullptr;
};

}  // namespace minihost
