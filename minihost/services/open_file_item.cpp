#include "minihost/services/open_file_item.h"

#include <cstring>

#include "minihost/host_iids.h"

namespace minihost {

QelResult QEL_CALL OpenFileItem::GetName(char* buffer, int32_t size) {
  if (QelResult r = Check(HostOp::kGetName)) return r;
  if (buffer == nullptr || size <= 0) return ErrBadParameter;
  const size_t n = name_.size() < static_cast<size_t>(size) - 1 ? name_.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, name_.data(), n);
  buffer[n] = '\0';
  return kOk;
}

void* OpenFileItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostOpenFileItem) return nullptr;
  AddRef();
  return this;
}

}  // namespace minihost
