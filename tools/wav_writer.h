// A PCM WAV file written as the samples arrive: the header goes out first with
// placeholder sizes, which Finish() fills in once the data size is known.
#pragma once

#include <cstddef>
#include <cstdint>

class OutputFile;

class WavWriter {
 public:
  // bitsPerSample is 8 (unsigned samples), 16, 24 or 32 (signed little-endian), or,
  // floating, 32 or 64 (IEEE floats, little-endian): the host's own layouts, which are
  // also WAV's: format 1 for integers, 3 for floats, without the extensible format
  // (sox, libsndfile and ffmpeg read every width so).
  WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample, bool floating = false);

  // Whether a WAV file of these samples is written.
  static bool Writes(int32_t bitsPerSample, bool floating);

  void Append(const void* data, size_t size);
  void Finish();  // writes the pad byte of an odd data chunk and the real sizes

 private:
  OutputFile& file_;
  uint32_t headerSize_ = 0;  // the data's size is its last four bytes
  uint32_t blockAlign_ = 0;
  uint32_t factOffset_ = 0;  // the frame count of a float file; 0: none
  uint64_t dataSize_ = 0;
};
