// The 356-byte sound format record shared with the host sound services.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/qel_types.h"

struct SoundFormat {
  int32_t iDataOffset;      // byte position of the sound data
  int32_t iDataSize;        // bytes of sound data
  int32_t iReserved[6];     // zero wherever the plug-in builds or rewrites a record
  int32_t iNumBytes;        // a second copy of iDataSize
  int32_t iNumFrames;       // a second copy of iTotalFrames
  int32_t iTotalFrames;     // frames (one sample of every channel)
  int32_t iFrameRate;       // frames per second
  int32_t iBytesPerSecond;  // bytes of sound data per second
  ClassId Compressor;       // decompressor class of coded data, NullId when linear
  int32_t iBitsPerSample;   // bits of one sample of one channel as stored
  int32_t iBytesPerSample;  // bytes of one sample of one channel
  int32_t iNumChannels;     // interleaved channels
  int32_t iBytesPerFrame;   // bytes of one frame
  ClassId SampleType;       // container format the samples come from
  uint8_t HostData[256];    // the host's; the plug-in never reads or writes it
};

// The record is free of pointers, so it holds on every target.
static_assert(sizeof(SoundFormat) == 356, "SoundFormat is 356 bytes");
static_assert(offsetof(SoundFormat, iDataOffset) == 0, "");
static_assert(offsetof(SoundFormat, iDataSize) == 4, "");
static_assert(offsetof(SoundFormat, iReserved) == 8, "");
static_assert(offsetof(SoundFormat, iNumBytes) == 32, "");
static_assert(offsetof(SoundFormat, iNumFrames) == 36, "");
static_assert(offsetof(SoundFormat, iTotalFrames) == 40, "");
static_assert(offsetof(SoundFormat, iFrameRate) == 44, "");
static_assert(offsetof(SoundFormat, iBytesPerSecond) == 48, "");
static_assert(offsetof(SoundFormat, Compressor) == 52, "");
static_assert(offsetof(SoundFormat, iBitsPerSample) == 68, "");
static_assert(offsetof(SoundFormat, iBytesPerSample) == 72, "");
static_assert(offsetof(SoundFormat, iNumChannels) == 76, "");
static_assert(offsetof(SoundFormat, iBytesPerFrame) == 80, "");
static_assert(offsetof(SoundFormat, SampleType) == 84, "");
static_assert(offsetof(SoundFormat, HostData) == 100, "");
