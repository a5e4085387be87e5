// HeadedFileItem: a media item of the host that holds a file of headerless sound, open
// already, and the AU header the host made for it. Opened for reading, it gives the
// header followed by the file's bytes (HeadedByteStream), so that the module reads the
// sound as it reads the same bytes in an AU file. It is only read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "minihost/host_object.h"
#include "minihost/services/host_media_item.h"
#include "minihost/streams/readable_file.h"

namespace minihost {

class HeadedFileItem final : public HostObject<HeadedFileItem, IQelMediaItem, IHostMediaItem> {
 public:
  HeadedFileItem(HostContext& context, std::shared_ptr<ReadableFile> file, std::vector<uint8_t> header)
      : HostObject(context), file_(std::move(file)), header_(std::move(header)) {}

  QelResult QEL_CALL GetName(char* buffer, int32_t size) override;

  QelResult OpenForReading(IQelByteStream** streamOut) override;
  QelResult OpenForWriting(IQelByteStream** streamOut) override;

 private:
  std::shared_ptr<ReadableFile> file_;
  std::vector<uint8_t> header_;
};

}  // namespace minihost
