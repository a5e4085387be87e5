#include "minihost/convert/resampler.h"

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

#if MINIHOST_HAVE_SOXR

Resampler::~Resampler() {
  if (state_ != nullptr) soxr_delete(static_cast<soxr_t>(state_));
}

bool Resampler::Available() { return true; }

QelResult Resampler::Open(int32_t inRate, int32_t outRate, int channels, bool wide) {
  if (inRate <= 0 || outRate <= 0 || channels <= 0) return ErrBadParameter;
  if (!RatioSupported(inRate, outRate)) return ErrRateRatio;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  // No dither: the same input always gives the same output.
  soxr_quality_spec_t quality = soxr_quality_spec(wide ? SOXR_VHQ : SOXR_HQ, 0);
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

QelResult Resampler::Open(int32_t, int32_t, int, bool) { return ErrNoRateConversion; }

QelResult Resampler::Process(const float*, size_t, size_t* consumed, float*, size_t, size_t* produced) {
  *consumed = 0;
  *produced = 0;
  return ErrNoRateConversion;
}

#endif

}  // namespace minihost
