#include "cli/import/wav_writer.h"

#include <cstring>
#include <string>

#include "cli/base/command_error.h"
#include "cli/files/output_file.h"

namespace {

constexpr uint32_t kRiffSizeOffset = 4;
constexpr uint32_t kFormatPcm = 1;
constexpr uint32_t kFormatFloat = 3;
constexpr uint32_t kFormatExtensible = 0xFFFE;
// PCM has the plain 16-byte format chunk; float the 18-byte one, whose last field (the
// size of an extension, 0) readers look for; the extensible format the 40-byte one,
// whose extension holds the valid bits, the channel mask and the sub-format. Floats
// also get a fact chunk with the number of frames.
constexpr uint32_t kPcmFormatChunk = 16;
constexpr uint32_t kExtendedFormatChunk = 18;
constexpr uint32_t kExtensibleFormatChunk = 40;
constexpr uint32_t kExtensionSize = kExtensibleFormatChunk - kExtendedFormatChunk;
constexpr uint32_t kFactChunk = 8 + 4;
constexpr uint32_t kLargestHeader = 12 + 8 + kExtensibleFormatChunk + kFactChunk + 8;
// The sub-format GUID of the extensible format after its first two bytes, which hold
// the plain format code (1 PCM, 3 float).
constexpr uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The extensible format is for what the plain one leaves open: more than two
// channels, whose speakers it names, and samples wider than 16 bits, whose valid bits
// it gives. Mono and stereo 8- and 16-bit files keep the plain format every reader knows.
bool NeedsExtensible(int32_t channels, int32_t bitsPerSample) { return channels > 2 || bitsPerSample > 16; }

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

void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
}

// The format chunk holds the bytes of a frame in 16 bits and the bytes of a second in
// 32: a sound whose figures do not fit would be written with wrapped ones, which readers
// take for another sound or for none.
void RefuseWhatTheHeaderCannotSay(const OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample,
                                  uint32_t blockAlign) {
  const std::string sound = std::to_string(channels) + " channels of " + std::to_string(bitsPerSample) + " bits at " +
                            std::to_string(frameRate) + " Hz";
  if (blockAlign > 0xFFFF)
    throw CommandError(file.target(),
                       "cannot write a WAV file of " + sound + ": its block align (" + std::to_string(blockAlign) +
                           " bytes a frame) does not fit the header's 16-bit field",
                       ErrFormatNotSupported);
  const uint64_t byteRate = static_cast<uint64_t>(frameRate) * blockAlign;
  if (byteRate > 0xFFFFFFFFu)
    throw CommandError(file.target(),
                       "cannot write a WAV file of " + sound + ": its byte rate (" + std::to_string(byteRate) +
                           " bytes a second) does not fit the header's 32-bit field",
                       ErrFormatNotSupported);
}

}  // namespace

bool WavWriter::Writes(int32_t bitsPerSample, bool floating) {
  if (floating) return bitsPerSample == 32 || bitsPerSample == 64;
  return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
}

WavWriter::WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample, bool floating,
                     uint64_t announcedSize)
    : file_(file) {
  if (frameRate <= 0 || channels <= 0 || channels > 0xFFFF)
    throw CommandError(
        file.target(),
        "cannot write a WAV file of " + std::to_string(channels) + " channels at " + std::to_string(frameRate) + " Hz",
        ErrFormatNotSupported);
  // A width under 8 bits would make a block of 0 bytes, which the sizes are divided by.
  if (!Writes(bitsPerSample, floating))
    throw CommandError(file.target(),
                       "cannot write a WAV file of " + std::to_string(bitsPerSample) + "-bit " +
                           (floating ? "float" : "integer") + " samples",
                       ErrFormatNotSupported);
  const uint32_t blockAlign = static_cast<uint32_t>(channels) * static_cast<uint32_t>(bitsPerSample / 8);
  RefuseWhatTheHeaderCannotSay(file, frameRate, channels, bitsPerSample, blockAlign);
  const bool extensible = NeedsExtensible(channels, bitsPerSample);
  const uint32_t plainFormat = floating ? kFormatFloat : kFormatPcm;
  const uint32_t formatChunk = extensible ? kExtensibleFormatChunk : floating ? kExtendedFormatChunk : kPcmFormatChunk;
  headerSize_ = 12 + 8 + formatChunk + (floating ? kFactChunk : 0) + 8;
  blockAlign_ = blockAlign;
  uint8_t header[kLargestHeader] = {};
  std::memcpy(header, "RIFF", 4);  // NOLINT(bugprone-not-null-terminated-result): a tag, not a string
  Store32(header + kRiffSizeOffset, 0);
  std::memcpy(header + 8, "WAVEfmt ", 8);  // NOLINT(bugprone-not-null-terminated-result): two tags
  Store32(header + 16, formatChunk);
  Store16(header + 20, extensible ? kFormatExtensible : plainFormat);
  Store16(header + 22, static_cast<uint32_t>(channels));
  Store32(header + 24, static_cast<uint32_t>(frameRate));
  Store32(header + 28, static_cast<uint32_t>(frameRate) * blockAlign);
  Store16(header + 32, blockAlign);
  Store16(header + 34, static_cast<uint32_t>(bitsPerSample));
  if (extensible) {
    Store16(header + 36, kExtensionSize);
    Store16(header + 38, static_cast<uint32_t>(bitsPerSample));  // every bit of the sample is valid
    Store32(header + 40, ChannelMask(channels));
    Store16(header + 44, plainFormat);
    std::memcpy(header + 46, kSubFormatTail, sizeof kSubFormatTail);
  }
  uint8_t* data = header + 20 + formatChunk;  // the extension's size of a plain float format stays 0
  if (floating) {
    std::memcpy(data, "fact", 4);
    Store32(data + 4, 4);
    factOffset_ = static_cast<uint32_t>(data + 8 - header);
    data += kFactChunk;
  }
  std::memcpy(data, "data", 4);
  if (announcedSize <= MaxDataSize()) announced_ = announcedSize / blockAlign_ * blockAlign_;
  StoreSizes(header, announced_);
  file_.Write(header, headerSize_);
}

uint64_t WavWriter::MaxDataSize() const { return 0xFFFFFFFFull - (headerSize_ - 8) - 1; }

void WavWriter::StoreSizes(uint8_t* header, uint64_t dataSize) const {
  Store32(header + kRiffSizeOffset, static_cast<uint32_t>(headerSize_ - 8 + dataSize + dataSize % 2));
  Store32(header + headerSize_ - 4, static_cast<uint32_t>(dataSize));
  if (factOffset_ != 0) Store32(header + factOffset_, static_cast<uint32_t>(dataSize / blockAlign_));
}

void WavWriter::Append(const void* data, size_t size) {
  dataSize_ += size;
  // The RIFF size field counts everything after itself and must fit in 32 bits.
  if (dataSize_ > MaxDataSize()) throw CommandError(file_.target(), "too much sound for a WAV file", ErrOutOfMemory);
  file_.Write(data, size);
}

void WavWriter::Finish() {
  const uint8_t pad = 0;
  if (dataSize_ % 2 != 0) file_.Write(&pad, 1);
  if (dataSize_ == announced_) return;
  uint8_t header[kLargestHeader] = {};
  StoreSizes(header, dataSize_);
  file_.WriteAt(kRiffSizeOffset, header + kRiffSizeOffset, 4);
  file_.WriteAt(headerSize_ - 4, header + headerSize_ - 4, 4);
  if (factOffset_ != 0) file_.WriteAt(factOffset_, header + factOffset_, 4);
}
