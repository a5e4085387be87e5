// FileMediaItem: a media item of the host that names a file: by its path alone, opened
// when it is read, or together with the file itself, which the program has open
// already, so that reading the item reads that open file and no other. A path item is
// written by creating or truncating the file at its path; an item of a file the
// program holds open is an input, only read.
#pragma once

#include <memory>
#include <string>

#include "frame/host_ref.h"
#include "minihost/host_object.h"
#include "minihost/services/host_media_item.h"
#include "minihost/streams/readable_file.h"

namespace minihost {

// name into buffer of size bytes, cut to fit and ended by a 0, as an item's GetName
// answers.
QelResult CopyItemName(const std::string& name, char* buffer, int32_t size);

// stream, made for reading, opened and handed out in *streamOut; released on failure.
// Every item's stream for reading is handed out open, so that it stays readable for as
// long as anyone holds it: a reader closes only a stream it opened itself, and a
// receptor may keep a sound stream over this one after the reader is done (an export
// from an AU reader does).
QelResult HandOutForReading(HostRef<IQelByteStream> stream, IQelByteStream** streamOut);

class FileMediaItem final : public HostObject<FileMediaItem, IQelMediaItem, IHostMediaItem> {
 public:
  FileMediaItem(HostContext& context, std::string path) : HostObject(context), path_(std::move(path)) {}
  FileMediaItem(HostContext& context, std::shared_ptr<ReadableFile> file)
      : HostObject(context), path_(file->name()), file_(std::move(file)) {}

  QelResult QEL_CALL GetName(char* buffer, int32_t size) override;
  void* QueryExtra(const InterfaceId& iid);

  QelResult OpenForReading(IQelByteStream** streamOut) override;
  QelResult OpenForWriting(IQelByteStream** streamOut) override;

  const std::string& path() const { return path_; }
  // The file reading the item gives; null: the file at path(), opened then.
  const std::shared_ptr<ReadableFile>& file() const { return file_; }

 private:
  std::string path_;
  std::shared_ptr<ReadableFile> file_;
};

}  // namespace minihost
