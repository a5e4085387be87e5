/*
 * Answers a headed item's name with that of the file it holds, cut to fit by CopyItemName, and
 * gives the item itself to a caller that asks under the host's id for it.
 */
#include "minihost/services/headed_file_item.h"

#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"

namespace minihost {

QelResult QEL_CALL HeadedFileItem::GetName(char* buffer, int32_t size) {
  return ServiceEntry([&]() -> QelResult {
    if (QelResult r = Check(HostOp::kGetName)) return r;
    return CopyItemName(file_->name(), buffer, size);
  });
}

void* HeadedFileItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostHeadedFileItem) return nullptr;
  // Taken on the asker's behalf, who must release it.
  AddRef();
  return this;
}

}  // namespace minihost
