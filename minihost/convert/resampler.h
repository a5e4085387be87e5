// Resampler: frame-rate conversion of interleaved 16-bit samples, by libsoxr where the
// build has it. Without it every Open answers ErrNoRateConversion.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_types.h"

namespace minihost {

class Resampler {
 public:
  Resampler() = default;
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  static bool Available();

  QelResult Open(int32_t inRate, int32_t outRate, int channels);
  // Takes up to inFrames frames (in null: the input has ended, give out what is left)
  // and gives up to outFrames frames.
  QelResult Process(const int16_t* in, size_t inFrames, size_t* consumed, int16_t* out, size_t outFrames,
                    size_t* produced);

 private:
  void* state_ = nullptr;
};

}  // namespace minihost
