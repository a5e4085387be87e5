// MemoryByteStream: a byte stream over memory the stream owns. Usable at once: Open
// and Close only mark it (a second Open answers ErrAlreadyOpen), and its bytes stay.
#pragma once

#include <cstdint>
#include <vector>

#include "minihost/streams/host_stream.h"

namespace minihost {

class MemoryByteStream final : public HostStream<MemoryByteStream> {
 public:
  explicit MemoryByteStream(HostContext& context) : HostStream(context) {}
  MemoryByteStream(HostContext& context, const void* data, size_t size);

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;

  void* QueryExtra(const InterfaceId& iid);
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
};

}  // namespace minihost
