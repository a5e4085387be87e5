// HeadedByteStream: a header the host made, followed by the bytes of a file stream, read
// as one stream. Headerless G.711 data reaches the module's AU reader so: the host puts
// an AU header of its own making in front of the data, and the module reads the two as
// it reads any AU file. Positions and the end count the header; the file's stream is
// positioned beneath it as reads and seeks need. It is only read.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/host_ref.h"
#include "minihost/streams/host_stream.h"

namespace minihost {

class HeadedByteStream final : public ReadOnlyStream<HeadedByteStream> {
 public:
  // The stream takes over body's reference; body is read from where it stands at first.
  HeadedByteStream(HostContext& context, std::vector<uint8_t> header, HostRef<IQelByteStream> body);

  QelResult QEL_CALL Read(void* buffer, uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL Skip(uint32_t count, uint32_t* doneOut) override;
  QelResult QEL_CALL GetPosition(int32_t* posOut) override;
  QelResult QEL_CALL SetPosition(int32_t pos) override;
  QelResult QEL_CALL GetEnd(int32_t* endOut) override;

 private:
  int64_t HeaderSize() const { return static_cast<int64_t>(header_.size()); }
  // Puts the body's own position where the stream's position says, once it is past
  // the header.
  QelResult PlaceBody();
  // count bytes from the position on, into out, or skipped where out is null.
  QelResult Move(uint32_t count, uint8_t* out, uint32_t* doneOut);

  std::vector<uint8_t> header_;
  HostRef<IQelByteStream> body_;
  int64_t pos_ = 0;
  bool bodyPlaced_ = true;  // the body stands where pos_ - HeaderSize() says
};

}  // namespace minihost
