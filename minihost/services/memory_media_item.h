// MemoryMediaItem: a media item of the host whose data is held in memory instead of a
// file, for programs that read and write sound without touching the disk (the export
// fuzz harness). Opened for reading, it hands out a stream over a copy of its bytes;
// opened for writing, a new empty stream that becomes its bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "minihost/host_object.h"
#include "minihost/services/host_media_item.h"
#include "minihost/streams/memory_byte_stream.h"

namespace minihost {

class MemoryMediaItem final : public HostObject<MemoryMediaItem, IQelMediaItem, IHostMediaItem> {
 public:
  MemoryMediaItem(HostContext& context, const void* data, size_t size);
  ~MemoryMediaItem();

  // "memory": an item has a name, and this one has no file.
  QelResult QEL_CALL GetName(char* buffer, int32_t size) override;
  void* QueryExtra(const InterfaceId& iid);

  // A stream over a copy of the bytes, handed out open; or the new stream that replaces
  // them.
  QelResult OpenForReading(IQelByteStream** streamOut) override;
  QelResult OpenForWriting(IQelByteStream** streamOut) override;

  const std::vector<uint8_t>& bytes() const { return contents_->bytes(); }

 private:
  MemoryByteStream* contents_;  // one reference
};

}  // namespace minihost
