/*
 * Answers a file item's name with its path, and gives the item itself to a caller that asks under
 * the host's own interface id.
 */
#include "minihost/services/file_media_item.h"
#include "minihost/host_iids.h"
#include "minihost/service_entry.h"

#include <cstring>

namespace minihost {

QelResult CopyItemName(const std::string& name, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return ErrBadParameter;
  // One byte is kept for the ending 0: a name of 10 bytes in a buffer of 4 gives its first 3 and
  // the 0, and the cut is still answered with kOk.
  const size_t n = name.size() < static_cast<size_t>(size) - 1 ? name.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return kOk;
}

QelResult QEL_CALL FileMediaItem::GetName(char* buffer, int32_t size) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kGetName)) return r;
    return CopyItemName(path_, buffer, size);
  });
}

void* FileMediaItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostFileItem) return nullptr;
  // The pointer goes out with a reference, which the asker must release.
  AddRef();
  return this;
}

}  // namespace minihost
