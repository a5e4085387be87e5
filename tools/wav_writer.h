// A PCM WAV file written as the samples arrive: the header goes out first with
// placeholder sizes, which Finish() fills in once the data size is known.
#pragma once

#include <cstddef>
#include <cstdint>

class OutputFile;

class WavWriter {
 public:
  // bitsPerSample is 8 (unsigned samples) or 16 (signed little-endian), the host's
  // own layouts, which are also WAV's.
  WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample);

  void Append(const void* data, size_t size);
  void Finish();  // writes the pad byte of an odd data chunk and the real sizes

 private:
  OutputFile& file_;
  uint64_t dataSize_ = 0;
};
