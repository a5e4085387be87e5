/*
 * Presents bytes in memory as a media item. contents_ is the stream holding the current bytes:
 * reading copies out of it, and writing puts an empty one in its place, shared by the item and the
 * writer. What is written therefore shows in bytes() and in later reads, while streams handed out
 * earlier for reading keep their own copy.
 */
#include "minihost/services/memory_media_item.h"

#include <cstring>

#include "minihost/host_iids.h"
#include "minihost/service_entry.h"
#include "minihost/services/file_media_item.h"

namespace minihost {

namespace {
constexpr char kMemoryItemName[] = "memory";
}

MemoryMediaItem::MemoryMediaItem(HostContext& context, const void* data, size_t size)
    : HostObject(context), contents_(new MemoryByteStream(context, data, size)) {}

// Gives back the item's reference only; a writer still holding the stream keeps it alive.
MemoryMediaItem::~MemoryMediaItem() { contents_->Release(); }

QelResult QEL_CALL MemoryMediaItem::GetName(char* buffer, int32_t size) {
  return Serve(HostOp::kGetName, [&]() -> QelResult {
    if (buffer == nullptr || size <= 0) return ErrBadParameter;
    // sizeof counts the ending 0, hence the - 1: size 4 gives "mem".
    const size_t n = sizeof kMemoryItemName - 1 < static_cast<size_t>(size) - 1 ? sizeof kMemoryItemName - 1
                                                                                : static_cast<size_t>(size) - 1;
    std::memcpy(buffer, kMemoryItemName, n);
    buffer[n] = '\0';
    return kOk;
  });
}

void* MemoryMediaItem::QueryExtra(const InterfaceId& iid) {
  if (iid != IID_HostMemoryItem) return nullptr;
  AddRef();
  return this;
}

QelResult MemoryMediaItem::OpenForReading(IQelByteStream** streamOut) {
  const std::vector<uint8_t>& held = contents_->bytes();
  return HandOutForReading(HostRef<IQelByteStream>(new MemoryByteStream(context(), held.data(), held.size())),
                           streamOut);
}

QelResult MemoryMediaItem::OpenForWriting(IQelByteStream** streamOut) {
  contents_->Release();
  contents_ = new MemoryByteStream(context());
  // The item keeps the first reference and this one is the caller's, so either may let go first.
  contents_->AddRef();
  *streamOut = contents_;
  return kOk;
}

}  // namespace minihost
