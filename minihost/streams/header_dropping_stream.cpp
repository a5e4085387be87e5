/*
 * Passes an AU file's data on to another stream and swallows what comes before it. Write sends
 * bytes through TakeHeader until pos_ reaches dataOffset_, and what is left of the call goes to
 * body_. From then on the body is taken to stand at pos_ - dataOffset_, a relation SetPosition
 * keeps by moving both. Open, Close and Flush go on to the body.
 */
#include "minihost/streams/header_dropping_stream.h"

#include <algorithm>

#include "minihost/format/au_file_format.h"
#include "minihost/host_context.h"
#include "minihost/service_entry.h"

namespace minihost {

namespace {
// start_ has room for exactly this many bytes.
constexpr int64_t kOffsetKnownAt = 8;  // the magic and the data offset word
}

HeaderDroppingStream::HeaderDroppingStream(HostContext& context, HostRef<IQelByteStream> body)
    : HostObject(context), body_(std::move(body)) {}

// The header state is not reset here or in Close, so one object drops one header in its life.
QelResult QEL_CALL HeaderDroppingStream::Open(int32_t mode, int32_t flags) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamOpen)) return r;
    return body_->Open(mode, flags);
  });
}

QelResult QEL_CALL HeaderDroppingStream::Close() {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamClose)) return r;
    return body_->Close();
  });
}

QelResult QEL_CALL HeaderDroppingStream::Read(void*, uint32_t, uint32_t* doneOut) {
  return ServiceEntry([&]() -> QelResult {
    if (doneOut != nullptr) *doneOut = 0;
    if (QelResult r = Check(HostOp::kStreamRead)) return r;
    return ErrBadParameter;  // written only
  });
}

QelResult QEL_CALL HeaderDroppingStream::Skip(uint32_t, uint32_t* doneOut) {
  return ServiceEntry([&]() -> QelResult {
    if (doneOut != nullptr) *doneOut = 0;
    if (QelResult r = Check(HostOp::kStreamSkip)) return r;
    return ErrBadParameter;
  });
}

uint32_t HeaderDroppingStream::TakeHeader(const uint8_t* bytes, uint32_t count) {
  // The header may come in pieces: after a first write of 5 bytes the next one goes on at
  // start_[5]. SetPosition allows no move while the offset is unknown, so these 8 bytes arrive in
  // order.
  uint32_t taken = 0;
  while (taken < count && pos_ < kOffsetKnownAt) start_[pos_++] = bytes[taken++];
  if (dataOffset_ == 0 && pos_ == kOffsetKnownAt) {
    // A header shorter than the 24 bytes the format has cannot be: the data begins
    // after them at the earliest.
    dataOffset_ = std::max<int64_t>(LoadAuWord(start_ + 4), static_cast<int64_t>(kAuHeaderBytes));
  }
  // With an offset of 28, a first write of 100 bytes gives 8 to start_ and loses 20 here, so 28
  // are taken and Write passes 72 on.
  if (dataOffset_ != 0 && pos_ < dataOffset_) {
    const uint32_t dropped = static_cast<uint32_t>(std::min<int64_t>(count - taken, dataOffset_ - pos_));
    taken += dropped;
    pos_ += dropped;
  }
  return taken;
}

QelResult QEL_CALL HeaderDroppingStream::Write(const void* buffer, uint32_t count, uint32_t* doneOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamWrite)) return r;
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    *doneOut = 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const uint32_t taken = (dataOffset_ == 0 || pos_ < dataOffset_) ? TakeHeader(bytes, count) : 0;
    uint32_t written = 0;
    QelResult r = kOk;
    if (taken < count) r = body_->Write(bytes + taken, count - taken, &written);
    // Keeps a body's count larger than the request out of pos_ and doneOut. Header bytes count as
    // done even when the body's write fails, so the caller's count agrees with pos_.
    written = std::min(written, count - taken);
    pos_ += written;
    // Rewriting earlier data after a seek back must not lower the end.
    end_ = std::max(end_, pos_);
    *doneOut = taken + written;
    return r;
  });
}

QelResult QEL_CALL HeaderDroppingStream::GetPosition(int32_t* posOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamGetPosition)) return r;
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(pos_);
    return kOk;
  });
}

// Where the stream stands, or anywhere in the data: the header went nowhere to seek to.
QelResult QEL_CALL HeaderDroppingStream::SetPosition(int32_t pos) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamSetPosition)) return r;
    if (pos == pos_) return kOk;
    if (dataOffset_ == 0 || pos < dataOffset_) return ErrBadParameter;
    // With data at 28, position 1028 is the body's 1000. pos_ changes only when the body's seek
    // succeeds.
    if (QelResult r = body_->SetPosition(static_cast<int32_t>(pos - dataOffset_))) return r;
    pos_ = pos;
    return kOk;
  });
}

QelResult QEL_CALL HeaderDroppingStream::GetEnd(int32_t* endOut) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamGetEnd)) return r;
    if (endOut == nullptr) return ErrBadParameter;
    *endOut = static_cast<int32_t>(std::max(end_, pos_));
    return kOk;
  });
}

QelResult QEL_CALL HeaderDroppingStream::Flush() {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kStreamFlush)) return r;
    return body_->Flush();
  });
}

}  // namespace minihost
