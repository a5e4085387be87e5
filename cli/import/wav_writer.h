// A WAV file written as the samples arrive: the header goes out first with the
// sizes of the sound announced, and Finish() patches them only where the sound came to
// another size, so that an output that cannot seek (a pipe, standard output) still
// gets a whole file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "minihost/format/wav_header.h"

class OutputFile;

class WavWriter {
 public:
  // bitsPerSample is 8 (unsigned samples), 16, 24 or 32 (signed little-endian), or,
  // floating, 32 or 64 (IEEE floats, little-endian): the host's own layouts, which are
  // also WAV's.
  // announcedSize: the bytes of sound expected (its whole frames are announced).
  WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample, bool floating,
            uint64_t announcedSize);
  // A WAV file of any coding it holds (G.711 codes too), little-endian as WAV holds it.
  WavWriter(OutputFile& file, const minihost::WavShape& shape, uint64_t announcedSize);

  // Whether a WAV file of these samples is written.
  static bool Writes(int32_t bitsPerSample, bool floating);

  uint32_t blockAlign() const { return header_.blockAlign(); }
  void Append(const void* data, size_t size);
  void Finish();  // writes the pad byte of an odd data chunk and the real sizes

 private:
  OutputFile& file_;
  minihost::WavHeader header_;
  uint64_t dataSize_ = 0;
  uint64_t announced_ = 0;  // the data size the header was written with
};
