/*
 * Reads and writes a growable byte vector through one shared position. Read and Skip stop at the
 * vector's end, while Write overwrites what is there and extends it as needed. SetPosition may go
 * beyond the end without changing the size. Read and Write also consult the host context's faults,
 * which can end the call early.
 */
#include "minihost/streams/memory_byte_stream.h"

#include <cstring>

#include "minihost/host_context.h"
#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/streams/stream_faults.h"

namespace minihost {

namespace {
constexpr size_t kMaxPosition = 0x7FFFFFFF;  // positions are signed 32-bit
}

MemoryByteStream::MemoryByteStream(HostContext& context, const void* data, size_t size) : HostStream(context) {
  const auto* p = static_cast<const uint8_t*>(data);
  // An empty range never touches data, which may then be null.
  if (size != 0) bytes_.assign(p, p + size);
}

QelResult QEL_CALL MemoryByteStream::Read(void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    // Also covers a position set beyond the end, where the subtraction below would wrap.
    if (pos_ >= bytes_.size()) return ErrEndOfData;
    if (QelResult r = LimitRead(context().faults(), static_cast<int64_t>(pos_), &count)) return r;
    const size_t available = bytes_.size() - pos_;
    // With 10 bytes held and the position at 8, a count of 5 copies 2; the next Read reports the
    // end.
    const size_t n = count < available ? count : available;
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    *doneOut = static_cast<uint32_t>(n);
    return kOk;
  });
}

QelResult QEL_CALL MemoryByteStream::Skip(uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut == nullptr) return ErrBadParameter;
    *doneOut = 0;
    if (count == 0) return kOk;
    if (pos_ >= bytes_.size()) return ErrEndOfData;
    const size_t available = bytes_.size() - pos_;
    const size_t n = count < available ? count : available;
    pos_ += n;
    *doneOut = static_cast<uint32_t>(n);
    return kOk;
  });
}

QelResult QEL_CALL MemoryByteStream::Write(const void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamWrite, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    if (QelResult r = LimitWrite(context().faults(), static_cast<int64_t>(pos_), &count)) return r;
    // Tested after LimitWrite, which takes count by address, so a count of 0 coming out of it ends
    // here too.
    if (count == 0) return kOk;
    // Too long a write is refused whole: at 0x7FFFFFF0, 15 more bytes fit and 16 do not.
    if (pos_ + count > kMaxPosition) return ErrFileTooLarge;
    if (pos_ + count > bytes_.size()) bytes_.resize(pos_ + count);  // a gap before pos reads as zeros
    std::memcpy(bytes_.data() + pos_, buffer, count);
    pos_ += count;
    *doneOut = count;
    return kOk;
  });
}

QelResult QEL_CALL MemoryByteStream::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

QelResult QEL_CALL MemoryByteStream::SetPosition(int32_t pos) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    if (pos < 0) return ErrBadParameter;
    pos_ = static_cast<size_t>(pos);
    return kOk;
  });
}

QelResult QEL_CALL MemoryByteStream::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    *endOut = static_cast<int32_t>(bytes_.size());
    return kOk;
  });
}

void* MemoryByteStream::QueryExtra(const InterfaceId& iid) {
  // The pointer handed out is the MemoryByteStream itself and must be cast back to that type. It
  // carries a reference the caller has to release.
  if (iid != IID_HostMemoryStream) return nullptr;
  AddRef();
  return this;
}

}  // namespace minihost
