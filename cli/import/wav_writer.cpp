#include "cli/import/wav_writer.h"

#include <cstring>

#include "cli/base/command_error.h"
#include "cli/files/output_file.h"

namespace {

constexpr uint32_t kRiffSizeOffset = 4;
constexpr uint32_t kFormatPcm = 1;
constexpr uint32_t kFormatFloat = 3;
// PCM has the plain 16-byte format chunk; any other format the 18-byte one, whose
// last field (the size of an extension, 0) readers look for, and a fact chunk with
// the number of frames.
constexpr uint32_t kPcmFormatChunk = 16;
constexpr uint32_t kExtendedFormatChunk = 18;
constexpr uint32_t kFactChunk = 8 + 4;
constexpr uint32_t kLargestHeader = 12 + 8 + kExtendedFormatChunk + kFactChunk + 8;

void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  Store16(p + 2, v >> 16);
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
  const uint32_t blockAlign = static_cast<uint32_t>(channels) * static_cast<uint32_t>(bitsPerSample / 8);
  const uint32_t formatChunk = floating ? kExtendedFormatChunk : kPcmFormatChunk;
  headerSize_ = 12 + 8 + formatChunk + (floating ? kFactChunk : 0) + 8;
  blockAlign_ = blockAlign;
  uint8_t header[kLargestHeader] = {};
  std::memcpy(header, "RIFF", 4);
  Store32(header + kRiffSizeOffset, 0);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Store32(header + 16, formatChunk);
  Store16(header + 20, floating ? kFormatFloat : kFormatPcm);
  Store16(header + 22, static_cast<uint32_t>(channels));
  Store32(header + 24, static_cast<uint32_t>(frameRate));
  Store32(header + 28, static_cast<uint32_t>(frameRate) * blockAlign);
  Store16(header + 32, blockAlign);
  Store16(header + 34, static_cast<uint32_t>(bitsPerSample));
  uint8_t* data = header + 20 + formatChunk;  // the extension's size, where there is one, stays 0
  if (floating) {
    std::memcpy(data, "fact", 4);
    Store32(data + 4, 4);
    factOffset_ = static_cast<uint32_t>(data + 8 - header);
    data += kFactChunk;
  }
  std::memcpy(data, "data", 4);
  if (blockAlign_ > 0 && announcedSize <= MaxDataSize()) announced_ = announcedSize / blockAlign_ * blockAlign_;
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
