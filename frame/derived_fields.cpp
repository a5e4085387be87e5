/*
 * Derives byte sizes, frame counts and data rates in double arithmetic, each passing through one
 * truncation to 32 bits. The frame size stays fractional until that last step.
 */
#include "frame/derived_fields.h"

#include <cmath>

namespace {
constexpr double kBytesPerBit = 0.125;
// Doubles at or beyond 2^63 have no int64 value; the hardware conversion gives
// 0x8000000000000000 for them, whose low 32 bits are 0.
constexpr double kInt64Limit = 9223372036854775808.0;
}  // namespace

int32_t TruncateDerived(double value) {
  // Must come before the cast, which is undefined for a double outside the int64 range. Exactly
  // -2^63 still fits, hence the strict comparison on that side.
  if (!std::isfinite(value) || value >= kInt64Limit || value < -kInt64Limit) return 0;
  const int64_t whole = static_cast<int64_t>(value);  // truncates toward zero
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

double FrameBytes(int32_t bitsPerSample, int32_t numChannels) {
  // Unsigned multiplication wraps where signed overflow would be undefined: 65536 x 65536 gives 0.
  const uint32_t product = static_cast<uint32_t>(bitsPerSample) * static_cast<uint32_t>(numChannels);
  return static_cast<double>(static_cast<int32_t>(product)) * kBytesPerBit;
}

int32_t DerivedBytesPerSample(int32_t bitsPerSample) { return TruncateDerived(bitsPerSample * kBytesPerBit); }

int32_t DerivedBytesPerFrame(int32_t bitsPerSample, int32_t numChannels) {
  return TruncateDerived(FrameBytes(bitsPerSample, numChannels));
}

int32_t DerivedFrames(int32_t dataSize, int32_t bitsPerSample, int32_t numChannels) {
  // With 12 bits and one channel a frame is 1.5 bytes, so 3000 bytes give 2000 frames; dividing by
  // the truncated size of 1 would give 3000.
  return TruncateDerived(static_cast<double>(dataSize) / FrameBytes(bitsPerSample, numChannels));
}

int32_t DerivedBytesPerSecond(int32_t frameRate, int32_t bitsPerSample, int32_t numChannels) {
  return TruncateDerived(static_cast<double>(frameRate) * FrameBytes(bitsPerSample, numChannels));
}

void ComputeDerivedFields(SoundFormat* f) {
  f->iBytesPerSample = DerivedBytesPerSample(f->iBitsPerSample);
  f->iBytesPerFrame = DerivedBytesPerFrame(f->iBitsPerSample, f->iNumChannels);
  f->iTotalFrames = DerivedFrames(f->iDataSize, f->iBitsPerSample, f->iNumChannels);
  f->iNumFrames = f->iTotalFrames;
  f->iBytesPerSecond = DerivedBytesPerSecond(f->iFrameRate, f->iBitsPerSample, f->iNumChannels);
  f->iNumBytes = f->iDataSize;
}
