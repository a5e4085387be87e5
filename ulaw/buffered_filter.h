// UlawBufferedFilter: what the compressor and the decompressor share, their buffering
// scheme. Each Convert first delivers what an earlier call left pending and only
// then lets the filter read and code more (ConvertStep), so a slow output stream
// holds up the reading instead of making output pile up. The output stream is held
// for the length of the call only.
//
// Impl is the filter itself (final, so that the calls below on Impl bind directly);
// it provides FlushOutput and ConvertStep and keeps its own output buffer, whose
// not-yet-written units pendingCount_ counts.
#pragma once

#include <cstdint>

#include "frame/interface_object.h"
#include "host/qel_interfaces.h"
#include "host/qel_results.h"

template <class Impl, class Table>
class UlawBufferedFilter : public InterfaceObject<Impl, Table> {
 public:
  static constexpr uint32_t kInputBufferSize = 32768;

  QelResult QEL_CALL ReservedOperation(int32_t, int32_t, int32_t, int32_t) final { return E_NOTIMPL; }

  QelResult QEL_CALL Convert(IQelByteStream* source, IQelByteStream* output) final {
    HoldOutput(output);
    const QelResult result = ConvertHeld(source, output);
    ReleaseOutput(0, 0);
    return result;
  }

  QelResult QEL_CALL ReleaseOutput(int32_t, int32_t) final {
    if (heldOutput_ != nullptr) {
      IQelByteStream* held = heldOutput_;
      heldOutput_ = nullptr;
      held->Release();
    }
    return kOk;
  }

  QelResult QEL_CALL Finish() final { return ReleaseOutput(0, 0); }

 protected:
  explicit UlawBufferedFilter(InstanceHeader* owner) : InterfaceObject<Impl, Table>(owner) {}
  ~UlawBufferedFilter() { ReleaseOutput(0, 0); }

  // Forgets the unread input and the unwritten output.
  void DropBuffered() {
    bytesRead_ = 0;
    bytesLeft_ = 0;
    pendingCount_ = 0;
  }

  // Offset in inputBuffer_ of the next byte not yet coded.
  uint32_t NextInputOffset() const { return bytesRead_ - bytesLeft_; }

  // Reads the next block of the source into inputBuffer_ from offset `keep` (bytes
  // before it are kept). On success bytesRead_ and bytesLeft_ cover the kept bytes and
  // the delivered ones; a failed read changes nothing. A source that claims more bytes
  // than it was asked for is taken at the count asked, never beyond the buffer.
  QelResult ReadInput(IQelByteStream* source, uint32_t keep, uint32_t* deliveredOut) {
    *deliveredOut = 0;
    if (source == nullptr) return ErrBadParameter;
    const uint32_t room = kInputBufferSize - keep;
    uint32_t delivered = 0;
    const QelResult r = source->Read(inputBuffer_ + keep, room, &delivered);
    if (Failed(r)) return r;
    if (delivered > room) delivered = room;
    *deliveredOut = delivered;
    bytesRead_ = delivered == 0 ? 0 : keep + delivered;
    bytesLeft_ = bytesRead_;
    return kOk;
  }

  // Bytes accepted by a Write, never more than were offered.
  static uint32_t AcceptedCount(uint32_t reported, uint32_t offered) { return reported < offered ? reported : offered; }

  uint8_t inputBuffer_[kInputBufferSize];
  uint32_t bytesRead_ = 0;                // bytes the last read delivered
  uint32_t bytesLeft_ = 0;                // of those, bytes not yet coded
  uint32_t pendingCount_ = 0;             // units at the front of the output buffer not yet accepted
  IQelByteStream* heldOutput_ = nullptr;  // the output of the Convert under way, with a reference

 private:
  void HoldOutput(IQelByteStream* output) {
    ReleaseOutput(0, 0);
    heldOutput_ = output;
    if (output != nullptr) output->AddRef();
  }

  QelResult ConvertHeld(IQelByteStream* source, IQelByteStream* output) {
    Impl& self = static_cast<Impl&>(*this);
    if (pendingCount_ > 0) {
      const QelResult flushed = self.FlushOutput();
      if (Failed(flushed)) return flushed;
      if (pendingCount_ > 0) return kOk;  // the output took only part: nothing new this call
    }
    const QelResult stepped = self.ConvertStep(source, output);
    // An exhausted source ends the output once nothing is left to deliver.
    if (stepped == ErrEndOfData) return pendingCount_ > 0 ? kOk : ErrNoOutput;
    return stepped;
  }
};
