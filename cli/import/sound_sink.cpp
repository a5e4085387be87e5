/*
 * Carries an import's sound from a receptor to the output file. Begin fixes the expected size, the
 * WAV writer if there is one, and the unit in which bytes are handled; SetLayout then decides
 * whether samples are recoded, and Take counts, converts and writes each block. Blocks may end
 * anywhere, so the bytes short of a unit wait in partial_ for the next call. Finish compares the
 * count with the expected size and closes the WAV file. Failures inside the module's calls are
 * kept by Fail until RethrowFailure. LimitTo and KeepDataAs must come before Begin, which reads
 * what they set.
 */
#include "cli/import/sound_sink.h"

#include <algorithm>
#include <new>

#include "cli/base/command_error.h"
#include "cli/base/progress.h"
#include "cli/files/output_file.h"
#include "cli/import/wav_writer.h"
#include "minihost/convert/pcm_kernels.h"

// file and progress are held by reference and must outlive the sink.
SoundSink::SoundSink(std::string inputPath, OutputFile& file, ImportMode mode, bool wav, uint64_t unknownSizeBytes,
                     Progress& progress)
    : inputPath_(std::move(inputPath)),
      file_(file),
      mode_(mode),
      wav_(wav),
      progress_(progress),
      unknownSizeBytes_(unknownSizeBytes) {}

// Defined here, where WavWriter is a complete type; the header only declares it, and unique_ptr
// cannot delete it there.
SoundSink::~SoundSink() = default;

void SoundSink::Begin(const SoundFormat& format) {
  if (begun_) throw CommandError(inputPath_, "the reader announced a second sound format", ErrBadParameter);
  begun_ = true;
  format_ = format;
  // A negative iDataSize means that the size is unknown.
  expected_ = format.iDataSize >= 0 ? static_cast<uint64_t>(format.iDataSize) : unknownSizeBytes_;
  // The limit only ever lowers the size: 1000 bytes announced with 600 held gives 600, while 400
  // announced stays 400.
  if (limited_ && expected_ > limit_) expected_ = limit_;
  progress_.SetTotal(expected_);
  // The shape's bits and coding come from the layout given to KeepDataAs, not from the announced
  // format, because the data keeps its stored encoding.
  if (wav_ && dataLayout_ != nullptr) {
    minihost::WavShape shape;
    shape.frameRate = format.iFrameRate;
    shape.channels = format.iNumChannels;
    shape.bitsPerSample = dataLayout_->bitsPerSample;
    shape.coding = dataLayout_->coding;
    wavWriter_ = std::make_unique<WavWriter>(file_, shape, expected_);
    unit_ = wavWriter_->blockAlign();
  } else if (wav_) {
    const bool floating = minihost::HasFloatSamples(format);
    if (!WavWriter::Writes(format.iBitsPerSample, floating))
      throw CommandError(file_.target(),
                         "a WAV file of " + std::to_string(format.iBitsPerSample) + "-bit samples is not written",
                         ErrFormatNotSupported);
    wavWriter_ = std::make_unique<WavWriter>(file_, format.iFrameRate, format.iNumChannels, format.iBitsPerSample,
                                             floating, expected_);
    // One frame: 16-bit stereo gives 2 * 2 = 4 bytes.
    unit_ = static_cast<uint32_t>(format.iBitsPerSample / 8) * static_cast<uint32_t>(format.iNumChannels);
  } else if (mode_ == ImportMode::kDecoded && limited_ && format.iBitsPerSample >= 8 && format.iNumChannels > 0) {
    // Of a file cut short, raw output too keeps whole frames, as a WAV file and sox do.
    unit_ = static_cast<uint32_t>(format.iBitsPerSample / 8) * static_cast<uint32_t>(format.iNumChannels);
  }
}

// Linear sound as an AU file stores it (signed 8-bit, big-endian 16-bit) becomes the
// host's (unsigned 8-bit, little-endian 16-bit) when decoded sound was asked for.
void SoundSink::SetLayout(minihost::SampleLayout layout) {
  // Reads the format that Begin stored, so it must follow Begin.
  layout_ = layout;
  toHostLayout_ = mode_ == ImportMode::kDecoded && layout == minihost::SampleLayout::kStored &&
                  IsNullId(format_.Compressor) && (format_.iBitsPerSample == 8 || format_.iBitsPerSample == 16);
  // A 16-bit sample split between two calls must be joined before its bytes are swapped. max keeps
  // a larger unit that Begin has set, such as a 4-byte stereo frame.
  if (toHostLayout_ && format_.iBitsPerSample == 16) unit_ = std::max<uint32_t>(unit_, 2);
}

// Works in place on whole samples, which Take ensures by passing whole units.
void SoundSink::Convert(uint8_t* data, size_t count) const {
  if (dataLayout_ != nullptr && wavWriter_) return minihost::AuSamplesToWav(*dataLayout_, data, count);
  if (!toHostLayout_) return;
  using minihost::SampleCoding;
  if (format_.iBitsPerSample == 16) {
    RecodeInPlace(SampleCoding::kSigned16Big, SampleCoding::kSigned16Little, data, count / 2);
  } else {
    RecodeInPlace(SampleCoding::kSigned8, SampleCoding::kUnsigned8, data, count);
  }
}

void SoundSink::Emit(const uint8_t* data, size_t count) {
  if (wavWriter_) {
    wavWriter_->Append(data, count);
  } else {
    file_.Write(data, count);
  }
}

void SoundSink::Take(uint8_t* data, uint32_t count) {
  if (!begun_) throw CommandError(inputPath_, "sound arrived before its format", ErrBadParameter);
  // Checked before received_ grows, so remaining() never wraps below zero.
  if (count > remaining())
    throw CommandError(inputPath_,
                       "more sound arrived than the " + std::to_string(expected_) + " bytes its format gives",
                       ErrBadParameter);
  received_ += count;
  progress_.Advance(count);
  if (unit_ == 1) {
    Convert(data, count);
    Emit(data, count);
    return;
  }
  uint32_t used = 0;
  // Completes the unit left over from the last call first. With a unit of 4, 3 bytes held and 10
  // arriving, 1 byte completes the unit, 8 are written from data directly and 1 is held.
  if (!partial_.empty()) {
    used = std::min<uint32_t>(count, unit_ - static_cast<uint32_t>(partial_.size()));
    partial_.insert(partial_.end(), data, data + used);
    if (partial_.size() < unit_) return;
    Convert(partial_.data(), partial_.size());
    Emit(partial_.data(), partial_.size());
    partial_.clear();
  }
  const uint32_t whole = (count - used) / unit_ * unit_;
  Convert(data + used, whole);
  Emit(data + used, whole);
  partial_.assign(data + used + whole, data + count);
}

void SoundSink::Finish() {
  if (!begun_) throw CommandError(inputPath_, "the reader delivered no sound", ErrNoOutput);
  // received_ includes bytes still in partial_, so an incomplete last frame does not count as
  // missing sound.
  if (received_ < expected_)
    throw CommandError(inputPath_,
                       "the sound ended after " + std::to_string(received_) + " of the " + std::to_string(expected_) +
                           " bytes its format gives",
                       ErrEndOfData);
  // A WAV file holds whole frames only; raw output keeps every byte that came, but of a
  // file cut short only its whole frames.
  if (!wavWriter_ && !limited_ && !partial_.empty()) Emit(partial_.data(), partial_.size());
  partial_.clear();
  if (wavWriter_) wavWriter_->Finish();
}

// Only the first failure is kept: later ones follow from it. One that names no file
// is about the sound being imported.
QelResult SoundSink::Fail(const std::exception_ptr& failure) {
  // Rethrown only to sort it by type; every path returns a code, and nothing leaves this function.
  try {
    std::rethrow_exception(failure);
  } catch (const CommandError& e) {
    if (!failure_)
      failure_ = e.file().empty() ? std::make_exception_ptr(CommandError(inputPath_, e.what(), e.code())) : failure;
    // The module must see a failure even when the exception carries a code that is not one.
    return Failed(e.code()) ? e.code() : ErrBadParameter;
  } catch (const std::bad_alloc&) {
    if (!failure_) failure_ = failure;
    return ErrOutOfMemory;
  } catch (...) {
    if (!failure_) failure_ = failure;
    return ErrBadParameter;
  }
}

// RunOneImport calls this before it looks at the reader's result, so the first cause is reported
// rather than the code the module passed back.
void SoundSink::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}
