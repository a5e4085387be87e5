#include "minihost/format/wav_header.h"

#include <algorithm>
#include <cstring>

namespace minihost {

namespace {

constexpr uint32_t kFormatExtensible = 0xFFFE;
// Integer PCM has the plain 16-byte format chunk; every other coding the 18-byte one,
// whose last field (the size of an extension, 0) readers look for; the extensible
// format the 40-byte one, whose extension holds the valid bits, the channel mask and
// the sub-format. Every coding but integer PCM also gets a fact chunk with the number
// of frames, as readers of non-PCM WAV expect.
constexpr uint32_t kPcmFormatChunk = 16;
constexpr uint32_t kExtendedFormatChunk = 18;
constexpr uint32_t kExtensibleFormatChunk = 40;
constexpr uint32_t kExtensionSize = kExtensibleFormatChunk - kExtendedFormatChunk;
constexpr uint32_t kFactChunk = 8 + 4;
// The sub-format GUID of the extensible format after its first two bytes, which hold
// the plain format tag.
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The extensible format is for what the plain one leaves open: more than two
// channels, whose speakers it names, and samples wider than 16 bits, whose valid bits
// it gives. Mono and stereo 8- and 16-bit files keep the plain format every reader knows.
bool NeedsExtensible(const WavShape& shape) { return shape.channels > 2 || shape.bitsPerSample > 16; }

// The speakers of the usual layouts, as sox and libsndfile write them: mono at the
// front centre, stereo, quad (front and back pairs), 5.1; 7.1 as sox writes it (5.1 and
// the side pair; libsndfile writes the front-of-centre pair instead, which players call
// 7.1 wide). Other counts have no usual layout: no speakers named, as both peers write them.
uint32_t ChannelMask(int32_t channels) {
  switch (channels) {
    case 1: return 0x4;
    case 2: return 0x3;
    case 4: return 0x33;
    case 6: return 0x3F;
    case 8: return 0x63F;
    default: return 0;
  }
}

// A chunk's four-letter id, without the string's terminating zero.
void StoreTag(uint8_t* p, const char (&tag)[5]) { std::copy(tag, tag + 4, p); }

void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}

bool WidthFitsCoding(const WavShape& shape) {
  switch (shape.coding) {
    case WavCoding::kPcm:
      return shape.bitsPerSample == 8 || shape.bitsPerSample == 16 || shape.bitsPerSample == 24 ||
             shape.bitsPerSample == 32;
    case WavCoding::kFloat: return shape.bitsPerSample == 32 || shape.bitsPerSample == 64;
    case WavCoding::kAlaw:
    case WavCoding::kMulaw: return shape.bitsPerSample == 8;
  }
  return false;
}

const char* CodingWords(WavCoding coding) {
  switch (coding) {
    case WavCoding::kPcm: return "integer";
    case WavCoding::kFloat: return "float";
    case WavCoding::kAlaw: return "A-law";
    case WavCoding::kMulaw: return "mu-law";
  }
  return "";
}

}  // namespace

std::string WavShapeProblem(const WavShape& shape) {
  if (shape.frameRate <= 0 || shape.channels <= 0 || shape.channels > 0xFFFF)
    return "cannot write a WAV file of " + std::to_string(shape.channels) + " channels at " +
           std::to_string(shape.frameRate) + " Hz";
  // A width under 8 bits would make a block of 0 bytes, which the sizes are divided by.
  if (!WidthFitsCoding(shape))
    return "cannot write a WAV file of " + std::to_string(shape.bitsPerSample) + "-bit " + CodingWords(shape.coding) +
           " samples";
  const uint64_t blockAlign = static_cast<uint64_t>(shape.channels) * static_cast<uint64_t>(shape.bitsPerSample / 8);
  const std::string sound = std::to_string(shape.channels) + " channels of " + std::to_string(shape.bitsPerSample) +
                            " bits at " + std::to_string(shape.frameRate) + " Hz";
  // The format chunk holds the bytes of a frame in 16 bits and the bytes of a second
  // in 32: a sound whose figures do not fit would be written with wrapped ones, which
  // readers take for another sound or for none.
  if (blockAlign > 0xFFFF)
    return "cannot write a WAV file of " + sound + ": its block align (" + std::to_string(blockAlign) +
           " bytes a frame) does not fit the header's 16-bit field";
  const uint64_t byteRate = static_cast<uint64_t>(shape.frameRate) * blockAlign;
  if (byteRate > 0xFFFFFFFFu)
    return "cannot write a WAV file of " + sound + ": its byte rate (" + std::to_string(byteRate) +
           " bytes a second) does not fit the header's 32-bit field";
  return "";
}

WavHeader::WavHeader(const WavShape& shape) {
  const bool extensible = NeedsExtensible(shape);
  const bool pcm = shape.coding == WavCoding::kPcm;
  const auto tag = static_cast<uint32_t>(shape.coding);
  const uint32_t formatChunk = extensible ? kExtensibleFormatChunk : pcm ? kPcmFormatChunk : kExtendedFormatChunk;
  blockAlign_ = static_cast<uint32_t>(shape.channels) * static_cast<uint32_t>(shape.bitsPerSample / 8);
  size_ = 12 + 8 + formatChunk + (pcm ? 0 : kFactChunk) + 8;
  StoreTag(bytes_, "RIFF");
  StoreTag(bytes_ + 8, "WAVE");
  StoreTag(bytes_ + 12, "fmt ");
  Store32(bytes_ + 16, formatChunk);
  Store16(bytes_ + 20, extensible ? kFormatExtensible : tag);
  Store16(bytes_ + 22, static_cast<uint32_t>(shape.channels));
  Store32(bytes_ + 24, static_cast<uint32_t>(shape.frameRate));
  Store32(bytes_ + 28, static_cast<uint32_t>(shape.frameRate) * blockAlign_);
  Store16(bytes_ + 32, blockAlign_);
  Store16(bytes_ + 34, static_cast<uint32_t>(shape.bitsPerSample));
  if (extensible) {
    Store16(bytes_ + 36, kExtensionSize);
    Store16(bytes_ + 38, static_cast<uint32_t>(shape.bitsPerSample));  // every bit of the sample is valid
    Store32(bytes_ + 40, ChannelMask(shape.channels));
    Store16(bytes_ + 44, tag);
    std::memcpy(bytes_ + 46, kSubFormatTail, sizeof kSubFormatTail);
  }
  uint8_t* next = bytes_ + 20 + formatChunk;  // the extension's size of an 18-byte format stays 0
  if (!pcm) {
    StoreTag(next, "fact");
    Store32(next + 4, 4);
    factOffset_ = static_cast<uint32_t>(next + 8 - bytes_);
    next += kFactChunk;
  }
  StoreTag(next, "data");
  SetDataSize(0);
}

void WavHeader::SetDataSize(uint64_t dataSize) {
  Store32(bytes_ + kRiffSizeOffset, static_cast<uint32_t>(size_ - 8 + dataSize + dataSize % 2));
  Store32(bytes_ + dataSizeOffset(), static_cast<uint32_t>(dataSize));
  if (factOffset_ != 0) Store32(bytes_ + factOffset_, static_cast<uint32_t>(dataSize / blockAlign_));
}

}  // namespace minihost
