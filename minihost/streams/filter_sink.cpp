/*
 * Splits the bytes a filter writes between a buffer lent for one conversion and a fixed overflow
 * block. The driver lends the buffer with SetWindow, lets the filter call Write, and gets the
 * count back from TakeWindow; DrainOverflow hands out the surplus later. Byte order rests on the
 * overflow being drained before a new window is set. Reading and seeking are refused.
 */
#include "minihost/streams/filter_sink.h"
#include "minihost/service_entry.h"

#include <algorithm>
#include <cstring>

namespace minihost {

FilterSink::FilterSink(HostContext& context) : HostObject(context), overflow_(new uint8_t[kOverflowSize]) {}

void FilterSink::SetWindow(uint8_t* window, uint32_t size) {
  window_ = window;
  windowSize_ = size;
  windowFilled_ = 0;
}

// With the size back at 0, a Write outside a conversion finds no window room and goes wholly to
// the overflow.
uint32_t FilterSink::TakeWindow() {
  const uint32_t n = windowFilled_;
  window_ = nullptr;
  windowSize_ = windowFilled_ = 0;
  return n;
}

uint32_t FilterSink::DrainOverflow(uint8_t* out, uint32_t max) {
  const uint32_t n = std::min(max, overflowLength_);
  std::memcpy(out, overflow_.get() + overflowStart_, n);
  overflowStart_ += n;
  overflowLength_ -= n;
  // Only an emptied block starts again at the front, since Write appends behind the tail and does
  // not reuse drained space: with 1000 bytes drained and 500 left, there is room for 65536 - 1500
  // = 64036 more.
  if (overflowLength_ == 0) overflowStart_ = 0;
  return n;
}

void FilterSink::Clear() {
  TakeWindow();
  overflowStart_ = overflowLength_ = 0;
}

QelResult QEL_CALL FilterSink::Write(const void* buffer, uint32_t count, uint32_t* doneOut) {
  return Serve(HostOp::kStreamWrite, [&]() -> QelResult {
    if (doneOut == nullptr || (buffer == nullptr && count != 0)) return ErrBadParameter;
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint32_t done = 0;
    // Bytes waiting in the overflow are older than these, so the window is passed over until they
    // are gone. With 10 bytes of window left, a write of 30 puts 10 here and 20 in the overflow.
    if (overflowLength_ == 0 && windowFilled_ < windowSize_) {
      const uint32_t n = std::min(count, windowSize_ - windowFilled_);
      std::memcpy(window_ + windowFilled_, in, n);
      windowFilled_ += n;
      done = n;
    }
    if (done < count) {
      const uint32_t tail = overflowStart_ + overflowLength_;
      const uint32_t n = std::min(count - done, kOverflowSize - tail);
      std::memcpy(overflow_.get() + tail, in + done, n);
      overflowLength_ += n;
      done += n;
    }
    written_ += done;
    *doneOut = done;
    return kOk;
  });
}

QelResult QEL_CALL FilterSink::Open(int32_t, int32_t) {
  return Serve(HostOp::kStreamOpen, []() -> QelResult { return kOk; });
}
QelResult QEL_CALL FilterSink::Close() {
  return Serve(HostOp::kStreamClose, []() -> QelResult { return kOk; });
}

QelResult QEL_CALL FilterSink::Read(void*, uint32_t, uint32_t* doneOut) {
  return Serve(HostOp::kStreamRead, [&]() -> QelResult {
    if (doneOut != nullptr) *doneOut = 0;
    return ErrBadParameter;  // a sink is written only
  });
}

QelResult QEL_CALL FilterSink::Skip(uint32_t, uint32_t* doneOut) {
  return Serve(HostOp::kStreamSkip, [&]() -> QelResult {
    if (doneOut != nullptr) *doneOut = 0;
    return ErrBadParameter;
  });
}

QelResult QEL_CALL FilterSink::GetPosition(int32_t* posOut) {
  return Serve(HostOp::kStreamGetPosition, [&]() -> QelResult {
    if (posOut == nullptr) return ErrBadParameter;
    *posOut = static_cast<int32_t>(written_);
    return kOk;
  });
}

QelResult QEL_CALL FilterSink::SetPosition(int32_t) {
  return Serve(HostOp::kStreamSetPosition, [&]() -> QelResult {
    return ErrBadParameter;  // written strictly in sequence
  });
}

// Writes only append, so the end is the same count GetPosition gives.
QelResult QEL_CALL FilterSink::GetEnd(int32_t* endOut) {
  return Serve(HostOp::kStreamGetEnd, [&]() -> QelResult {
    if (endOut == nullptr) return ErrBadParameter;
    *endOut = static_cast<int32_t>(written_);
    return kOk;
  });
}

QelResult QEL_CALL FilterSink::Flush() {
  return Serve(HostOp::kStreamFlush, []() -> QelResult { return kOk; });
}

}  // namespace minihost
