#include "minihost/services/file_media_item.h"

#include <cstring>

namespace minihost {

QelResult QEL_CALL FileMediaItem::GetName(char* buffer, int32_t size) {
  if (QelResult r = Check(HostOp::kGetName)) return r;
  if (buffer == nullptr || size <= 0) return ErrBadParameter;
  const size_t n = path_.size() < static_cast<size_t>(size) - 1 ? path_.size() : static_cast<size_t>(size) - 1;
  std::memcpy(buffer, path_.data(), n);
  buffer[n] = '\0';
  return kOk;
}

}  // namespace minihost
