#include "minihost/streams/headed_byte_stream.h"

#include <algorithm>
#include <cstring>

#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

HeadedByteStream::HeadedByteStream(HostContext& context, std::vector<uint8_t> header, HostRef<IQelByteStream> body)
    : ReadOnlyStream(context), header_(std::move(header)), body_(std::move(body)) {}

QelResult HeadedByteStream::PlaceBody() {
  if (bodyPlaced_ || pos_ < HeaderSize()) return kOk;
  // With a header of 24 bytes, position 100 is the body's position 76.
  if (QelResult r = body_->SetPosition(static_cast<int32_t>(pos_ - HeaderSize()))) return r;
  bodyPlaced_ = true;
  return kOk;
}

// The header's bytes and then the body's, in one call where the request spans both:
// a reader of the header may ask for all of it and more at once. Into out, or skipped
// where out is null.
QelResult HeadedByteStream::Move(uint32_t count, uint8_t* out, uint32_t* doneOut) {
  uint32_t done = 0;
  if (pos_ < HeaderSize()) {
    done = static_cast<uint32_t>(std::min<int64_t>(count, HeaderSize() - pos_));
    if (out != nullptr) std::memcpy(out, header_.data() + pos_, done);
    pos_ += done;
  }
  // A request that ends within the header never touches the body, and neither does a skip of 0.
  if (done == count) {
    *doneOut = done;
    return kOk;
  }
  // Past this point pos_ is at or beyond the header's end, so a seek put off while the position
  // lay in the header is made now. With a 24-byte header, 10 bytes from position 20 are 4 of the
  // header and then 6 from the body's start.
  if (QelResult r = PlaceBody()) return r;
  uint32_t moved = 0;
  const QelResult r =
      out != nullptr ? body_->Read(out + done, count - done, &moved) : body_->Skip(count - done, &moved);
  // Counted before the result is looked at, so bytes moved ahead of a failure still advance the
  // position.
  pos_ += moved;
  *doneOut = done + moved;
  // The end of the body after bytes were given is the next call's to report.
  return r != kOk && (*doneOut == 0 || r != ErrEndOfData) ? r : kOk;
}

QelResult QEL_CALL HeadedByteStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    return Move(count, static_cast<uint8_t*>(buffer), doneOut);
  });
}

QelResult QEL_CALL HeadedByteStream::Skip(uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut == nullptr) return ErrBadParameter;
    *doneOut = 0;
    return Move(count, nullptr, doneOut);
  });
}

QelResult QEL_CALL HeadedByteStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL HeadedByteStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (pos < 0) return ErrBadParameter;
    pos_ = pos;
    bodyPlaced_ = false;
    return PlaceBody();
  });
}

QelResult QEL_CALL HeadedByteStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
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
