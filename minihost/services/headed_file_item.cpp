#include "minihost/services/headed_file_item.h"

#include <utility>

#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"
#include "minihost/streams/file_byte_stream.h"
#include "minihost/streams/headed_byte_stream.h"

namespace minihost {

QelResult QEL_CALL HeadedFileItem::GetName(char* buffer, int32_t size) {
  return Serve(HostOp::kGetName, [&]() -> QelResult { return CopyItemName(file_->name(), buffer, size); });
}

// The file's stream goes into the headed stream with its one reference, which the
// headed stream gives back when it goes: each stream is released once, on every path.
QelResult HeadedFileItem::OpenForReading(IQelByteStream** streamOut) {
  *streamOut = nullptr;
  HostRef<IQelByteStream> body;
  if (QelResult r = HandOutForReading(HostRef<IQelByteStream>(new FileByteStream(context(), file_)), body.Out()))
    return r;
  return HandOutForReading(HostRef<IQelByteStream>(new HeadedByteStream(context(), header_, std::move(body))),
                           streamOut);
}

QelResult HeadedFileItem::OpenForWriting(IQelByteStream** streamOut) {
  *streamOut = nullptr;
  return ErrBadParameter;
}

}  // namespace minihost
