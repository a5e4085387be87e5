// BlockFilter<Impl, Iface>: the buffering the host's own sound filters share. Each
// Convert first writes what the output stream did not take last time; only with
// nothing pending does it read one block of the source, code it whole into the
// output buffer and write that. The source is exhausted when its Read answers
// ErrEndOfData; Convert answers ErrNoOutput from then on. Impl supplies
// `uint32_t CodeBlock(const uint8_t* in, uint32_t units, uint8_t* out)` for whole
// input units, `uint32_t UnitBytes()`, `uint32_t OutputBytesPerUnit()` (at most
// kOutputSize; a block is read no larger than its output fits in the buffer) and
// `QelResult Configure(IQelValueDict*)`.
#pragma once

#include <cstdint>
#include <cstring>

#include "minihost/host_object.h"
#include "minihost/service_entry.h"

namespace minihost {

// Writes the bytes a filter made that its output has not taken, from buffer at *start,
// *length of them; what the output accepts is taken off.
inline QelResult WritePendingOutput(IQelByteStream* output, const uint8_t* buffer, uint32_t* start, uint32_t* length) {
  if (output == nullptr) return ErrBadParameter;
  uint32_t accepted = 0;
  if (QelResult r = output->Write(buffer + *start, *length, &accepted)) return r;
  if (accepted > *length) accepted = *length;
  *start += accepted;
  *length -= accepted;
  return kOk;
}

template <class Impl, class Iface>
class BlockFilter : public HostObject<Impl, Iface> {
 public:
  static constexpr uint32_t kInputSize = 16 * 1024;
  static constexpr uint32_t kOutputSize = 2 * kInputSize;

  QelResult QEL_CALL Setup(int32_t, int32_t, IQelValueDict* formatDict, int32_t) override {
    return this->Serve(HostOp::kFilterSetup, [&]() -> QelResult {
      if (formatDict == nullptr) return ErrBadParameter;
      if (QelResult r = self().Configure(formatDict)) return r;
      carried_ = pendingStart_ = pendingLength_ = 0;
      return kOk;
    });
  }

  QelResult QEL_CALL ReservedOperation(int32_t, int32_t, int32_t, int32_t) override {
    return ServiceEntry([&]() -> QelResult { return E_NOTIMPL; });
  }

  QelResult QEL_CALL Convert(IQelByteStream* source, IQelByteStream* output) override {
    return this->Serve(HostOp::kFilterConvert, [&]() -> QelResult {
      if (source == nullptr) return ErrBadParameter;
      if (pendingLength_ > 0) {
        if (QelResult r = WritePending(output)) return r;
        if (pendingLength_ > 0) return kOk;
      }
      const uint32_t unit = self().UnitBytes();
      const uint32_t room = BlockBytes(unit) - carried_;
      uint32_t got = 0;
      const QelResult r = source->Read(input_ + carried_, room, &got);
      if (r == ErrEndOfData) return ErrNoOutput;  // a partial unit left over is no sample
      if (r != kOk) return r;
      if (got > room) got = room;
      const uint32_t have = carried_ + got;
      const uint32_t units = have / unit;
      pendingStart_ = 0;
      pendingLength_ = self().CodeBlock(input_, units, output_);
      // A sample cut by the read waits for its other bytes.
      carried_ = have - units * unit;
      if (carried_ > 0) std::memmove(input_, input_ + size_t{units} * unit, carried_);
      if (pendingLength_ == 0) return kOk;
      return WritePending(output);
    });
  }

  QelResult QEL_CALL ReleaseOutput(int32_t, int32_t) override {
    return this->Serve(HostOp::kFilterReleaseOutput, []() -> QelResult { return kOk; });
  }
  QelResult QEL_CALL Finish() override {
    return this->Serve(HostOp::kFilterFinish, []() -> QelResult { return kOk; });
  }

 protected:
  explicit BlockFilter(HostContext& context) : HostObject<Impl, Iface>(context) {}

 private:
  Impl& self() { return static_cast<Impl&>(*this); }

  // The input of one block: as many whole units as kInputSize holds and their output fits.
  uint32_t BlockBytes(uint32_t unit) {
    uint32_t units = kInputSize / unit;
    const uint32_t outputUnits = kOutputSize / self().OutputBytesPerUnit();
    if (units > outputUnits) units = outputUnits;
    return units * unit;
  }

  QelResult WritePending(IQelByteStream* output) {
    return WritePendingOutput(output, output_, &pendingStart_, &pendingLength_);
  }

  uint8_t input_[kInputSize];
  uint8_t output_[kOutputSize];
  uint32_t carried_ = 0;
  uint32_t pendingStart_ = 0;
  uint32_t pendingLength_ = 0;
};

}  // namespace minihost
