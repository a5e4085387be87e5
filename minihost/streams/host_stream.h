// HostStream<Impl, Extra...>: the part the host's sound and memory streams answer
// alike, a HostObject for IQelByteStream (and Extra interfaces) with Open, Close and
// Flush. Open marks the stream open, and a second Open answers ErrAlreadyOpen until
// Close; the bytes are there either way. Flush has nothing to flush. RefuseWrite is
// the Write of a stream that is only read.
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
    return ServiceEntry([&]() -> QelResult {
      if (QelResult r = this->Check(HostOp::kStreamOpen)) return r;
      if (open_) return ErrAlreadyOpen;
      open_ = true;
      return kOk;
    });
  }

  QelResult QEL_CALL Close() override {
    return ServiceEntry([&]() -> QelResult {
      if (QelResult r = this->Check(HostOp::kStreamClose)) return r;
      open_ = false;
      return kOk;
    });
  }

  QelResult QEL_CALL Flush() override {
    return ServiceEntry([&]() -> QelResult { return this->Check(HostOp::kStreamFlush); });
  }

 protected:
  explicit HostStream(HostContext& context) : HostObject<Impl, IQelByteStream, Extra...>(context) {}

  // Nothing is written, and the call is refused.
  QelResult RefuseWrite(uint32_t* doneOut) const {
    if (doneOut != nullptr) *doneOut = 0;
    if (QelResult r = this->Check(HostOp::kStreamWrite)) return r;
    return ErrBadParameter;
  }

 private:
  bool open_ = false;
};

}  // namespace minihost
