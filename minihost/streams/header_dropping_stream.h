// HeaderDroppingStream: writes what the module writes as an AU file into another stream
// without its header: the header's second word gives where the data begins, and every
// byte before that is dropped. So an export writes headerless G.711, exactly the bytes
// an AU file of the same export holds after its header. Positions are those of the AU
// file the module writes; a seek back into the header is refused.
#pragma once

#include <cstdint>

#include "frame/host_ref.h"
#include "minihost/host_object.h"

namespace minihost {

class HeaderDroppingStream final : public HostObject<HeaderDroppingStream, IQelByteStream> {
 public:
  // The stream takes over body's reference.
  HeaderDroppingStream(HostContext& context, HostRef<IQelByteStream> body);

  QelResult QEL_CALL Open(int32_t mode, int32_t flags) override;
  QelResult QEL_CALL Close() override;
  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Write(const void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;
  QelResult QEL_CALL Flush() override;

 private:
  // Takes the header's bytes from the front of a write; how many it took.
  uint32_t TakeHeader(const uint8_t* bytes, uint32_t count);

  HostRef<IQelByteStream> body_;
  uint8_t start_[8] = {};   // the magic and the data offset, as they arrive
  int64_t dataOffset_ = 0;  // known once the first 8 bytes have come; 0 until then
  int64_t pos_ = 0;         // in the AU file the module writes
  int64_t end_ = 0;
};

}  // namespace minihost
