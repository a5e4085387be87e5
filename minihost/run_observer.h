// RunObserver: what a run of the host tells the program that attached it. The host's
// file streams and converters call it as they work; a program attaches one to the
// host's context for a run (HostContext::AttachRunObserver) and reads what it was told
// when the run ends. Every call has a default that ignores it, so an observer takes
// only what it needs; RunTally takes all of it.
#pragma once

#include <cstdint>

namespace minihost {

class RunObserver {
 public:
  RunObserver() = default;
  virtual ~RunObserver() = default;
  RunObserver(const RunObserver&) = delete;
  RunObserver& operator=(const RunObserver&) = delete;

  // A read of a file stream took count bytes from its file, whoever reads it (the
  // module's AU reader too): the share of an input read so far, for progress.
  virtual void BytesRead(uint64_t count) { (void)count; }
  // A converter or linear coder clipped count samples to fit a narrower range.
  virtual void SamplesClipped(uint64_t count) { (void)count; }
  // An export converter or coder refused to make bytes of sound, more than a stream
  // holds (the refusal itself is ErrFileTooLarge).
  virtual void SoundTooLarge(int64_t bytes) { (void)bytes; }
  // An export converter was made that delivers frames frames at frameRate Hz to the
  // writer: exactly these are written when the export succeeds.
  virtual void FramesToWrite(int64_t frames, int32_t frameRate) {
    (void)frames;
    (void)frameRate;
  }
};

// The figures of one run, as a program reports them for a file once its conversion has
// ended: a plain record, to copy out of the run.
struct RunFigures {
  uint64_t bytesRead = 0;
  uint64_t clipped = 0;
  int64_t tooLargeBytes = 0;  // of the last sound refused as too large; 0: none was
  int64_t frames = 0;         // of the last export converter made; 0: none was
  int32_t frameRate = 0;
  double seconds() const { return frameRate > 0 ? static_cast<double>(frames) / frameRate : 0.0; }
};

// An observer that keeps every figure of a run.
class RunTally : public RunObserver {
 public:
  void BytesRead(uint64_t count) override { figures_.bytesRead += count; }
  void SamplesClipped(uint64_t count) override { figures_.clipped += count; }
  void SoundTooLarge(int64_t bytes) override { figures_.tooLargeBytes = bytes; }
  void FramesToWrite(int64_t frames, int32_t frameRate) override {
    figures_.frames = frames;
    figures_.frameRate = frameRate;
  }

  const RunFigures& figures() const { return figures_; }

 private:
  RunFigures figures_;
};

}  // namespace minihost
