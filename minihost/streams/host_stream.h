// HostStream<Impl, Extra...>: the part the host's sound and memory streams answer
// alike, a HostObject for IQelByteStream (and Extra interfaces) with Open, Close and
// Flush. Open marks the stream open, and a second Open answers ErrAlreadyOpen until
// Close; the bytes are there either way. Flush has nothing to flush. ReadOnlyStream
// adds the Write of a stream that is only read.
//
// An implementing class: `class PcmStream final : public HostStream<PcmStream,
// IHostSoundSource>`, constructed with `HostStream(context)`; it answers the other
// slots of IQelByteStream itself.
#pragma once

#include <cstdint>

#include "minihost/host_object.h"
#include "minihost/service_entry.h"

namespace minihost {

template <class Impl, class... Extra>
class HostStream : public HostObject<Impl, IQelByteStream, Extra...> {
 public:
  QelResult QEL_CALL Open(int32_t, int32_t) override {
    return this->Serve(HostOp::kStreamOpen, [&]() -> QelResult {
      if (open_) return ErrAlreadyOpen;
      open_ = true;
      return kOk;
    });
  }

  QelResult QEL_CALL Close() override {
    return this->Serve(HostOp::kStreamClose, [&]() -> QelResult {
      open_ = false;
      return kOk;
    });
  }

  QelResult QEL_CALL Flush() override {
    return this->Serve(HostOp::kStreamFlush, []() -> QelResult { return kOk; });
  }

 protected:
  explicit HostStream(HostContext& context) : HostObject<Impl, IQelByteStream, Extra...>(context) {}

 private:
  bool open_ = false;
};

// A HostStream that is only read, as the host's sound streams are: Write writes
// nothing and is refused.
template <class Impl, class... Extra>
class ReadOnlyStream : public HostStream<Impl, Extra...> {
 public:
  QelResult QEL_CALL Write(const void*, uint32_t, uint32_t* doneOut) override {
    if (doneOut != nullptr) *doneOut = 0;
    return this->Serve(HostOp::kStreamWrite, []() -> QelResult { return ErrBadParameter; });
  }

 protected:
  explicit ReadOnlyStream(HostContext& context) : HostStream<Impl, Extra...>(context) {}
};

}  // namespace minihost
