// The sizes and counts a sound format record derives from its width, channels, size
// and rate: computed in double precision with 0.125 bytes per bit, then truncated
// toward zero to a 64-bit integer of which the low 32 bits are kept. A result that is
// not finite (a quotient by zero) becomes 0.
#pragma once

#include <cstdint>

#include "host/sound_format.h"

int32_t TruncateDerived(double value);

// Bytes of one frame as a double: the 32-bit product bits x channels (wrapping as a
// 32-bit integer would), times 0.125.
double FrameBytes(int32_t bitsPerSample, int32_t numChannels);

int32_t DerivedBytesPerSample(int32_t bitsPerSample);
int32_t DerivedBytesPerFrame(int32_t bitsPerSample, int32_t numChannels);
int32_t DerivedFrames(int32_t dataSize, int32_t bitsPerSample, int32_t numChannels);
int32_t DerivedBytesPerSecond(int32_t frameRate, int32_t bitsPerSample, int32_t numChannels);

// Sets iBytesPerSample, iBytesPerFrame, iTotalFrames, iNumFrames, iBytesPerSecond and
// iNumBytes from iBitsPerSample, iNumChannels, iDataSize and iFrameRate.
void ComputeDerivedFields(SoundFormat* format);
