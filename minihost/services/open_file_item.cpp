/*
 * Makes a file the program already holds open the target of a write. Reading is refused; writing
 * builds a stream over the file and, unless the output is a plain AU file, puts a rewrapping
 * stream in front of it.
 */
#include "minihost/services/open_file_item.h"

#include <utility>

#include "frame/host_ref.h"
#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"
#include "minihost/streams/au_rewrapping_stream.h"
#include "minihost/streams/file_byte_stream.h"

namespace minihost {

QelResult QEL_CALL OpenFileItem::GetName(char* buffer, int32_t size) {
  return Serve(HostOp::kGetName, [&]() -> QelResult { return CopyItemName(name_, buffer, size); });
}

void* OpenFileItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostOpenFileItem) return nullptr;
  AddRef();
  return this;
}

QelResult OpenFileItem::OpenForReading(IQelByteStream** streamOut) {
  *streamOut = nullptr;
  return ErrBadParameter;
}

QelResult OpenFileItem::OpenForWriting(IQelByteStream** streamOut) {
  // The stream is given the address of systemError_, so every stream from this item reports into
  // the same field.
  HostRef<IQelByteStream> file(new FileByteStream(context(), name_, file_, &systemError_));
  *streamOut = container_ == OutputContainer::kAuFile ? file.Detach()
                                                      : new AuRewrappingStream(context(), std::move(file), container_);
  return kOk;
}

}  // namespace minihost
