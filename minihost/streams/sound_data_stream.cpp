#include "minihost/streams/sound_data_stream.h"
#include "minihost/host_results.h"
#include "minihost/service_entry.h"

namespace minihost {

QelResult SoundDataStream::Create(HostContext& context, const SoundFormat& format, IQelByteStream* byteStream,
                                  IQelByteStream** out) {
  *out = nullptr;
  if (byteStream == nullptr) return ErrBadParameter;
  int32_t end = 0;
  if (QelResult r = byteStream->GetEnd(&end)) return r;
  const int64_t offset = format.iDataOffset;
  if (offset < 0) return ErrBadParameter;
  // Data that would begin past the end of the file: the header does not fit the file.
  if (offset > end) return ErrBadFileFormat;
  // The size word is unsigned in the file: all bits set, or any size past the end,
  // gives what the file has.
  const int64_t wanted = static_cast<uint32_t>(format.iDataSize);
  const int64_t available = end - offset;
  const int64_t size = wanted < available ? wanted : available;
  const SampleLayout layout = format.SampleType == AuClassId ? SampleLayout::kStored : SampleLayout::kHost;
  *out = new SoundDataStream(context, byteStream, offset, size, layout);
  return kOk;
}

SoundDataStream::SoundDataStream(HostContext& context, IQelByteStream* source, int64_t start, int64_t size,
                                 SampleLayout layout)
    : ReadOnlyStream(context), source_(source), start_(start), size_(size), layout_(layout) {
  source_->AddRef();
}

SoundDataStream::~SoundDataStream() { source_->Release(); }

QelResult QEL_CALL SoundDataStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    if (pos_ >= size_) return ErrEndOfData;
    const int64_t left = size_ - pos_;
    const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
    // The byte stream may have been moved by others since the last read.
    if (QelResult r = source_->SetPosition(static_cast<int32_t>(start_ + pos_))) return r;
    uint32_t got = 0;
    const QelResult r = source_->Read(buffer, n, &got);
    // The byte stream ends inside the data it said it holds: a failure, not the end.
    if (r == ErrEndOfData || (r == kOk && got == 0)) return ErrSourceEndedEarly;
    if (r != kOk) return r;
    if (got > n) got = n;  // never more than was asked for
    pos_ += got;
    *doneOut = got;
    return kOk;
  });
}

QelResult QEL_CALL SoundDataStream::Skip(uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut == nullptr) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    if (pos_ >= size_) return ErrEndOfData;
    const int64_t left = size_ - pos_;
    const uint32_t n = left < count ? static_cast<uint32_t>(left) : count;
    pos_ += n;
    *doneOut = n;
    return kOk;
  });
}

QelResult QEL_CALL SoundDataStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL SoundDataStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (pos < 0) return ErrBadParameter;
    pos_ = pos;
    return kOk;
  });
}

QelResult QEL_CALL SoundDataStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    *endOut = static_cast<int32_t>(size_);
    return kOk;
  });
}

}  // namespace minihost
