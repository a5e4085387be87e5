// SoundSink: where an import's sound goes. It takes the bytes a receptor receives,
// turns linear sound as stored in an AU file into the host's layout when decoded
// sound was asked for, and writes them raw or as a WAV file. It counts what arrives
// against what the format promised.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/import/import_mode.h"
#include "host/sound_format.h"
#include "minihost/format/au_wav_layout.h"
#include "minihost/minihost.h"

class OutputFile;
class Progress;
class WavWriter;

class SoundSink {
 public:
  // unknownSizeBytes is what the sound must come to when the announced format gives no
  // size (an AU file whose data runs to its end).
  SoundSink(std::string inputPath, OutputFile& file, ImportMode mode, bool wav, uint64_t unknownSizeBytes,
            Progress& progress);
  ~SoundSink();

  ImportMode mode() const { return mode_; }
  // The input was cut short: the sound comes to at most heldBytes, whatever the format
  // announces, and ends in whole samples (a part of one at the end is left out).
  void LimitTo(uint64_t heldBytes) {
    limit_ = heldBytes;
    limited_ = true;
  }

  // The data as stored goes into the WAV file in WAV's form of the same encoding
  // (--mode data to a WAV file). Before Begin.
  void KeepDataAs(const minihost::AuWavLayout& layout) { dataLayout_ = &layout; }

  // The format the reader announced. Throws CommandError.
  void Begin(const SoundFormat& format);
  // The layout the bytes arrive in, known once the stream or the negotiation tells.
  void SetLayout(minihost::SampleLayout layout);
  uint64_t remaining() const { return expected_ - received_; }

  // Takes count bytes (changing them in place). Throws CommandError.
  void Take(uint8_t* data, uint32_t count);
  // Ends the sound: everything expected must have come. Throws CommandError.
  void Finish();

  // A failure inside a call from the module is kept here and thrown once the module
  // has returned: no exception may cross the module boundary.
  QelResult Fail(const std::exception_ptr& failure);
  void RethrowFailure();

 private:
  void Convert(uint8_t* data, size_t count) const;
  void Emit(const uint8_t* data, size_t count);

  std::string inputPath_;
  OutputFile& file_;
  ImportMode mode_;
  bool wav_;
  Progress& progress_;
  std::unique_ptr<WavWriter> wavWriter_;
  const minihost::AuWavLayout* dataLayout_ = nullptr;
  SoundFormat format_{};
  minihost::SampleLayout layout_ = minihost::SampleLayout::kHost;
  bool begun_ = false;
  bool toHostLayout_ = false;
  uint32_t unit_ = 1;  // bytes taken together: a sample to swap, or a frame of a WAV file
  uint64_t unknownSizeBytes_;
  uint64_t limit_ = 0;
  bool limited_ = false;
  uint64_t expected_ = 0;
  uint64_t received_ = 0;
  // Bytes short of a whole unit (a sample to swap, a frame for a WAV file), held for the next call.
  std::vector<uint8_t> partial_;
  std::exception_ptr failure_;
};
