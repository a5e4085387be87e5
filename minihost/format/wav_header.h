// The header of a WAV file as the host writes one: the RIFF chunk, the format chunk
// and the data chunk's head, with a fact chunk (the frame count) for every coding
// but integer PCM. Import writes WAV files of decoded sound through it, and export of
// the AU writer's samples re-wrapped, so that both write the same header for the same
// sound.
#pragma once

#include <cstdint>
#include <string>

namespace minihost {

// WAV's format tags for the codings it holds here.
enum class WavCoding : uint16_t {
  kPcm = 1,    // integers: 8-bit unsigned, 16, 24 and 32-bit signed, little-endian
  kFloat = 3,  // IEEE floats of 32 and 64 bits, little-endian
  kAlaw = 6,   // 8-bit G.711 A-law codes
  kMulaw = 7,  // 8-bit G.711 mu-law codes
};

struct WavShape {
  int32_t frameRate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 0;
  WavCoding coding = WavCoding::kPcm;
};

// What keeps the header from stating the shape, as a message ("cannot write a WAV file
// of 2 channels of 16 bits at ...: its byte rate ... does not fit the header's 32-bit
// field"); empty when it can be written.
std::string WavShapeProblem(const WavShape& shape);

class WavHeader {
 public:
  static constexpr uint32_t kLargestSize = 12 + 8 + 40 + 12 + 8;

  // shape must be one WavShapeProblem finds nothing wrong with. The sizes start at 0.
  explicit WavHeader(const WavShape& shape);

  const uint8_t* bytes() const { return bytes_; }
  uint32_t size() const { return size_; }
  uint32_t blockAlign() const { return blockAlign_; }
  // The most bytes of sound the RIFF chunk's 32-bit size can count.
  uint64_t MaxDataSize() const { return 0xFFFFFFFFull - (size_ - 8) - 1; }

  // Stores the sizes of dataSize bytes of sound (and its pad byte, when odd), and the
  // frame count where there is a fact chunk. dataSize must be at most MaxDataSize().
  void SetDataSize(uint64_t dataSize);

  // Where each size field stands, for a writer that patches them after the sound:
  // the RIFF chunk's size, the data chunk's and the fact chunk's frame count (0: none).
  static constexpr uint32_t kRiffSizeOffset = 4;
  uint32_t dataSizeOffset() const { return size_ - 4; }
  uint32_t factOffset() const { return factOffset_; }

 private:
  uint8_t bytes_[kLargestSize] = {};
  uint32_t size_ = 0;
  uint32_t blockAlign_ = 0;
  uint32_t factOffset_ = 0;
};

}  // namespace minihost
