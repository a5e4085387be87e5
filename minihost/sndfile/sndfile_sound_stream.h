// SndfileSoundStream: a read-only byte stream over the decoded samples of a file that
// libsndfile reads, in the host's layout at the file's own precision: 8-bit unsigned
// for 8-bit files, 24- and 32-bit signed for 24- and 32-bit integer files, 32- and
// 64-bit IEEE floats for float and double files, all little-endian, and 16-bit signed
// for every other (16-bit, and the coded formats libsndfile decodes). It decodes as
// it is read, a block at a time, so memory stays flat whatever the file's size.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minihost/service_entry.h"
#include "minihost/streams/host_stream.h"
#include "minihost/streams/readable_file.h"
#include "minihost/streams/sound_source.h"

namespace minihost {

// What a file holds, as the host reads it: frames, channels, rate, and the width and
// kind of the samples delivered.
struct SndfileInfo {
  int64_t frames = 0;
  int32_t frameRate = 0;
  int32_t channels = 0;
  int32_t bitsPerSample = 16;
  bool floating = false;  // IEEE float samples (32 or 64 bits)
  // What a file cut short (or otherwise damaged) was missing, for a warning: frames
  // are then the frames that decode. Empty for a whole file.
  std::string damage;
  int32_t DataSize() const { return static_cast<int32_t>(frames * channels * (bitsPerSample / 8)); }
};

// The lines a file's decoder wrote to stderr while it was opened and read, each kept
// once and in order, for the program to tell as its own, naming the file.
struct DecoderLines {
  std::vector<std::string> lines;
  size_t told = 0;  // lines[0, told) are told already
  // Where a read came short of the frames the stream was opened with: how far decoding
  // went, and why it stopped.
  std::string stopped;
  void Add(const std::vector<std::string>& more);
  // The lines not told yet, which are told from now on, each without the level the
  // decoder gave it ("Warning: "): the program's line says it is a warning.
  std::vector<std::string> TakeUntold();
};

class SndfileSoundStream final : public ReadOnlyStream<SndfileSoundStream, IHostSoundSource> {
 public:
  // Opens path for reading. 0 and a stream with one reference, or ErrFileNotFound,
  // ErrFormatNotSupported (not a sound file libsndfile reads) or ErrFileTooLarge (more
  // sample bytes than a stream position can count); *errorOut says why.
  static QelResult OpenFile(HostContext& context, const std::string& path, SndfileSoundStream** out,
                            std::string* errorOut);
  // The same for file, which the program has open already, and which the stream shares.
  static QelResult OpenReadable(HostContext& context, std::shared_ptr<ReadableFile> file, SndfileSoundStream** out,
                                std::string* errorOut);
  // The same for a file's bytes held in memory, which the stream shares (a reader keeps
  // them for the reads after the first); ErrFileNotFound is not among the answers.
  static QelResult OpenMemory(HostContext& context, std::shared_ptr<const std::vector<uint8_t>> bytes,
                              SndfileSoundStream** out, std::string* errorOut);

  const SndfileInfo& info() const { return info_; }
  // Called with the number of bytes each Read delivers, for a program to show progress.
  void SetReadObserver(std::function<void(uint32_t)> observer) { observer_ = std::move(observer); }
  // Where the decoder's lines go, this stream's and those of any stream given the same
  // (the reader's every read): those kept already are added to lines.
  void ShareDecoderLines(const std::shared_ptr<DecoderLines>& lines);
  const std::shared_ptr<DecoderLines>& decoderLines() const { return decoderLines_; }

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;

  SampleLayout QEL_CALL Layout() override { return SampleLayout::kHost; }

 private:
  friend class HostObject<SndfileSoundStream, IQelByteStream, IHostSoundSource>;
  struct VirtualFile;  // what libsndfile reads through its virtual I/O, and the place reached

  static QelResult OpenVirtual(HostContext& context, std::unique_ptr<VirtualFile> input, SndfileSoundStream** out,
                               std::string* errorOut);

  SndfileSoundStream(HostContext& context, SNDFILE* file, const SndfileInfo& info, std::unique_ptr<VirtualFile> input);
  ~SndfileSoundStream();

  // A stream over file, just opened by libsndfile, or its refusal (file closed).
  static QelResult Adopt(HostContext& context, SNDFILE* file, const SF_INFO& sf, std::unique_ptr<VirtualFile> input,
                         std::vector<std::string> openLines, SndfileSoundStream** out, std::string* errorOut);

  // Whether the file holds the frames info says it does, judged by what its container
  // says of its length and, for the formats whose length is a promise (FLAC, MPEG,
  // an Ogg stream left open), by decoding them again; where it holds fewer, info's
  // frames become the frames that decode and info's damage says what was missing.
  static void CheckLength(const VirtualFile& input, const SF_INFO& sf, SndfileInfo* info,
                          std::vector<std::string>* lines);

  // The frames of a file whose header gives no length, counted by decoding it, and the
  // file put back at its start.
  static QelResult CountFrames(SNDFILE* file, int channels, int64_t limit, int64_t* framesOut, std::string* errorOut);

  // Delivers up to count bytes from position_ on into out. libsndfile reads whole
  // frames only; a read that ends inside a frame keeps the frame's rest for the next.
  uint32_t ReadSamples(uint8_t* out, uint32_t count);
  // Decodes up to frames whole frames into out, in the host's layout; the frames decoded.
  uint32_t ReadFrames(uint8_t* out, uint32_t frames);
  uint32_t ReadFramesOfWidth(uint8_t* out, uint32_t frames);
  // Frames read as T by read, straight into out where it is aligned for T.
  template <class T>
  uint32_t ReadStraight(uint8_t* out, uint32_t frames, sf_count_t (*read)(SNDFILE*, T*, sf_count_t));
  // Frames read as T by read into scratch memory, a chunk at a time, and each chunk's
  // samples stored into out by store(const T* samples, size_t count, uint8_t* to).
  template <class T, class Store>
  uint32_t ReadThroughScratch(uint8_t* out, uint32_t frames, sf_count_t (*read)(SNDFILE*, T*, sf_count_t), Store store);
  uint32_t Discard(uint32_t count);

  std::unique_ptr<VirtualFile> input_;  // outlives file_, which reads it
  SNDFILE* file_;
  SndfileInfo info_;
  uint32_t bytesPerSample_;
  uint32_t frameBytes_;
  uint32_t end_;  // bytes of samples in all
  uint32_t position_ = 0;
  bool failed_ = false;       // a read came short; every later read fails too, as Failure() says
  QelResult Failure() const;  // ErrSourceEndedEarly for a file that ended early, else ErrFileIo
  // The frame a read ended inside: its bytes from splitAt_ on are delivered first next time.
  std::vector<uint8_t> splitFrame_;
  uint32_t splitAt_ = 0;
  std::vector<double> scratch_;  // for 8- and 24-bit files and unaligned buffers; aligned for every type read
  std::function<void(uint32_t)> observer_;
  bool captureReads_ = false;  // the decoder writes to stderr as it decodes (MPEG)
  std::shared_ptr<DecoderLines> decoderLines_;
};

}  // namespace minihost
