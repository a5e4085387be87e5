#include "minihost/streams/au_rewrapping_stream.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {

// The data is converted through a buffer of this size at most, a write at a time.
constexpr uint32_t kChunkBytes = 64 * 1024;

WavShape ShapeOf(const AuHeaderWords& words, const AuWavLayout& layout) {
  WavShape shape;
  shape.frameRate = static_cast<int32_t>(words.sampleRate);
  shape.channels = static_cast<int32_t>(words.channels);
  shape.bitsPerSample = layout.bitsPerSample;
  shape.coding = layout.coding;
  return shape;
}

bool FitsInt32(uint32_t word) { return word <= 0x7FFFFFFFu; }

}  // namespace

AuRewrappingStream::AuRewrappingStream(HostContext& context, HostRef<IQelByteStream> body, OutputContainer container)
    : HostObject(context), body_(std::move(body)), container_(container) {}

QelResult QEL_CALL AuRewrappingStream::Open(int32_t mode, int32_t flags) {
  return Serve(HostOp::kStreamOpen, [&]() -> QelResult { return body_->Open(mode, flags); });
}

QelResult QEL_CALL AuRewrappingStream::Close() {
  return Serve(HostOp::kStreamClose, [&]() -> QelResult {
    if (wav_ != nullptr)
      if (QelResult r = FinishWav()) return r;  // the data is whole once the module lets it go
    return body_->Close();
  });
}

QelResult QEL_CALL AuRewrappingStream::Read(void*, uint32_t, uint32_t* doneOut) {
  if (doneOut != nullptr) *doneOut = 0;
  return Serve(HostOp::kStreamRead, []() -> QelResult { return ErrBadParameter; });  // written only
}

QelResult QEL_CALL AuRewrappingStream::Skip(uint32_t, uint32_t* doneOut) {
  if (doneOut != nullptr) *doneOut = 0;
  return Serve(HostOp::kStreamSkip, []() -> QelResult { return ErrBadParameter; });
}

QelResult AuRewrappingStream::TakeHeader(const uint8_t* bytes, uint32_t count, uint32_t* taken) {
  while (*taken < count && pos_ < static_cast<int64_t>(kAuHeaderBytes)) header_[pos_++] = bytes[(*taken)++];
  if (dataOffset_ == 0 && pos_ == static_cast<int64_t>(kAuHeaderBytes))
    if (QelResult r = StartData()) return r;
  if (dataOffset_ != 0 && pos_ < dataOffset_) {
    const auto dropped = static_cast<uint32_t>(std::min<int64_t>(count - *taken, dataOffset_ - pos_));
    *taken += dropped;
    pos_ += dropped;
  }
  return kOk;
}

QelResult AuRewrappingStream::StartData() {
  const AuHeaderWords words = ReadAuHeader(header_);
  const AuWavLayout* layout = FindAuWavLayout(words.encoding);
  if (layout == nullptr || !FitsInt32(words.sampleRate) || !FitsInt32(words.channels)) return ErrFormatNotSupported;
  // A header shorter than the 24 bytes the format has cannot be: the data begins
  // after them at the earliest.
  dataOffset_ = std::max<int64_t>(words.dataOffset, static_cast<int64_t>(kAuHeaderBytes));
  samples_ = std::make_unique<AuToWavSamples>(*layout);
  converted_.resize(kChunkBytes + layout->sampleBytes);
  if (container_ != OutputContainer::kWav) return kOk;
  const WavShape shape = ShapeOf(words, *layout);
  if (!WavShapeProblem(shape).empty()) return ErrFormatNotSupported;
  wav_ = std::make_unique<WavHeader>(shape);
  // A size the AU header leaves open (or WAV cannot count) is announced as none and
  // set when the data has come.
  const uint64_t size = words.dataSize == kAuUnknownDataSize ? 0 : words.dataSize;
  announced_ = size <= wav_->MaxDataSize() ? size / wav_->blockAlign() * wav_->blockAlign() : 0;
  wav_->SetDataSize(announced_);
  return WriteToBody(wav_->bytes(), wav_->size());
}

// Every byte offered goes to the body, or the write fails: a body that takes part of
// a write is offered the rest, and one that takes nothing several times over has no
// room for the file.
QelResult AuRewrappingStream::WriteToBody(const uint8_t* bytes, uint32_t count) {
  constexpr int kMaxEmptyWrites = 8;
  int emptyWrites = 0;
  while (count > 0) {
    uint32_t written = 0;
    if (QelResult r = body_->Write(bytes, count, &written)) return r;
    written = std::min(written, count);
    emptyWrites = written == 0 ? emptyWrites + 1 : 0;
    if (emptyWrites >= kMaxEmptyWrites) return ErrEndOfData;
    bytes += written;
    count -= written;
  }
  return kOk;
}

QelResult AuRewrappingStream::WriteData(const uint8_t* bytes, uint32_t count) {
  while (count > 0) {
    const uint32_t n = std::min(count, kChunkBytes);
    const auto size = static_cast<uint32_t>(samples_->Convert(bytes, n, converted_.data()));
    if (QelResult r = WriteToBody(converted_.data(), size)) return r;
    dataWritten_ += size;
    bytes += n;
    count -= n;
  }
  return kOk;
}

QelResult QEL_CALL AuRewrappingStream::Write(const void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamWrite, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t taken = 0;
    if (dataOffset_ == 0 || pos_ < dataOffset_)
      if (QelResult r = TakeHeader(bytes, count, &taken)) return r;
    *doneOut = taken;
    if (taken == count) return kOk;
    if (QelResult r = WriteData(bytes + taken, count - taken)) return r;
    pos_ += count - taken;
    end_ = std::max(end_, pos_);
    *doneOut = count;
    return kOk;
  });
}

QelResult QEL_CALL AuRewrappingStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

// Where the stream stands, or a whole sample's start in the data: the header went
// nowhere to seek to, and a sample is turned over only whole.
QelResult QEL_CALL AuRewrappingStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (pos == pos_) return kOk;
    if (dataOffset_ == 0 || pos < dataOffset_ || samples_->held() != 0) return ErrBadParameter;
    const int64_t intoData = pos - dataOffset_;
    if (intoData % samples_->layout().sampleBytes != 0) return ErrBadParameter;
    const int64_t headerBytes = wav_ != nullptr ? wav_->size() : 0;
    if (QelResult r = body_->SetPosition(static_cast<int32_t>(headerBytes + intoData))) return r;
    pos_ = pos;
    return kOk;
  });
}

QelResult QEL_CALL AuRewrappingStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    *endOut = static_cast<int32_t>(std::max(end_, pos_));
    return kOk;
  });
}

QelResult QEL_CALL AuRewrappingStream::Flush() {
  return Serve(HostOp::kStreamFlush, [&]() -> QelResult { return body_->Flush(); });
}

QelResult AuRewrappingStream::FinishWav() {
  if (finished_) return kOk;
  finished_ = true;
  const uint64_t data = dataWritten_;
  if (data % 2 != 0) {
    const uint8_t pad = 0;
    if (QelResult r = WriteToBody(&pad, 1)) return r;
  }
  if (data == announced_ || data > wav_->MaxDataSize()) return kOk;
  // Sizes are patched only where the body can seek: a pipe keeps the announced ones.
  int32_t where = 0;
  if (Failed(body_->GetPosition(&where))) return kOk;
  wav_->SetDataSize(data);
  const uint32_t fields[] = {WavHeader::kRiffSizeOffset, wav_->dataSizeOffset(), wav_->factOffset()};
  for (uint32_t field : fields) {
    if (field == 0) continue;
    if (Failed(body_->SetPosition(static_cast<int32_t>(field)))) return kOk;
    if (QelResult r = WriteToBody(wav_->bytes() + field, 4)) return r;
  }
  return body_->SetPosition(where);
}

}  // namespace minihost
