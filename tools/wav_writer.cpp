/*
 * Writes a 44-byte PCM header and then the samples to an OutputFile that it only refers to, so the
 * file must outlive the writer. The constructor sends the header with both sizes zero, Append
 * counts the bytes as it passes them on, and Finish patches the sizes. Finish must come once,
 * after the last Append; committing the file is left to the caller.
 */
#include "tools/wav_writer.h"

#include <cstring>

#include "tools/command_error.h"
#include "tools/output_file.h"

namespace {

constexpr uint32_t kHeaderSize = 44;
constexpr uint32_t kRiffSizeOffset = 4;
constexpr uint32_t kDataSizeOffset = 40;
// The RIFF size field counts everything after itself and must fit in 32 bits.
constexpr uint64_t kMaxDataSize = 0xFFFFFFFFull - (kHeaderSize - 8) - 1;

void Store16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Store32(uint8_t* p, uint32_t v) {
  Store16(p, v);
  // The low half goes first, so the bytes are little-endian on any machine: 44100 (0xAC44) is
  // stored as 44 AC 00 00.
  Store16(p + 2, v >> 16);
}

}  // namespace

WavWriter::WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample) : file_(file) {
  if (frameRate <= 0 || channels <= 0 || channels > 0xFFFF)
    throw CommandError(file.target(), "cannot write a WAV file of " + std::to_string(channels) + " channels at " +
                                          std::to_string(frameRate) + " Hz",
                       ErrFormatNotSupported);
  // Bytes per frame: 2 channels of 16 bits give 4, and 44100 frames a second then give a byte rate
  // of 176400.
  const uint32_t blockAlign = static_cast<uint32_t>(channels) * static_cast<uint32_t>(bitsPerSample / 8);
  uint8_t header[kHeaderSize];
  std::memcpy(header, "RIFF", 4);
  Store32(header + kRiffSizeOffset, 0);
  std::memcpy(header + 8, "WAVEfmt ", 8);
  Store32(header + 16, 16);
  Store16(header + 20, 1);  // PCM
  Store16(header + 22, static_cast<uint32_t>(channels));
  Store32(header + 24, static_cast<uint32_t>(frameRate));
  Store32(header + 28, static_cast<uint32_t>(frameRate) * blockAlign);
  Store16(header + 32, blockAlign);
  Store16(header + 34, static_cast<uint32_t>(bitsPerSample));
  std::memcpy(header + 36, "data", 4);
  Store32(header + kDataSizeOffset, 0);
  file_.Write(header, sizeof header);
}

void WavWriter::Append(const void* data, size_t size) {
  dataSize_ += size;
  // Checked before the write, so bytes past the limit never reach the file. The limit keeps one
  // byte free for the pad.
  if (dataSize_ > kMaxDataSize) throw CommandError(file_.target(), "too much sound for a WAV file", ErrOutOfMemory);
  file_.Write(data, size);
}

void WavWriter::Finish() {
  const uint8_t pad = 0;
  if (dataSize_ % 2 != 0) file_.Write(&pad, 1);
  uint8_t size[4];
  // The RIFF size includes the pad byte and the data size does not: 5 data bytes give 36 + 5 + 1 =
  // 42 here and 5 below.
  Store32(size, static_cast<uint32_t>(kHeaderSize - 8 + dataSize_ + dataSize_ % 2));
  file_.WriteAt(kRiffSizeOffset, size, 4);
  Store32(size, static_cast<uint32_t>(dataSize_));
  file_.WriteAt(kDataSizeOffset, size, 4);
}
