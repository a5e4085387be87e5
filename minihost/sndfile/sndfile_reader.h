// SndfileReader: the host's reader for files libsndfile reads (WAV, AIFF, FLAC, Ogg
// and the rest), a LinearSoundReader like the host's other readers: the format it
// tells is a host-layout record at the file's own precision (as SndfileSoundStream
// delivers it), and the stream it hands over decodes the file as it is read. Such a reader is the
// source of an export of these files to AU.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "minihost/readers/linear_sound_reader.h"
#include "minihost/sndfile/sndfile_sound_stream.h"

namespace minihost {

class SndfileReader final : public LinearSoundReader {
 public:
  // A reader of file, which the program has open, read once here so that a file
  // libsndfile cannot read is refused at once, with *errorOut saying why (codes as
  // SndfileSoundStream::OpenFile). 0 and a reader with one reference.
  static QelResult Create(HostContext& context, std::shared_ptr<ReadableFile> file, SndfileReader** out,
                          std::string* errorOut);
  // A reader of a file's bytes held in memory, kept for every read until a media item
  // names a file instead; the same answers.
  static QelResult CreateFromMemory(HostContext& context, std::vector<uint8_t> bytes, SndfileReader** out,
                                    std::string* errorOut);

  const SndfileInfo& info() const { return info_; }
  // Handed to the stream of every read (SndfileSoundStream::SetReadObserver).
  void SetReadObserver(std::function<void(uint32_t)> observer) { observer_ = std::move(observer); }
  // What the file's decoder wrote to stderr while any stream of this reader opened or
  // read it, for the program to tell naming the file.
  DecoderLines& decoderLines() { return *decoderLines_; }

 private:
  SndfileReader(HostContext& context, std::shared_ptr<ReadableFile> file,
                std::shared_ptr<const std::vector<uint8_t>> bytes, SndfileSoundStream* first);
  ~SndfileReader() override;

  QelResult OpenSound(LinearSound* out) override;
  void PathChanged() override;
  // The stream for the next read: the one opened at creation the first time, a new one after.
  QelResult TakeStream(SndfileSoundStream** out);

  std::shared_ptr<const std::vector<uint8_t>> bytes_;  // read instead of a file when held
  SndfileInfo info_;
  SndfileSoundStream* unread_;  // opened by Create, handed to the first read; one reference
  std::function<void(uint32_t)> observer_;
  std::shared_ptr<DecoderLines> decoderLines_;  // shared by every stream of this reader
};

}  // namespace minihost
