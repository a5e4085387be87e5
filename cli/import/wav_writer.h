// A WAV file written as the samples arrive: the header goes out first with the
// sizes of the sound announced, and Finish() patches them only where the sound came to
// another size, so that an output that cannot seek (a pipe, standard output) still
// gets a whole file.
#pragma once

#include <cstddef>
#include <cstdint>

class OutputFile;

class WavWriter {
 public:
  // bitsPerSample is 8 (unsigned samples), 16, 24 or 32 (signed little-endian), or,
  // floating, 32 or 64 (IEEE floats, little-endian): the host's own layouts, which are
  // also WAV's: format 1 for integers, 3 for floats, in the extensible format (0xFFFE,
  // with the valid bits, the channel mask and that format as its sub-format) for more
  // than two channels or more than 16 bits.
  // announcedSize: the bytes of sound expected (its whole frames are announced).
  WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample, bool floating,
            uint64_t announcedSize);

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
  uint64_t announced_ = 0;  // the data size the header was written with

  // The three size fields for dataSize bytes of sound, as they stand in the header.
  void StoreSizes(uint8_t* header, uint64_t dataSize) const;
  uint64_t MaxDataSize() const;  // the RIFF size field counts all after itself in 32 bits
};
