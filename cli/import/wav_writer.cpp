/*
 * Streams sound into a WAV file. The constructor checks the shape and writes the header, Append()
 * adds sample bytes and keeps their running count, and Finish() must come last, as it compares
 * that count with the announced size.
 */
#include "cli/import/wav_writer.h"

#include <cstring>
#include <string>

#include "cli/base/command_error.h"
#include "cli/files/output_file.h"

namespace {

minihost::WavShape ShapeOf(int32_t frameRate, int32_t channels, int32_t bitsPerSample, bool floating) {
  minihost::WavShape shape;
  shape.frameRate = frameRate;
  shape.channels = channels;
  shape.bitsPerSample = bitsPerSample;
  shape.coding = floating ? minihost::WavCoding::kFloat : minihost::WavCoding::kPcm;
  return shape;
}

// The shape checked before the header is made of it.
const minihost::WavShape& Writable(const OutputFile& file, const minihost::WavShape& shape) {
  const std::string problem = minihost::WavShapeProblem(shape);
  // Thrown while the members are being initialized, so a refused shape leaves nothing written to
  // the file.
  if (!problem.empty()) throw CommandError(file.target(), problem, ErrFormatNotSupported);
  return shape;
}

}  // namespace

bool WavWriter::Writes(int32_t bitsPerSample, bool floating) {
  // The rate and channel count are fixed, so the answer turns on the sample layout alone.
  return minihost::WavShapeProblem(ShapeOf(8000, 1, bitsPerSample, floating)).empty();
}

WavWriter::WavWriter(OutputFile& file, int32_t frameRate, int32_t channels, int32_t bitsPerSample, bool floating,
                     uint64_t announcedSize)
    : WavWriter(file, ShapeOf(frameRate, channels, bitsPerSample, floating), announcedSize) {}

WavWriter::WavWriter(OutputFile& file, const minihost::WavShape& shape, uint64_t announcedSize)
    : file_(file), header_(Writable(file, shape)) {
  // Cut to whole frames: with 4-byte frames, 10 announced bytes become 8. A size over the limit
  // leaves announced_ at 0.
  if (announcedSize <= header_.MaxDataSize()) announced_ = announcedSize / header_.blockAlign() * header_.blockAlign();
  header_.SetDataSize(announced_);
  file_.Write(header_.bytes(), header_.size());
}

void WavWriter::Append(const void* data, size_t size) {
  // Counted first, so a block that would pass the limit throws before any of it is written.
  dataSize_ += size;
  // The RIFF size field counts everything after itself and must fit in 32 bits.
  if (dataSize_ > header_.MaxDataSize())
    throw CommandError(file_.target(), "too much sound for a WAV file", ErrOutOfMemory);
  file_.Write(data, size);
}

void WavWriter::Finish() {
  const uint8_t pad = 0;
  // The pad byte stays out of dataSize_, and so out of the comparison below.
  if (dataSize_ % 2 != 0) file_.Write(&pad, 1);
  if (dataSize_ == announced_) return;
  header_.SetDataSize(dataSize_);
  const uint8_t* bytes = header_.bytes();
  file_.WriteAt(minihost::WavHeader::kRiffSizeOffset, bytes + minihost::WavHeader::kRiffSizeOffset, 4);
  file_.WriteAt(header_.dataSizeOffset(), bytes + header_.dataSizeOffset(), 4);
  if (header_.factOffset() != 0) file_.WriteAt(header_.factOffset(), bytes + header_.factOffset(), 4);
}
