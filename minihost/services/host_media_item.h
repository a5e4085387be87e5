// IHostMediaItem: what every media item the host makes answers to the host itself.
// Asked for by IID_HostMediaItem, it opens the item's data: each kind of item (a file
// named by its path, an input the program holds open, headerless sound behind a header
// the host made, bytes in memory, an output the program holds open) says for itself how
// it is read and how it is written, so that the media services open any of them with
// one call.
#pragma once

#include "host/qel_interfaces.h"
#include "host/qel_results.h"
#include "minihost/host_iids.h"

namespace minihost {

class IHostMediaItem : public IQelUnknown {
 public:
  // A stream over the item's data, handed out open, with one reference for the caller;
  // *streamOut stays null on failure. An item that is only written answers
  // ErrBadParameter.
  virtual QelResult OpenForReading(IQelByteStream** streamOut) = 0;
  // A stream that writes the item's data, for the caller to open, with one reference
  // for the caller; *streamOut stays null on failure. An item that is only read answers
  // ErrBadParameter.
  virtual QelResult OpenForWriting(IQelByteStream** streamOut) = 0;

 protected:
  ~IHostMediaItem() = default;
};

}  // namespace minihost

template <>
struct QelIid<minihost::IHostMediaItem> {
  static constexpr const InterfaceId& value = minihost::IID_HostMediaItem;
};
