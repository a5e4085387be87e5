// HeadedFileItem: a media item of the host that names a file of headerless sound and
// carries the AU header the host made for it. Opened for reading, it gives the header
// followed by the file's bytes (HeadedByteStream), so that the module reads the sound
// as it reads the same bytes in an AU file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "minihost/host_object.h"

namespace minihost {

class HeadedFileItem final : public HostObject<HeadedFileItem, IQelMediaItem> {
 public:
  HeadedFileItem(HostContext& context, std::string path, std::vector<uint8_t> header)
      : HostObject(context), path_(std::move(path)), header_(std::move(header)) {}

  QelResult QEL_CALL GetName(char* buffer, int32_t size) override;
  void* QueryExtra(const InterfaceId& iid);

  const std::string& path() const { return path_; }
  const std::vector<uint8_t>& header() const { return header_; }

 private:
  std::string path_;
  std::vector<uint8_t> header_;
};

}  // namespace minihost
