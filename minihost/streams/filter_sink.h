// FilterSink: the output stream a sound filter writes into while a FilterStream
// drives it. Bytes go straight into the reader's buffer (the window) as far as it
// reaches, the rest into a fixed overflow block; when both are full the sink accepts
// part of a write, and the filter keeps the rest pending.
#pragma once

#include <cstdint>
#include <memory>

#include "minihost/host_object.h"

namespace minihost {

class FilterSink final : public HostObject<FilterSink, IQelByteStream> {
 public:
  explicit FilterSink(HostContext& context);

  // The reader's buffer for the next Convert; only set while the overflow is empty.
  void SetWindow(uint8_t* window, uint32_t size);
  // Bytes placed in the window since SetWindow; the window is gone afterwards.
  uint32_t TakeWindow();
  uint32_t DrainOverflow(uint8_t* out, uint32_t max);
  uint32_t overflowLength() const { return overflowLength_; }
  void Clear();

  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override;
  QelResult QEL_CALL Close() override;
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;
  QelResult QEL_CALL Flush() override;

  static constexpr uint32_t kOverflowSize = 64 * 1024;

 private:
  uint8_t* window_ = nullptr;
  uint32_t windowSize_ = 0;
  uint32_t windowFilled_ = 0;
  std::unique_ptr<uint8_t[]> overflow_;
  uint32_t overflowStart_ = 0;
  uint32_t overflowLength_ = 0;
  int64_t written_ = 0;
};

}  // namespace minihost
