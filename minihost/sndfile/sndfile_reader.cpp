/*
 * Gives out sound streams opened by libsndfile, from a file or from bytes in memory. Both creators
 * open a first stream at once, so input that cannot be opened fails there and no reader is made.
 * That stream waits in unread_ for the first OpenSound; later calls open a new one from bytes_ or,
 * without bytes, from InputFile.
 */
#include "minihost/sndfile/sndfile_reader.h"

#include "minihost/host_context.h"

namespace minihost {

QelResult SndfileReader::Create(HostContext& context, std::shared_ptr<ReadableFile> file, SndfileReader** out,
                                std::string* errorOut) {
  *out = nullptr;
  if (file == nullptr) return ErrBadParameter;
  SndfileSoundStream* stream = nullptr;
  // The file is copied here and moved only below, because the reader needs it too.
  if (QelResult r = SndfileSoundStream::OpenReadable(context, file, &stream, errorOut)) return r;
  *out = new SndfileReader(context, std::move(file), nullptr, stream);
  return kOk;
}

QelResult SndfileReader::CreateFromMemory(HostContext& context, std::vector<uint8_t> bytes, SndfileReader** out,
                                          std::string* errorOut) {
  *out = nullptr;
  auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  SndfileSoundStream* stream = nullptr;
  if (QelResult r = SndfileSoundStream::OpenMemory(context, shared, &stream, errorOut)) return r;
  *out = new SndfileReader(context, nullptr, std::move(shared), stream);
  return kOk;
}

// Takes over the creator's reference to first, without adding one.
SndfileReader::SndfileReader(HostContext& context, std::shared_ptr<ReadableFile> file,
                             std::shared_ptr<const std::vector<uint8_t>> bytes, SndfileSoundStream* first)
    : LinearSoundReader(context, std::move(file)),
      bytes_(std::move(bytes)),
      info_(first->info()),
      unread_(first),
      decoderLines_(first->decoderLines()) {}

SndfileReader::~SndfileReader() {
  if (unread_) unread_->Release();
}

void SndfileReader::PathChanged() {
  // Without bytes_ and unread_, the next TakeStream has to go to InputFile. Clearing unread_ also
  // keeps the destructor from releasing it twice.
  bytes_.reset();
  if (unread_) unread_->Release();
  unread_ = nullptr;
}

QelResult SndfileReader::TakeStream(SndfileSoundStream** out) {
  if (unread_) {
    *out = unread_;
    // The reference moves to the caller, so this stream is given out once.
    unread_ = nullptr;
    return kOk;
  }
  std::string error;
  if (bytes_) return SndfileSoundStream::OpenMemory(context(), bytes_, out, &error);
  std::shared_ptr<ReadableFile> file;
  if (QelResult r = InputFile(&file)) return r;
  return SndfileSoundStream::OpenReadable(context(), std::move(file), out, &error);
}

QelResult SndfileReader::OpenSound(LinearSound* out) {
  SndfileSoundStream* opened = nullptr;
  if (QelResult r = TakeStream(&opened)) return r;
  // A stream opened again may describe its sound differently from the first, so info_ is refreshed
  // before out is filled from it.
  info_ = opened->info();
  opened->SetReadObserver(observer_);
  opened->ShareDecoderLines(decoderLines_);
  out->stream = HostRef<IQelByteStream>(opened);
  out->frameRate = info_.frameRate;
  out->channels = info_.channels;
  out->bitsPerSample = info_.bitsPerSample;
  out->floating = info_.floating;
  out->dataSize = info_.DataSize();
  return kOk;
}

}  // namespace minihost
