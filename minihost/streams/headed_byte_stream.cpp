#include "minihost/streams/headed_byte_stream.h"

#include <algorithm>
#include <cstring>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

HeadedByteStream::HeadedByteStream(HostContext& context, std::vector<uint8_t> header, IQelByteStream* body)
    : HostStream(context), header_(std::move(header)), body_(body) {
  body->AddRef();
}

QelResult HeadedByteStream::PlaceBody() {
  if (bodyPlaced_ || pos_ < HeaderSize()) return kOk;
  if (QelResult r = body_->SetPosition(static_cast<int32_t>(pos_ - HeaderSize()))) return r;
  bodyPlaced_ = true;
  return kOk;
}

// The header's bytes and then the body's, in one call where the request spans both:
// a reader of the header may ask for all of it and more at once.
QelResult QEL_CALL HeadedByteStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamRead)) return r;
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    if (pos_ < HeaderSize()) {
      done = static_cast<uint32_t>(std::min<int64_t>(count, HeaderSize() - pos_));
      std::memcpy(out, header_.data() + pos_, done);
      pos_ += done;
    }
    if (done < count) {
      if (QelResult r = PlaceBody()) return r;
      uint32_t got = 0;
      const QelResult r = body_->Read(out + done, count - done, &got);
      pos_ += got;
      done += got;
      if (r != kOk && (done == 0 || r != ErrEndOfData)) {
        *doneOut = done;
        return r;
      }
    }
    *doneOut = done;
    return kOk;
  });
}

QelResult QEL_CALL HeadedByteStream::Skip(uint32_t count, uint32_t* doneOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamSkip)) return r;
    if (doneOut == nullptr) return ErrBadParameter;
    *doneOut = 0;
    uint32_t done = 0;
    if (pos_ < HeaderSize()) {
      done = static_cast<uint32_t>(std::min<int64_t>(count, HeaderSize() - pos_));
      pos_ += done;
    }
    if (done < count) {
      if (QelResult r = PlaceBody()) return r;
      uint32_t skipped = 0;
      const QelResult r = body_->Skip(count - done, &skipped);
      pos_ += skipped;
      done += skipped;
      if (r != kOk && (done == 0 || r != ErrEndOfData)) {
        *doneOut = done;
        return r;
      }
    }
    *doneOut = done;
    return kOk;
  });
}

QelResult QEL_CALL HeadedByteStream::Write(const void*, uint32_t, uint32_t* doneOut) {
  return ServiceEntry([&]() -> QelResult { return RefuseWrite(doneOut); });
}

QelResult QEL_CALL HeadedByteStream::GetPosition(int32_t* posOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamGetPosition)) return r;
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL HeadedByteStream::SetPosition(int32_t pos) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamSetPosition)) return r;
    if (pos < 0) return ErrBadParameter;
    pos_ = pos;
    bodyPlaced_ = false;
    return PlaceBody();
  });
}

QelResult QEL_CALL HeadedByteStream::GetEnd(int32_t* endOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamGetEnd)) return r;
    if (endOut == nullptr) return ErrBadParameter;
    int32_t bodyEnd = 0;
    if (QelResult r = body_->GetEnd(&bodyEnd)) return r;
    const int64_t end = HeaderSize() + bodyEnd;
    if (end > 0x7FFFFFFF) return ErrFileTooLarge;
    *endOut = static_cast<int32_t>(end);
    return kOk;
  });
}

}  // namespace minihost
