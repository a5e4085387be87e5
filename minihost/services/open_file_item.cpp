/*
 * Answers the name given for a file the program has open, and gives the item itself to a caller
 * that asks under its host id; neither touches the open file.
 */
#include "minihost/services/open_file_item.h"

#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"

namespace minihost {

QelResult QEL_CALL OpenFileItem::GetName(char* buffer, int32_t size) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kGetName)) return r;
    return CopyItemName(name_, buffer, size);
  });
}

void* OpenFileItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostOpenFileItem) return nullptr;
  // Counts the pointer returned here as a reference the asker must release.
  AddRef();
  return this;
}

}  // namespace minihost
