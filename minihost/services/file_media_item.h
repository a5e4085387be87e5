// FileMediaItem: a media item of the host that names a file by its path.
#pragma once

#include <string>

#include "minihost/host_object.h"

namespace minihost {

// name into buffer of size bytes, cut to fit and ended by a 0, as an item's GetName
// answers.
QelResult CopyItemName(const std::string& name, char* buffer, int32_t size);

class FileMediaItem final : public HostObject<FileMediaItem, IQelMediaItem> {
 public:
  FileMediaItem(HostContext& context, std::string path) : HostObject(context), path_(std::move(path)) {}

  QelResult QEL_CALL GetName(char* buffer, int32_t size) override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace minihost
