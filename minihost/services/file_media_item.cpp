/*
 * Hands out byte streams over a file known by its path or already open, with two helpers that
 * other media items share. A stream for reading leaves here open, one for writing is left for the
 * caller to open. Whether file_ is set decides both which stream reading gets and whether writing
 * is allowed.
 */
#include "minihost/services/file_media_item.h"

#include <cstring>
#include <utility>

#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/streams/file_byte_stream.h"

namespace minihost {

QelResult CopyItemName(const std::string& name, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return ErrBadParameter;
  // One byte is kept for the 0: with size 4, "sound" becomes "sou", and size 1 gives an empty
  // string.
  const size_t n = name.size() < static_cast<size_t>(size) - 1 ? name.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return kOk;
}

QelResult HandOutForReading(HostRef<IQelByteStream> stream, IQelByteStream** streamOut) {
  *streamOut = nullptr;
  // On failure stream still owns its reference and releases it on return; only Detach passes it to
  // the caller.
  if (QelResult r = stream->Open(kOpenModeRead, kOpenFlagMediaData)) return r;
  *streamOut = stream.Detach();
  return kOk;
}

QelResult QEL_CALL FileMediaItem::GetName(char* buffer, int32_t size) {
  return Serve(HostOp::kGetName, [&]() -> QelResult { return CopyItemName(path_, buffer, size); });
}

void* FileMediaItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostFileItem) return nullptr;
  AddRef();
  return this;
}

QelResult FileMediaItem::OpenForReading(IQelByteStream** streamOut) {
  auto* stream =
      file_ != nullptr ? new FileByteStream(context(), file_) : new FileByteStream(context(), path_, FileAccess::kRead);
  return HandOutForReading(HostRef<IQelByteStream>(stream), streamOut);
}

// Writing the program's open input would put other bytes under the name of a file the
// run still reads: only a path item is written.
QelResult FileMediaItem::OpenForWriting(IQelByteStream** streamOut) {
  *streamOut = nullptr;
  if (file_ != nullptr) return ErrBadParameter;
  *streamOut = new FileByteStream(context(), path_, FileAccess::kWrite);
  return kOk;
}

}  // namespace minihost
